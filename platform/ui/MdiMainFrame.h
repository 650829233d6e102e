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
// and the Window menu's Cascade (57650), Tile (57651) and Arrange icons (57649). A popup that
// holds Cascade is a Window menu: each time it opens it lists the open document windows after
// its items ("&1 title", the active one checked); choosing one activates it.
class MdiMainFrame : public QMainWindow, public CommandTarget {
public:
    static constexpr int toolBarCommand = 59392;
    static constexpr int statusBarCommand = 59393;
    static constexpr int arrangeIconsCommand = 57649;
    static constexpr int cascadeCommand = 57650;
    static constexpr int tileCommand = 57651;
    // The window list shows the first nine windows.
    static constexpr int windowListSize = 9;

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

    // The text of the recent-file item (57616) while the list is empty; with files, the item
    // and the ones after it show "&1 name", "&2 name", ...
    void setRecentFilePlaceholder(const QString& text) { m_recentPlaceholder = text; }
    void updateRecentFileItems();

    // Rebuilds the window list at the end of a Window menu (done when it opens).
    void updateWindowList(QMenu* menu);
    // Lines up the minimised document windows along the bottom of the area, left to right and
    // then upwards, in the order they were made.
    void arrangeIcons();

protected:
    // Called once before the window is destroyed: when the main window closes, or from
    // runDestroyHook, which a derived frame's destructor calls (a base destructor can no longer
    // reach the derived hook).
    virtual void onDestroyWindow() {}
    void runDestroyHook();
    // Deletes the document windows and stops listening to the area; a derived frame's
    // destructor calls it before its own members go.
    void detachChildren();

    void closeEvent(QCloseEvent* event) override;
    // Dropped files open as documents, one after another.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
    // The window list's entries (with the separator before them) of each Window menu.
    std::map<QMenu*, std::vector<QAction*>> m_windowLists;
    QString m_recentPlaceholder;
    int m_frameMenu = 0;
    int m_shownMenu = 0;
    bool m_destroyHookDone = false;
};

} // namespace brenvox::platform
