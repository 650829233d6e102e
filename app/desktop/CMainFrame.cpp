// The main window.
#include "CMainFrame.h"

#include "platform/LocalNotify.h"
#include "platform/ui/MdiChildFrame.h"
#include "texts/TextTable.h"

#include <QMenu>
#include <QStatusBar>

namespace brenvox {

void setMenuItemText(platform::MdiMainFrame& frame, int id, int segment, int entry) {
    frame.commands().action(id)->setText(interfaceText(segment, entry));
}

void setPopupText(platform::MdiMainFrame& frame, int menuId, int position, int segment, int entry) {
    if (QMenu* popup = frame.popup(menuId, position))
        popup->setTitle(interfaceText(segment, entry));
}

CMainFrame::CMainFrame(platform::ApplicationBase& application,
                       const platform::ResourceSet& resources)
    : platform::MdiMainFrame(application, resources) {
    setObjectName(QStringLiteral("CMainFrame"));
    // New does nothing, from the menu, the toolbar and Ctrl+N alike.
    onCommand(commandNew, [] {});
    QObject::connect(mdiArea(), &QMdiArea::subWindowActivated, this, [this] { updateTitle(); });
}

CMainFrame::~CMainFrame() {
    runDestroyHook();
    detachChildren();
}

bool CMainFrame::OnCreate() {
    if (!loadMenu(menuId))
        return false;
    showMenu(menuId);
    QToolBar* main = createToolBar(mainToolBarId, Qt::TopToolBarArea);
    QToolBar* tools = createToolBar(toolToolBarId, Qt::LeftToolBarArea);
    if (!main || !tools)
        return false;
    createStatusBar({QStringLiteral("CAP"), QStringLiteral("NUM"), QStringLiteral("SCRL")});
    // The lock states of the keyboard are not known here; the indicators show greyed, as
    // they do while a lock is off.
    for (int pane = 0; pane < 3; ++pane)
        statusPane(pane)->setEnabled(false);
    statusBar()->showMessage(QStringLiteral("Ready"));
    m_title = interfaceText(22, 27);
    updateTitle();
    replaceMenuTexts();
    commands().startIdleUpdates();
    return true;
}

void CMainFrame::replaceMenuTexts() {
    setPopupText(*this, menuId, 0, 22, 0);
    setMenuItemText(*this, 57600, 22, 1);
    setMenuItemText(*this, 57601, 22, 2);
    setMenuItemText(*this, 32840, 22, 9);
    setMenuItemText(*this, 57616, 22, 10);
    setRecentFilePlaceholder(interfaceText(22, 10));
    setMenuItemText(*this, 57665, 22, 11);
    setPopupText(*this, menuId, 1, 22, 17);
    setMenuItemText(*this, 59392, 22, 18);
    setMenuItemText(*this, 59393, 22, 19);
    setPopupText(*this, menuId, 2, 22, 25);
    setMenuItemText(*this, 57664, 22, 26);
}

void CMainFrame::updateTitle() {
    // The area adds " - [document]" itself while a document window is maximised.
    setWindowTitle(m_title);
}

void CMainFrame::onDestroyWindow() {
    platform::postToWindowTitled(platform::machineSettingWindowTitle, machineSettingMessage, 1, 0);
}

} // namespace brenvox
