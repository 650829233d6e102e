// The main window: toolbars 128 and 162, the status bar, texts from the text table.
#pragma once

#include "platform/ui/MdiMainFrame.h"

namespace brenvox {

class CMainFrame : public platform::MdiMainFrame {
public:
    static constexpr int menuId = 128;
    static constexpr int mainToolBarId = 128;
    static constexpr int toolToolBarId = 162;
    static constexpr int commandNew = 57600;
    // The message posted to "_MachineSetting_" when the main window goes, with 1 and 0.
    static constexpr uint32_t machineSettingMessage = 10921;

    CMainFrame(platform::ApplicationBase& application, const platform::ResourceSet& resources);
    ~CMainFrame() override;

    // Creation: the menu of no document, both toolbars, the status bar with its four panes,
    // the title and the menu texts. False when a bar could not be made.
    bool OnCreate();

    // The frame's title, from text (22, 27); the active document's title follows it.
    const QString& frameTitle() const { return m_title; }

protected:
    void onDestroyWindow() override;

private:
    void replaceMenuTexts();
    void updateTitle();

    QString m_title;
};

// Puts the text of (segment, entry) on the menu item of `id`, or on the popup at a position.
void setMenuItemText(platform::MdiMainFrame& frame, int id, int segment, int entry);
void setPopupText(platform::MdiMainFrame& frame, int menuId, int position, int segment, int entry);

} // namespace brenvox
