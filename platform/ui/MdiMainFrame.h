// The multiple-document main frame: menus, toolbars, status bar and the document windows.
#pragma once

#include "CommandRegistry.h"
#include "CommandTarget.h"
#include "ResourceSet.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QToolBar>

#include <map>
#include <vector>

namespace brenvox::platform {

class ApplicationBase;
class MdiChildFrame;

// The program's main window. Its menu bar shows one menu resource at a time: the menu of the
// active document's template while a document window is active, otherwise the frame's own.
// Menu items and toolbar buttons share one action per command id (CommandRegistry). Commands
// route from the active document window's view, document and frame to the main frame and the
// application. The frame also handles the View menu's Toolbar (59392) and Status bar (59393)
// and the Window menu's Cascade (57650), Tile (57651) and Arrange icons (57649).
class MdiMainFrame : public QMainWindow, public CommandTarget {
public:
    static constexpr int toolBarCommand = 59392;
    static constexpr int statusBarCommand = 59393;

    MdiMainFrame(ApplicationBase& application, const ResourceSet& resources,
                 QWidget* parent = nullptr);
    ~MdiMainFrame() override;

    ApplicationBase& application() const { return m_application; }
    const ResourceSet& resources() const { return m_resources; }
    CommandRegistry& commands() { return m_commands; }
    QMdiArea* mdiArea() const { return m_mdiArea; }

    // Builds the menus of a resource (once) and shows them in the menu bar when `show`.
    bool loadMenu(int menuId);
    void showMenu(int menuId);
    int shownMenu() const { return m_shownMenu; }
    // The popup at a position of a loaded menu, or null.
    QMenu* popup(int menuId, int position) const;
    // The menu item of a command (shared by every menu), or null when no menu has it.
    QAction* menuItem(int id) const { return m_commands.findAction(id); }

    // Creates a toolbar from its resource, docked in `area`; null when the resource is missing.
    QToolBar* createToolBar(int toolBarId, Qt::ToolBarArea area);
    QToolBar* toolBar(int toolBarId) const;
    // The status bar with the message pane first, then one pane per indicator text.
    void createStatusBar(const QStringList& indicators);
    QLabel* statusPane(int index) const;

    // Puts a document window into the frame (the frame takes it over).
    void addChildFrame(MdiChildFrame* frame, int menuId);
    MdiChildFrame* activeChildFrame() const;
    std::vector<MdiChildFrame*> childFrames() const;

    std::vector<CommandTarget*> commandChain() const;

protected:
    // Called once before the window is destroyed: when the main window closes, or from
    // runDestroyHook, which a derived frame's destructor calls (a base destructor can no longer
    // reach the derived hook).
    virtual void onDestroyWindow() {}
    void runDestroyHook();

    void closeEvent(QCloseEvent* event) override;

private:
    void activeChildChanged();

    ApplicationBase& m_application;
    const ResourceSet& m_resources;
    CommandRegistry m_commands;
    QMdiArea* m_mdiArea;
    std::map<int, std::vector<QMenu*>> m_menus;
    std::map<int, QToolBar*> m_toolBars;
    std::vector<QLabel*> m_statusPanes;
    std::map<MdiChildFrame*, int> m_childMenus;
    int m_frameMenu = 0;
    int m_shownMenu = 0;
    bool m_destroyHookDone = false;
};

} // namespace brenvox::platform
