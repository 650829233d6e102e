// The view's commands in the desktop program: the context menu by document kind, the enabling of
// the commands, Machine operation and Shift+G.
#include "app/desktop/CBrenvoxApp.h"
#include "app/desktop/CChildFrame.h"
#include "machine/MachinePanel.h"
#include "texts/TextTable.h"
#include "view/CBrenvoxView.h"
#include "view/ContextMenu.h"

#include "platform/FileDialogService.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"
#include "support/WidgetSupport.h"

#include <QAbstractButton>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <set>

namespace brenvox {
namespace {

// Runs a whole CBrenvoxApp in each test, on a document written to disk or on none, and drives its
// view with real mouse events and registry commands. A test first calls start or startEmpty, which
// put a new program into m_app and return its child frame. From there rightClick or openMenu
// brings up the context menu, itemStates reads it, and dismiss must close it before the next one
// is opened. commandEnabled reads the shared actions that the context menu is compared with.
// Frames, views and documents belong to the running program, so references to them end at the next
// start.
class ViewCommands : public ::testing::Test {
protected:
    // Qt requires an application object before the first widget is built, so this comes ahead of
    // any start.
    void SetUp() override { test::widgetApplication(); }

    // Starts the program with a vector or a bitmap document.
    CChildFrame& start(DocumentKind kind) {
        const std::filesystem::path folder = test::makeTempDir("commands");
        std::filesystem::path path;
        if (kind == DocumentKind::Vector) {
            path = folder / "house.plt";
            // An HP-GL outline of 4000 by 3000 plotter units: four pen-down moves that end back at
            // 0,0.
            test::writeFile(path, "IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU;");
            // Opening a plot brings up a modal dialog inside InitInstance, so the handler that
            // presses button 1 has to be registered before that call; otherwise the dialog would
            // wait for a user.
            test::whenModalOpens([](QWidget& dialog) {
                if (auto* ok = dialog.findChild<QAbstractButton*>(QStringLiteral("1")))
                    ok->click();
            });
        } else {
            // A white picture of 300 x 200 pixels.
            test::BmpFields fields;
            fields.width = 300;
            fields.height = 200;
            // Entry 0 is black and entry 1 white. Each row is 300 bytes of index 1, one byte per
            // pixel, and so wholly white.
            fields.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
            fields.rows.assign(200, std::vector<uint8_t>(300, 1));
            path = folder / "picture.bmp";
            test::writeFile(path, test::makeBmp(fields));
        }
        // The old program is destroyed before the new one is built. Assignment alone would
        // construct the second while the first still lives, which matters in the tests that call
        // start in a loop.
        m_app.reset();
        m_app = std::make_unique<CBrenvoxApp>();
        EXPECT_TRUE(m_app->InitInstance({QString::fromStdString(path.string())}));
        auto* child = static_cast<CChildFrame*>(m_app->brenvoxMainFrame()->childFrames().front());
        // Catches a file that was read as another kind here, before a test draws conclusions from
        // the wrong document.
        EXPECT_EQ(child->brenvoxDocument().kind(), kind);
        return *child;
    }

    // Starts the program without a file: its one empty document.
    CChildFrame& startEmpty() {
        // As in start, the previous program must be gone before the next is constructed.
        m_app.reset();
        m_app = std::make_unique<CBrenvoxApp>();
        EXPECT_TRUE(m_app->InitInstance({}));
        auto* child = static_cast<CChildFrame*>(m_app->brenvoxMainFrame()->childFrames().front());
        EXPECT_EQ(child->brenvoxDocument().kind(), DocumentKind::Empty);
        return *child;
    }

    static CBrenvoxView& viewOf(CChildFrame& frame) {
        return *static_cast<CBrenvoxView*>(frame.view());
    }

    // A right-button press and release on the drawing; the popup the application tracks then,
    // or null.
    static QMenu* rightClick(CChildFrame& frame, QPoint at = {40, 40}) {
        // A scroll area gets its mouse input through the viewport, so the events go there and the
        // position is in viewport coordinates, without the scroll offset.
        QWidget* viewport = viewOf(frame).viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        // Lets the event loop run for a moment, so that a popup opened by a queued event is up
        // before it is looked for.
        QTest::qWait(10);
        // The cast gives null both when no popup is active and when the active one is not a QMenu.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // Reports a missing menu but still returns null, because ASSERT macros cannot be used in a
    // function that returns a value. Callers therefore assert on the result again before using it.
    QMenu* openMenu(CChildFrame& frame) {
        QMenu* menu = rightClick(frame);
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    // Accepts null, so it can follow a failed opening. It waits until no popup is active, since a
    // menu still up would be taken by the next rightClick for its own.
    static void dismiss(QMenu* menu) {
        if (menu)
            menu->close();
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }

    // Maps command id to enabled state, taking the id from the action's object name. Items with
    // the same id fall together into one entry, as do names that are not numbers, which become 0;
    // the callers' check for 16 entries would notice either.
    static std::map<int, bool> itemStates(QMenu& menu) {
        std::map<int, bool> states;
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                states[action->objectName().toInt()] = action->isEnabled();
        return states;
    }

    // Reads the state of the command's shared action. The registry is asked to update it first, so
    // that the answer reflects the document as it is now and not the last update.
    bool commandEnabled(int id) {
        platform::CommandRegistry& commands = m_app->brenvoxMainFrame()->commands();
        QAction* action = commands.action(id);
        commands.updateActions({action});
        return action->isEnabled();
    }

    // Owns the running program; null until the test calls start or startEmpty.
    std::unique_ptr<CBrenvoxApp> m_app;
};

// Checks for each document kind which items are grey, and that the menu's actions are separate
// objects from the registry's actions of the same ids.
TEST_F(ViewCommands, ContextMenuGreysByDocumentKindWithItemsOfItsOwn) {
    struct Case {
        DocumentKind kind;
        std::map<int, bool> expected;
    };
    // Nine of the sixteen items are listed. Both Adjust items are grey in either kind because a
    // newly opened document has no areas yet.
    const Case cases[] = {
        {DocumentKind::Vector,
         {{ViewCommand::AddPen, true},
          {ViewCommand::Delete, true},
          {ViewCommand::Undo, true},
          {ViewCommand::GroupSettings, false},
          {ViewCommand::AdjustRectangle, false},
          {ViewCommand::AdjustLine, false},
          {ViewCommand::MachineOperation, true},
          {ViewCommand::EngravingOutput, true},
          {32775, true}}},
        {DocumentKind::Bitmap,
         {{ViewCommand::AddPen, false},
          {ViewCommand::Delete, false},
          {ViewCommand::Undo, false},
          {ViewCommand::GroupSettings, true},
          {ViewCommand::AdjustRectangle, false},
          {ViewCommand::AdjustLine, false},
          {ViewCommand::MachineOperation, true},
          {ViewCommand::EngravingOutput, true},
          {32775, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        CChildFrame& frame = start(c.kind);
        QMenu* menu = openMenu(frame);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), QStringLiteral("136"));
        const std::map<int, bool> states = itemStates(*menu);
        EXPECT_EQ(states.size(), 16u);
        // at() throws for an id the menu lacks, so a missing item fails the test instead of
        // passing as disabled.
        for (const auto& [id, enabled] : c.expected)
            EXPECT_EQ(states.at(id), enabled) << id;
        // The items are the menu's own: the operations menu keeps its actions and texts.
        platform::CommandRegistry& commands = m_app->brenvoxMainFrame()->commands();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            EXPECT_NE(action, commands.findAction(action->objectName().toInt()));
        }
        // Qt menus show what follows the tab in the shortcut column, so the text and its key are
        // one string.
        EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("取消 块区\tShift_D"));
        test::saveScreenshot(*menu, c.kind == DocumentKind::Vector
                                        ? QStringLiteral("context-menu-vector")
                                        : QStringLiteral("context-menu-bitmap"));
        dismiss(menu);
    }
}

// Changes one entry of the text table just before the menu opens and expects the new text in the
// menu, while the registry's action of the same id keeps its own.
TEST_F(ViewCommands, ContextMenuTextsAreTakenWhenItOpens) {
    CChildFrame& frame = start(DocumentKind::Vector);
    // The table is shared by the whole process, so the original text is kept for putting back.
    const QByteArray arrow = textTable().text(17, 1);
    const QString operationsText =
        m_app->brenvoxMainFrame()->commands().action(32775)->text(); // segment 18
    textTable().setText(17, 1, "Arrow\tShift_C");
    QMenu* menu = openMenu(frame);
    // Restored before the assertion below, which may leave the test early. The open menu must
    // still show the replaced text, so this also proves that it took the text on opening.
    textTable().setText(17, 1, arrow);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("32775"))->text(),
              QStringLiteral("Arrow\tShift_C"));
    EXPECT_EQ(m_app->brenvoxMainFrame()->commands().action(32775)->text(), operationsText);
    dismiss(menu);
}

// Follows the right button through two cases: while a polygon is being drawn it closes the polygon
// and opens nothing; otherwise it opens the menu and switches to the arrow tool.
TEST_F(ViewCommands, NoMenuWhileAPolygonIsDrawnAndTheArrowAfterADismissedMenu) {
    for (const DocumentKind kind : {DocumentKind::Vector, DocumentKind::Bitmap}) {
        SCOPED_TRACE(int(kind));
        CChildFrame& frame = start(kind);
        CBrenvoxView& view = viewOf(frame);
        // A fixed size keeps the points clicked below, up to 100,100, inside the view.
        view.resize(600, 400);
        ASSERT_TRUE(view.handleCommand(CBrenvoxView::commandLineArea));
        QWidget* viewport = view.viewport();
        for (const QPoint p : {QPoint(10, 10), QPoint(60, 10), QPoint(35, 40)})
            QTest::mouseClick(viewport, Qt::LeftButton, {}, p);
        // The press only goes on; its release closes the polygon.
        EXPECT_EQ(rightClick(frame, {35, 40}), nullptr);
        // One finished polygon, and the tool is still the line area: the first right click ended
        // the shape but not the drawing mode. Only the second one, at the same point, opens the
        // menu.
        EXPECT_EQ(frame.brenvoxDocument().linePointCounts().size(), 1u);
        EXPECT_EQ(view.tool(), ViewTool::LineArea);
        QMenu* menu = rightClick(frame, {35, 40});
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(view.tool(), ViewTool::Arrow);
        dismiss(menu);

        // Dismissed without a choice, the menu leaves the arrow tool.
        ASSERT_TRUE(view.handleCommand(CBrenvoxView::commandZoomIn));
        menu = rightClick(frame, {100, 100});
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(view.tool(), ViewTool::Arrow);
        // The stored point includes the scroll offset: a click at 100,100 in a view scrolled by
        // 30,0 gives 130,100.
        EXPECT_EQ(view.contextMenuPoint(), QPoint(100, 100) + view.scrollPosition());
        // With a line area Adjust line is offered.
        EXPECT_TRUE(
            menu->findChild<QAction*>(QString::number(ViewCommand::AdjustLine))->isEnabled());
        // Only a polygon was drawn, so there is no rectangle to adjust.
        EXPECT_FALSE(
            menu->findChild<QAction*>(QString::number(ViewCommand::AdjustRectangle))->isEnabled());
        dismiss(menu);
        EXPECT_EQ(view.tool(), ViewTool::Arrow);
    }
}

// Every command of the view, in five documents. The menus, tool bars and accelerators share one
// action per command; the context menu's items of the same commands follow them.
TEST_F(ViewCommands, EveryViewCommandIsEnabledExactlyAsItsDocumentAllows) {
    namespace V = ViewCommand;
    using View = CBrenvoxView;
    // The first check in the loop covers just these ids; a new view command has to be added here
    // to be tested in all five documents.
    static constexpr int commands[] = {View::commandArrow,
                                       View::commandRestorePicture,
                                       View::commandZoomIn,
                                       View::commandZoomOut,
                                       View::commandRectangleArea,
                                       View::commandLineArea,
                                       V::RemoveBlock,
                                       V::AdjustLine,
                                       V::WholeSettings,
                                       V::GroupSettings,
                                       V::MachineSettings,
                                       V::EngravingOutput,
                                       V::AdjustRectangle,
                                       V::AddPen,
                                       V::Undo,
                                       V::Delete,
                                       V::MachineOperation,
                                       V::Import,
                                       V::ImportSettings,
                                       View::commandPrint,
                                       View::commandPrintPreview};
    // The name is more than a label: its beginning selects the document to start and the ending
    // "areas" adds areas, so rewording it changes the setup.
    struct Case {
        const char* document;
        std::set<int> disabled; // every other command is enabled
    };
    // Import is refused only without a document, and Import settings is offered only once a plot
    // has been imported. Group settings needs a bitmap, the pen commands and Undo need a vector
    // document, and each Adjust command needs an area of its kind.
    const Case cases[] = {
        {"empty",
         {V::AddPen, V::Delete, V::Undo, V::GroupSettings, V::AdjustLine, V::AdjustRectangle,
          V::ImportSettings, V::Import}},
        {"vector", {V::GroupSettings, V::AdjustLine, V::AdjustRectangle, V::ImportSettings}},
        {"vector with areas", {V::GroupSettings, V::ImportSettings}},
        {"bitmap",
         {V::AddPen, V::Delete, V::Undo, V::AdjustLine, V::AdjustRectangle, V::ImportSettings}},
        {"bitmap with an imported plot and areas", {V::AddPen, V::Delete, V::Undo}},
    };
    const std::filesystem::path plot = test::makeTempDir("commands") / "part.plt";
    test::writeFile(plot, "IN;SP1;PU0,0;PD100,0,100,50;PU;");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const std::string name = c.document;
        // A name that is neither "empty" nor begins with "vector" starts the bitmap document.
        CChildFrame& frame = name == "empty"              ? startEmpty()
                             : name.starts_with("vector") ? start(DocumentKind::Vector)
                                                          : start(DocumentKind::Bitmap);
        CBrenvoxDoc& document = frame.brenvoxDocument();
        if (name.ends_with("areas")) {
            if (name.starts_with("bitmap")) {
                // The import's placement leaves its rectangle and the plot's pens in the view.
                CBrenvoxView::setImportResolutionAsker([] { return std::optional<int>(1016); });
                // Nothing receives this object; it answers the file dialog by being alive, so it
                // must exist before Import is executed and outlast the call.
                platform::ScriptedFileDialogService files;
                files.answer(platform::FileDialogChoice{plot.string(), 0});
                ASSERT_TRUE(commandEnabled(V::Import));
                ASSERT_TRUE(m_app->brenvoxMainFrame()->commands().execute(V::Import));
                // Import alone does not finish the job: this click places the plot, and the
                // rectangle counted below comes from that placement.
                QTest::mouseClick(viewOf(frame).viewport(), Qt::LeftButton, {}, {20, 20});
                // The asker is static and would otherwise go on answering for later tests.
                CBrenvoxView::setImportResolutionAsker({});
                // Pens in the drawing show that the plot was really read, not just that the
                // command was accepted.
                ASSERT_FALSE(viewOf(frame).drawing().penList().empty());
            } else {
                // A vector document gets its rectangle directly, so that both kinds arrive at the
                // same count of one.
                document.rectangles().push_back({10, 10, 60, 40});
            }
            ASSERT_EQ(document.rectangles().size(), 1u);
            // The corners of all polygons lie in one list, and the counts tell how many belong to
            // each. Three points therefore need the single count 3; the two lists must be changed
            // together.
            document.linePoints() = {{5, 5}, {50, 5}, {20, 30}};
            document.linePointCounts() = {3};
        }
        for (const int id : commands)
            EXPECT_EQ(commandEnabled(id), !c.disabled.contains(id)) << id;

        QMenu* menu = openMenu(frame);
        ASSERT_NE(menu, nullptr);
        const std::map<int, bool> items = itemStates(*menu);
        EXPECT_EQ(items.size(), 16u);
        // Here the ids come from the menu, so an item outside the list above is checked too and
        // must be enabled unless the case disables it.
        for (const auto& [id, enabled] : items)
            EXPECT_EQ(enabled, !c.disabled.contains(id)) << "context menu " << id;
        dismiss(menu);
    }
    // Machine operation is also on the main tool bar; Shift+G is accepted and does nothing.
    EXPECT_TRUE(m_app->brenvoxMainFrame()->toolBar(128)->actions().contains(
        m_app->brenvoxMainFrame()->commands().action(V::MachineOperation)));
    EXPECT_TRUE(m_app->brenvoxMainFrame()->commands().execute(V::MachineSettings));
}

// Executes the command in a program without a file and looks at the dialog from inside its modal
// loop, because execute returns only after the dialog has closed.
TEST_F(ViewCommands, EngravingOutputOfAnEmptyDocumentOffersOnlyOutputFromAFile) {
    startEmpty();
    QString opened;
    // Starts as true so that a dialog without button 1059 fails the last check instead of passing
    // it.
    bool processEnabled = true;
    test::whenModalOpens([&](QWidget& dialog) {
        opened = dialog.objectName();
        if (auto* process = dialog.findChild<QAbstractButton*>(QStringLiteral("1059")))
            processEnabled = process->isEnabled();
        // Button 2 ends the dialog; while it is open, the execute call below cannot return.
        if (auto* exit = dialog.findChild<QAbstractButton*>(QStringLiteral("2")))
            exit->click();
    });
    EXPECT_TRUE(m_app->brenvoxMainFrame()->commands().execute(ViewCommand::EngravingOutput));
    EXPECT_EQ(opened, QStringLiteral("144"));
    EXPECT_FALSE(processEnabled);
}

// Chooses a position in the modal machine panel and expects it in the document after the panel has
// been closed by its close box.
TEST_F(ViewCommands, MachineOperationFromTheMenuPutsThePositionIntoTheDocument) {
    CChildFrame& frame = start(DocumentKind::Vector);
    CBrenvoxDoc& document = frame.brenvoxDocument();
    // The 5 in the upper byte is there to show that storing a new position leaves the rest of the
    // value alone.
    document.setDataCoordinatePosition(0x0503); // only the first byte is the position
    QMenu* menu = openMenu(frame);
    ASSERT_NE(menu, nullptr);
    QAction* machine = menu->findChild<QAction*>(QString::number(ViewCommand::MachineOperation));
    ASSERT_NE(machine, nullptr);
    bool opened = false;
    test::whenModalOpens([&opened](QWidget& panel) {
        opened = panel.objectName() == QString::number(MachinePanel::dialogId);
        // The close box: however the panel closes, the position goes to the document.
        if (auto* button = panel.findChild<QAbstractButton*>(
                QString::number(MachinePanel::firstPositionButtonId + 8)))
            button->click();
        // The button only selects the position; closing the panel ends the modal loop and lets
        // trigger return.
        panel.close();
    });
    // The popup goes away first, as when a user picks an item; the item's action is then triggered
    // directly.
    menu->hide();
    machine->trigger();
    EXPECT_TRUE(opened);
    // The button at offset 8 stands for position 9, since positions count from 1. The low byte
    // goes from 03 to 09 and the upper 05 stays.
    EXPECT_EQ(document.dataCoordinatePosition(), 0x0509);
}

} // namespace
} // namespace brenvox
