// The main frame.
#include "MdiMainFrame.h"

#include "ApplicationBase.h"
#include "MdiChildFrame.h"
#include "ScrollView.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>

namespace brenvox::platform {

// Builds the main window from resource data and keeps its menus, command routing and document
// windows in step. Menus, toolbars and accelerators all work through the registry, which asks
// commandChain for the targets of the moment. m_childMenus records which document windows are
// alive and which menu each one wants; the command chain, the menu switching and the window-list
// entries consult it before they rely on a frame. addChildFrame enters a window there, and its
// destroyed signal takes it out again.
MdiMainFrame::MdiMainFrame(ApplicationBase& application, const ResourceSet& resources,
                           QWidget* parent)
    : QMainWindow(parent)
    , m_application(application)
    , m_resources(resources)
    , m_commands(this)
    , m_mdiArea(new QMdiArea(this)) {
    setCentralWidget(m_mdiArea);
    m_commands.setChainProvider([this] { return commandChain(); });
    QObject::connect(m_mdiArea, &QMdiArea::subWindowActivated, this,
                     [this](QMdiSubWindow*) { activeChildChanged(); });
    for (const AcceleratorResource& accelerator : m_resources.accelerators) {
        auto* shortcut = new QShortcut(accelerator.key, this);
        const int id = accelerator.id;
        QObject::connect(shortcut, &QShortcut::activated, this, [this, id] {
            // The shortcut is separate from the action, so a greyed action would not stop it by
            // itself. The state is refreshed first because the last idle update may be out of
            // date.
            m_commands.updateActions({m_commands.action(id)});
            if (m_commands.action(id)->isEnabled())
                m_commands.execute(id);
        });
    }

    onCommand(toolBarCommand, [this] {
        for (const auto& [id, bar] : m_toolBars)
            bar->setVisible(!bar->isVisible());
    });
    onUpdateCommand(toolBarCommand, [this](CommandState& state) {
        state.checked = !m_toolBars.empty() && m_toolBars.begin()->second->isVisible();
    });
    onCommand(statusBarCommand, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    onUpdateCommand(statusBarCommand,
                    [this](CommandState& state) { state.checked = statusBar()->isVisible(); });
    onCommand(cascadeCommand, [this] { m_mdiArea->cascadeSubWindows(); });
    onCommand(tileCommand, [this] { m_mdiArea->tileSubWindows(); });
    onCommand(arrangeIconsCommand, [this] { arrangeIcons(); });
}

MdiMainFrame::~MdiMainFrame() {
    // After an accepted close the hook has already run, and this call returns at once.
    runDestroyHook();
    detachChildren();
}

void MdiMainFrame::detachChildren() {
    // The document windows go first, while the frame can still hear of them; afterwards no
    // signal of the closing area may reach the half-destroyed frame.
    QObject::disconnect(m_mdiArea, nullptr, this, nullptr);
    // Closed windows wait for their deferred deletion outside the area's list; they are known
    // here until they are gone.
    for (const auto& [frame, menu] : m_childMenus)
        QObject::disconnect(frame, nullptr, this, nullptr);
    // childFrames returns its own vector, so the loop is not disturbed when the area's list
    // shrinks. Deleting sends no close event: neither the save question nor OnCloseDocument comes
    // up here.
    for (MdiChildFrame* frame : childFrames())
        delete frame;
    // With the destroyed connections cut above, nothing else takes these entries out.
    m_childMenus.clear();
}

// Builds the popups of a menu resource once and keeps them for showMenu to place in the bar. A
// repeated call returns true without building again; an unknown id gives false.
bool MdiMainFrame::loadMenu(int menuId) {
    if (m_menus.contains(menuId))
        return true;
    const auto it = m_resources.menus.find(menuId);
    if (it == m_resources.menus.end())
        return false;
    // The entry is made only after the resource was found, because the check at the top takes an
    // existing entry as a loaded menu.
    std::vector<QMenu*>& popups = m_menus[menuId];
    // A std::function, so that the lambda can call itself for nested popups. It captures by
    // reference and must not outlive this call.
    const std::function<void(QMenu*, const MenuItemResource&)> fill =
        [&](QMenu* menu, const MenuItemResource& popup) {
            for (const MenuItemResource& item : popup.items) {
                if (item.separator) {
                    menu->addSeparator();
                } else if (item.popup) {
                    QMenu* sub = menu->addMenu(item.text);
                    m_commands.attachMenu(sub);
                    fill(sub, item);
                } else {
                    QAction* action = m_commands.action(item.id);
                    // The action is shared by all menus: the first one loaded sets the text, and
                    // later ones leave it.
                    if (action->text().isEmpty())
                        action->setText(item.text);
                    action->setStatusTip(m_resources.prompt(item.id));
                    menu->addAction(action);
                    // With a limit of 4, item 57616 is followed by 57617 to 57619, hidden until
                    // updateRecentFileItems fills them. The limit is read while the menu is built,
                    // so loadStdProfileSettings has to run earlier.
                    if (item.id == ApplicationBase::firstRecentFileCommand) {
                        // Room for the further recent files, shown when there are some.
                        for (int i = 1; i < m_application.recentFileCount(); ++i) {
                            QAction* more = m_commands.action(item.id + i);
                            more->setVisible(false);
                            menu->addAction(more);
                        }
                        QObject::connect(menu, &QMenu::aboutToShow, this,
                                         [this] { updateRecentFileItems(); });
                    }
                }
            }
        };
    for (const MenuItemResource& popup : it->second.popups) {
        auto* menu = new QMenu(popup.text, this);
        m_commands.attachMenu(menu);
        fill(menu, popup);
        popups.push_back(menu);
        // A top-level popup that directly holds the cascade command gets the list of open windows,
        // rebuilt each time it is about to show.
        if (menu->actions().contains(m_commands.action(cascadeCommand))) {
            m_windowLists[menu];
            QObject::connect(menu, &QMenu::aboutToShow, this,
                             [this, menu] { updateWindowList(menu); });
        }
    }
    // The first menu loaded becomes the one shown while no document window is active, so the
    // frame's own menu has to be loaded before any child's.
    if (m_frameMenu == 0)
        m_frameMenu = menuId;
    return true;
}

void MdiMainFrame::showMenu(int menuId) {
    // An unknown id keeps the present menu, and switching between windows with the same menu does
    // not rebuild the bar.
    if (!loadMenu(menuId) || m_shownMenu == menuId)
        return;
    // This only takes the popups out of the bar; they belong to this frame and remain for the next
    // switch.
    menuBar()->clear();
    for (QMenu* menu : m_menus[menuId])
        menuBar()->addMenu(menu);
    m_shownMenu = menuId;
}

QMenu* MdiMainFrame::popup(int menuId, int position) const {
    const auto it = m_menus.find(menuId);
    if (it == m_menus.end() || position < 0 || position >= int(it->second.size()))
        return nullptr;
    return it->second[std::size_t(position)];
}

QToolBar* MdiMainFrame::createToolBar(int toolBarId, Qt::ToolBarArea area) {
    const auto it = m_resources.toolBars.find(toolBarId);
    if (it == m_resources.toolBars.end())
        return nullptr;
    auto* bar = new QToolBar(this);
    bar->setObjectName(QString::number(toolBarId));
    bar->setIconSize(it->second.buttonSize);
    bar->setMovable(true);
    bar->setFloatable(true);
    for (const int id : it->second.buttons) {
        // An id of 0 in the button list marks a separator.
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = m_commands.action(id);
        const QIcon icon = m_resources.buttonIcon(toolBarId, id);
        if (!icon.isNull())
            action->setIcon(icon);
        if (action->toolTip().isEmpty() || action->toolTip() == action->text())
            action->setToolTip(m_resources.toolTip(id));
        action->setStatusTip(m_resources.prompt(id));
        bar->addAction(action);
    }
    addToolBar(area, bar);
    m_toolBars[toolBarId] = bar;
    return bar;
}

QToolBar* MdiMainFrame::toolBar(int toolBarId) const {
    const auto it = m_toolBars.find(toolBarId);
    return it == m_toolBars.end() ? nullptr : it->second;
}

void MdiMainFrame::createStatusBar(const QStringList& indicators) {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QString::number(statusBarCommand));
    for (const QString& text : indicators) {
        auto* pane = new QLabel(text, bar);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        // The starting text plus 12 pixels is the least width, so the pane does not shrink when a
        // shorter text is set later.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 12);
        bar->addPermanentWidget(pane);
        m_statusPanes.push_back(pane);
    }
}

QLabel* MdiMainFrame::statusPane(int index) const {
    return index >= 0 && index < int(m_statusPanes.size()) ? m_statusPanes[std::size_t(index)]
                                                           : nullptr;
}

void MdiMainFrame::addChildFrame(MdiChildFrame* frame, int menuId) {
    loadMenu(menuId);
    // Entered before addSubWindow, because the activation that follows makes activeChildChanged
    // look up the window's menu here.
    m_childMenus[frame] = menuId;
    // By the time this signal comes, the derived part of the frame is gone; the pointer serves
    // only as a map key. The menu then follows the window that is active now.
    QObject::connect(frame, &QObject::destroyed, this, [this, frame] {
        m_childMenus.erase(frame);
        activeChildChanged();
    });
    m_mdiArea->addSubWindow(frame);
}

MdiChildFrame* MdiMainFrame::activeChildFrame() const {
    QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    if (!active) {
        // Without focus (offscreen tests, a minimised program) the last one counts.
        const QList<QMdiSubWindow*> all =
            m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        if (all.isEmpty())
            return nullptr;
        // The history order puts the most recently activated window last.
        active = all.back();
    }
    return dynamic_cast<MdiChildFrame*>(active);
}

std::vector<MdiChildFrame*> MdiMainFrame::childFrames() const {
    std::vector<MdiChildFrame*> frames;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (auto* frame = dynamic_cast<MdiChildFrame*>(window))
            frames.push_back(frame);
    }
    return frames;
}

std::vector<CommandTarget*> MdiMainFrame::commandChain() const {
    std::vector<CommandTarget*> chain;
    // A frame that is not registered, because it is still being added or already gone, is left out
    // together with its view and document. The view or document entry may be null; routing skips
    // those.
    if (MdiChildFrame* frame = activeChildFrame(); frame && m_childMenus.contains(frame)) {
        chain.push_back(frame->view());
        chain.push_back(frame->documentCommands());
        chain.push_back(frame);
    }
    // The chain needs non-const targets, since handlers may change them, although building it
    // changes nothing here.
    chain.push_back(const_cast<MdiMainFrame*>(this));
    chain.push_back(&m_application);
    return chain;
}

void MdiMainFrame::activeChildChanged() {
    MdiChildFrame* frame = activeChildFrame();
    // No active window, or one that is not registered, brings back the frame's own menu.
    const auto it = frame ? m_childMenus.find(frame) : m_childMenus.end();
    showMenu(it != m_childMenus.end() ? it->second : m_frameMenu);
}

void MdiMainFrame::updateRecentFileItems() {
    const QStringList& files = m_application.recentFiles();
    // At least 1, so the first item is handled even with a limit of 0; it doubles as the
    // placeholder of an empty list.
    const int count = std::max(1, m_application.recentFileCount());
    for (int i = 0; i < count; ++i) {
        QAction* action = m_commands.action(ApplicationBase::firstRecentFileCommand + i);
        if (i < files.size()) {
            // The digit becomes the mnemonic and the folder is dropped: docs/a.txt in first place
            // shows as "&1 a.txt".
            action->setText(
                QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(files[i]).fileName()));
            action->setVisible(true);
        } else if (i == 0) {
            // The item stays visible with an empty list, while the application's update handler
            // greys it out because 0 < 0 is false.
            if (!m_recentPlaceholder.isEmpty())
                action->setText(m_recentPlaceholder);
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

void MdiMainFrame::updateWindowList(QMenu* menu) {
    std::vector<QAction*>& entries = m_windowLists[menu];
    // The old entries, separator included, go first; otherwise the list would grow each time the
    // menu opens and keep windows that have closed.
    for (QAction* entry : entries) {
        menu->removeAction(entry);
        delete entry;
    }
    entries.clear();
    const std::vector<MdiChildFrame*> frames = childFrames();
    if (frames.empty())
        return;
    entries.push_back(menu->addSeparator());
    const MdiChildFrame* active = activeChildFrame();
    // The order is that of creation, so activating another window does not renumber the entries.
    // Windows beyond windowListSize are not listed.
    for (std::size_t i = 0; i < frames.size() && i < std::size_t(windowListSize); ++i) {
        MdiChildFrame* frame = frames[i];
        QAction* entry = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(
            frame->document().title().isEmpty() ? frame->windowTitle()
                                                : frame->document().title()));
        entry->setCheckable(true);
        entry->setChecked(frame == active);
        QObject::connect(entry, &QAction::triggered, this, [this, frame] {
            // The window may have gone while the menu was open.
            if (!m_childMenus.contains(frame))
                return;
            // setActiveSubWindow alone would leave the window minimised.
            if (frame->isMinimized())
                frame->showNormal();
            m_mdiArea->setActiveSubWindow(frame);
        });
        entries.push_back(entry);
    }
}

// Lines up the minimised windows from the bottom left corner to the right, then in further rows
// upwards. Other windows are not moved.
void MdiMainFrame::arrangeIcons() {
    const QRect area = m_mdiArea->viewport()->rect();
    int x = area.left();
    // QRect::bottom() is the last row inside the area, so 1 is added to get the edge: a height of
    // 600 gives 599 + 1.
    int bottom = area.bottom() + 1;
    int rowHeight = 0;
    for (MdiChildFrame* frame : childFrames()) {
        if (!frame->isMinimized())
            continue;
        const QSize size = frame->size();
        // Starts a new row when the window would cross the right edge. In an area 500 wide with
        // windows of 200, the third one (400 + 200 > 500) moves up. The first window of a row is
        // exempt, so one wider than the area still gets a place.
        if (x > area.left() && x + size.width() > area.right() + 1) {
            x = area.left();
            // The next row stands on top of the tallest window of this one.
            bottom -= rowHeight;
            rowHeight = 0;
        }
        frame->move(x, bottom - size.height());
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
}

void MdiMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Without this acceptance Qt delivers no drop. Any URL passes here; dropEvent picks out the
    // local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MdiMainFrame::dropEvent(QDropEvent* event) {
    // Each local file gets its own window, and one that fails does not stop the rest.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            m_application.openDocumentFile(url.toLocalFile().toStdString());
    }
    event->acceptProposedAction();
}

void MdiMainFrame::closeEvent(QCloseEvent* event) {
    // Each window gets its own close event, so every modified document is asked about separately.
    // Windows that agreed stay closed even when another one refuses.
    m_mdiArea->closeAllSubWindows();
    // A modified document the operator chose to keep open keeps the program open too.
    if (!m_mdiArea->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    runDestroyHook();
    QMainWindow::closeEvent(event);
}

void MdiMainFrame::runDestroyHook() {
    if (m_destroyHookDone)
        return;
    // Set before the call, so a hook that leads back here does not run a second time.
    m_destroyHookDone = true;
    onDestroyWindow();
}

} // namespace brenvox::platform
