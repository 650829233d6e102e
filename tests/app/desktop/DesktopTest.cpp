// The desktop program driven as a user would: start-up, menus, documents, dialogs, closing.
#include "app/desktop/CAboutDlg.h"
#include "app/desktop/CBrenvoxApp.h"
#include "app/desktop/CChildFrame.h"
#include "app/desktop/ShellRegistration.h"
#include "platform/FileDialogService.h"
#include "platform/LocalNotify.h"
#include "platform/ProgramDirectory.h"
#include "platform/ui/ScrollView.h"
#include "texts/CodePage.h"
#include "view/CBrenvoxView.h"
#include "view/ViewPrintDialogs.h"

#include "support/Drawing.h"
#include "support/TestSupport.h"
#include "support/WidgetSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brenvox {
namespace {

using test::homeDir;
using test::readFile;
using test::writeFile;

// Shared ground for the desktop tests. A test that needs the program builds its own CBrenvoxApp on
// the stack and starts it with InitInstance, so files the start-up should find in homeDir() must
// be written before that call. The helpers here make input files, read the menu bar and answer the
// resolution dialog.
class Desktop : public ::testing::Test {
protected:
    // Qt widgets cannot be built without an application object, so this runs before each test
    // body.
    void SetUp() override { test::widgetApplication(); }

    // Keeps `name` as the last part of the path, because tests compare window titles such as
    // "Zuror - [house.plt]" with it. Returns a string, the form openDocumentFile takes.
    std::string plotFile(const std::string& name, const std::string& hpgl) {
        const std::filesystem::path path = test::makeTempDir("plot") / name;
        writeFile(path, hpgl);
        return path.string();
    }

    // Reads the top-level titles in bar order with their ampersands, so a comparison with a list
    // checks order, wording and mnemonics at once.
    static QStringList menuTitles(QMainWindow& frame) {
        QStringList titles;
        for (QAction* action : frame.menuBar()->actions())
            titles << action->text();
        return titles;
    }

    // Confirms the next resolution dialog with the first choice.
    static void confirmResolution() {
        // Has to be armed before the step that opens the dialog: a modal dialog holds that call
        // until it closes, so nothing after it could click. It serves one dialog, so a test that
        // opens two files arms it twice. Controls are found by their number as object name.
        test::whenModalOpens([](QWidget& dialog) {
            if (auto* ok = dialog.findChild<QAbstractButton*>(QStringLiteral("1")))
                ok->click();
        });
    }
};

// Pen 1 draws a closed 4000 x 3000 rectangle and pen 2 an open 1000 x 1800 one on its base line,
// from x 1500 to 2500. Opening it therefore gives a vector drawing with exactly two pens, which
// the pen colour test relies on. A plot file brings up the resolution dialog, so each opening
// needs an answer ready.
const std::string house =
    "IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;SP2;PU1500,0;PD1500,1800,2500,1800,2500,0;PU;";

TEST_F(Desktop, FirstStartWritesTheSettingsFilesAndShowsTheBuiltInTexts) {
    CBrenvoxApp app;
    ASSERT_TRUE(app.InitInstance({}));
    for (const char* name :
         {"che1.txt", "che2.txt", "jan.txt", "eng.txt", "InterfaceMsg", "RegMsg"})
        EXPECT_TRUE(std::filesystem::exists(homeDir() / name)) << name;
    CMainFrame& frame = *app.brenvoxMainFrame();
    // Start-up without a file made an empty document, so the document menu shows.
    ASSERT_EQ(frame.childFrames().size(), 1u);
    EXPECT_EQ(frame.childFrames().front()->document().title(), QStringLiteral("Doc1"));
    // Six titles belong to the menu of an open document; once the last document closes, the frame
    // menu with three of them takes its place.
    EXPECT_EQ(menuTitles(frame),
              (QStringList{"文件(&F)", "编辑(&E)", "查看(&V)", "操作", "窗口(&W)", "帮助(&H)"}));
    EXPECT_EQ(frame.menuItem(32777)->text(), QStringLiteral("放大 工具\tShift_F"));
    EXPECT_EQ(frame.menuItem(32832)->text(), QStringLiteral("机器操作"));
    EXPECT_TRUE(frame.windowTitle().startsWith(QStringLiteral("Zuror")));
    EXPECT_TRUE(frame.isMaximized() || frame.windowState() & Qt::WindowMaximized);
    ASSERT_NE(frame.toolBar(128), nullptr);
    ASSERT_NE(frame.toolBar(162), nullptr);
    EXPECT_EQ(frame.toolBar(128)->actions().size(), 22);
    EXPECT_EQ(frame.toolBar(162)->actions().size(), 7);
    EXPECT_EQ(frame.toolBar(128)->iconSize(), QSize(16, 15));
    EXPECT_EQ(frame.toolBar(162)->iconSize(), QSize(21, 21));
    // This also proves that bar 162 holds no separator: Qt counts a separator as an action, and
    // one would have a null icon.
    for (QAction* action : frame.toolBar(162)->actions())
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
    EXPECT_EQ(frame.statusPane(0)->text(), QStringLiteral("CAP"));
    EXPECT_EQ(frame.statusPane(2)->text(), QStringLiteral("SCRL"));
    // The profile lives under the registry key.
    QSettings profile(QSettings::IniFormat, QSettings::UserScope, "TOLBRID DOZAZ", "Brenvox");
    EXPECT_TRUE(profile.fileName().contains(QStringLiteral("TOLBRID DOZAZ")));
}

TEST_F(Desktop, LanguageTwoShowsTheTextsOfEngTxt) {
    // The four bytes 02 00 00 00 are 2 as a little-endian 32-bit number. The explicit length is
    // needed, since a string built from the bare literal would stop at the first zero byte and the
    // file would hold one byte.
    writeFile(homeDir() / "language", std::string("\x02\0\0\0", 4));
    // A deliberately short file, to show that texts are replaced entry by entry. In segment22, No0
    // and No12 end up as the first two menu titles and No27 in the window title; in segment18, No0
    // becomes the fourth title and No3 the text of item 32777. The tab inside the brackets is part
    // of the text and parts the label from the accelerator.
    std::string eng = "segment22;\nNo0;[File];\nNo12;[Edit];\nNo27;[Carver];\nsegment18;\nNo0;["
                      "Operations];\nNo3;[Zoom in\tShift+F];\n";
    writeFile(homeDir() / "eng.txt", eng);
    CBrenvoxApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    const QStringList titles = menuTitles(frame);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(titles.size(), 6);
    EXPECT_EQ(titles[0], QStringLiteral("File"));
    EXPECT_EQ(titles[1], QStringLiteral("Edit"));
    EXPECT_EQ(titles[2], QStringLiteral("查看(&V)")); // not in the file: the built-in text stays
    EXPECT_EQ(titles[3], QStringLiteral("Operations"));
    EXPECT_EQ(frame.menuItem(32777)->text(), QStringLiteral("Zoom in\tShift+F"));
    EXPECT_TRUE(frame.windowTitle().startsWith(QStringLiteral("Carver")));
}

TEST_F(Desktop, WithoutDocumentsTheFrameMenuShowsAndTheBarsToggle) {
    CBrenvoxApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    frame.childFrames().front()->close();
    // The closed window may leave the list only after the event loop has run, so the condition is
    // retried while events are processed instead of being read once.
    QTRY_VERIFY(frame.childFrames().empty());
    EXPECT_EQ(frame.shownMenu(), 128);
    EXPECT_EQ(menuTitles(frame), (QStringList{"文件(&F)", "查看(&V)", "帮助(&H)"}));
    EXPECT_EQ(frame.menuItem(57664)->text(), QStringLiteral("关于Dozaz(&A)"));
    ASSERT_TRUE(frame.toolBar(128)->isVisible());
    // One command switches both tool bars: 128 and 162 are hidden together, while the status bar
    // has a command of its own, 59393.
    frame.commands().execute(59392);
    EXPECT_FALSE(frame.toolBar(128)->isVisible());
    EXPECT_FALSE(frame.toolBar(162)->isVisible());
    frame.commands().execute(59393);
    EXPECT_FALSE(frame.statusBar()->isVisible());
    // Refreshes the checked and enabled states from the present situation, so that the menu items
    // read below are up to date.
    frame.commands().updateAll();
    EXPECT_FALSE(frame.menuItem(59392)->isChecked());
    // New does nothing, Save has nobody to answer it.
    frame.commands().execute(57600);
    EXPECT_TRUE(frame.childFrames().empty());
    EXPECT_FALSE(frame.menuItem(57603)->isEnabled());
}

TEST_F(Desktop, AboutShowsTheFirst255BytesOfTheEditionFile) {
    {
        CAboutDlg about;
        QString shown;
        // The timer is set before runModal() blocks and fires once the dialog's own event loop
        // runs. With the dialog as context object, it cannot fire after the dialog is gone.
        QTimer::singleShot(0, &about, [&] {
            shown = about.controlText(CAboutDlg::versionLineId);
            about.accept();
        });
        about.runModal();
        EXPECT_EQ(shown, QStringLiteral("Zuror 3.002"));
    }
    // 300 bytes, more than the 255 the line can take. The letters run on from A to Z and start
    // again, so a cut or shift by one shows: the last byte kept has index 254, and 254 % 26 = 20
    // gives 'U'. ASCII keeps one byte equal to one character in the comparison.
    std::string edition;
    for (int i = 0; i < 300; ++i)
        edition += char('A' + i % 26);
    writeFile(homeDir() / "edition", edition);
    CAboutDlg about;
    QString shown;
    QTimer::singleShot(0, &about, [&] {
        shown = about.controlText(CAboutDlg::versionLineId);
        test::saveScreenshot(about, "about");
        about.accept();
    });
    about.runModal();
    EXPECT_EQ(shown, QString::fromStdString(edition.substr(0, 255)));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Sofware"));
}

TEST_F(Desktop, OpenAsksWithTheFilterAndOpensThePlotFileThroughDialog242) {
    CBrenvoxApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    const std::string path = plotFile("house.plt", house);
    platform::ScriptedFileDialogService files;
    // The answer must be queued before command 57601 asks for a file, and the service must outlive
    // the command because askedOpen() is read afterwards.
    files.answer(platform::FileDialogChoice{path, 0});
    QString groupText;
    // Starts as true so that the later EXPECT_FALSE fails if the handler never ran.
    bool editEnabled = true;
    test::whenModalOpens([&](QWidget& dialog) {
        groupText = dialog.findChild<QWidget*>("1186")->property("title").toString();
        // Read before the radio button is clicked: this is the state in which the dialog opens,
        // with the edit field disabled. Choosing 1001 then gives the document a resolution of
        // 1016.
        editEnabled = dialog.findChild<QLineEdit*>("1169")->isEnabled();
        dialog.findChild<QRadioButton*>("1001")->click();
        test::saveScreenshot(dialog, "dialog242");
        dialog.findChild<QAbstractButton*>("1")->click();
    });
    frame.commands().execute(57601);
    ASSERT_EQ(files.askedOpen().size(), 1u);
    EXPECT_TRUE(
        files.askedOpen()[0].filter.startsWith(QStringLiteral("图象文件| |BMP(*.bmp;*.dib)|")));
    EXPECT_EQ(files.askedOpen()[0].fileName, CBrenvoxApp::openFileName);
    EXPECT_TRUE(files.askedOpen()[0].fileMustExist);
    EXPECT_EQ(groupText, QStringLiteral("分辨率"));
    EXPECT_FALSE(editEnabled);
    // Two windows, because the start without a file already made Doc1; the opened file is the last
    // in the list.
    ASSERT_EQ(frame.childFrames().size(), 2u);
    auto* child = static_cast<CChildFrame*>(frame.childFrames().back());
    EXPECT_EQ(child->brenvoxDocument().kind(), DocumentKind::Vector);
    EXPECT_EQ(child->brenvoxDocument().resolution(), 1016.0);
    EXPECT_EQ(app.recentFiles().value(0), QString::fromStdString(path));
    // Maximising is completed in the event loop. The title is read after it, since the form with
    // the document name in brackets belongs to a maximised window.
    QTRY_VERIFY(child->isMaximized());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Zuror - [house.plt]"));
}

TEST_F(Desktop, ASecondDocumentWindowOpensMaximisedAfterTheFirstWasRestored) {
    const std::string first = plotFile("a.plt", house);
    const std::string second = plotFile("b.plt", house);
    CBrenvoxApp app;
    // Armed before InitInstance, because the file given on the command line is opened, and its
    // resolution asked for, inside that call.
    confirmResolution();
    ASSERT_TRUE(app.InitInstance({QString::fromStdString(first)}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    // A start with a file makes no empty Doc1 beside it, so the file's window is the single one.
    ASSERT_EQ(frame.childFrames().size(), 1u);
    platform::MdiChildFrame* a = frame.childFrames().front();
    QTRY_VERIFY(a->isMaximized());
    a->showNormal();
    EXPECT_FALSE(a->isMaximized());
    confirmResolution();
    platform::MdiChildFrame* b = app.openDocumentFile(second);
    ASSERT_NE(b, nullptr);
    QTRY_VERIFY(b->isMaximized());
    // The newest file comes first, although both were opened in the same run by different routes,
    // command line and openDocumentFile.
    EXPECT_EQ(app.recentFiles(),
              (QStringList{QString::fromStdString(second), QString::fromStdString(first)}));
}

// Two documents in the real main frame: once the second window is maximised and active, it
// stays so (no window keeps taking the activation back from the other), and the program closes.
TEST_F(Desktop, TwoOpenDocumentsSettleAndTheProgramCloses) {
    CBrenvoxApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    frame.activateWindow();
    confirmResolution();
    auto* opened = app.openDocumentFile(plotFile("house.plt", house));
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(frame.childFrames().size(), 2u);
    // The counters below are connected after this point, so the activations and shows that belong
    // to opening the window are not counted.
    QTRY_VERIFY(opened->isMaximized() && frame.mdiArea()->activeSubWindow() == opened);
    int activations = 0;
    int shows = 0;
    QObject::connect(frame.mdiArea(), &QMdiArea::subWindowActivated, &frame,
                     [&] { ++activations; });
    // Counts Show events sent to the windows it is installed on. Returning false lets each event
    // go on to its window, so watching changes nothing.
    struct ShowCounter : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show)
                ++*count;
            return false;
        }
    } counter;
    // `count` has no initial value and must point somewhere before the filter is installed, since
    // the next Show event writes through it.
    counter.count = &shows;
    for (platform::MdiChildFrame* child : frame.childFrames())
        child->installEventFilter(&counter);
    // Lets events run for 600 ms. Two windows that keep taking the activation from each other
    // would raise the counters in this time; settled ones leave both at 0.
    QTest::qWait(600);
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(frame.mdiArea()->activeSubWindow(), opened);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Zuror - [house.plt]"));
    // Activating the other window by hand moves the activation once, and it stays there.
    platform::MdiChildFrame* first = frame.childFrames().front();
    frame.mdiArea()->setActiveSubWindow(first);
    QTest::qWait(600);
    EXPECT_EQ(frame.mdiArea()->activeSubWindow(), first);
    // `activations` was still 0 before the switch. Up to two signals are accepted because the area
    // may also report a change in between on the way to the new window; a back-and-forth would
    // exceed that.
    EXPECT_LE(activations, 2);
    EXPECT_TRUE(frame.close());
    QTRY_VERIFY(frame.childFrames().empty());
    EXPECT_FALSE(frame.isVisible());
}

// The Window menu: it lists the open windows and activates the one chosen; Cascade, Tile and
// Arrange icons place the windows; a window stays minimised or restored as the operator left it.
TEST_F(Desktop, TheWindowMenuListsArrangesAndActivatesTheWindows) {
    CBrenvoxApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    confirmResolution();
    platform::MdiChildFrame* plot = app.openDocumentFile(plotFile("house.plt", house));
    ASSERT_NE(plot, nullptr);
    QTRY_VERIFY(plot->isMaximized() && frame.mdiArea()->activeSubWindow() == plot);
    QTest::qWait(100); // the window's own maximising after its first show
    platform::MdiChildFrame* doc1 = frame.childFrames().front();
    // The index counts from 0 along the document menu bar, so 4 is the fifth title, the Window
    // menu.
    QMenu* window = frame.popup(CBrenvoxApp::documentTemplateId, 4);
    ASSERT_NE(window, nullptr);
    const auto listed = [&] {
        // Sending aboutToShow refreshes the list as opening the menu would, without a popup on
        // screen. Window entries are recognised by their leading ampersand, as in "&1 Doc1", and "
        // *" is added for the checked one, which stands for the active window.
        emit window->aboutToShow();
        QStringList entries;
        for (QAction* action : window->actions()) {
            if (action->text().startsWith('&'))
                entries << action->text() + (action->isChecked() ? QStringLiteral(" *") : "");
        }
        return entries;
    };
    EXPECT_EQ(listed(), (QStringList{"&1 Doc1", "&2 house.plt *"}));
    // Twice: the list is rebuilt, not added to.
    EXPECT_EQ(listed(), (QStringList{"&1 Doc1", "&2 house.plt *"}));
    for (QAction* action : window->actions()) {
        if (action->text() == QStringLiteral("&1 Doc1"))
            action->trigger();
    }
    QTRY_VERIFY(frame.mdiArea()->activeSubWindow() == doc1);
    EXPECT_EQ(listed(), (QStringList{"&1 Doc1 *", "&2 house.plt"}));

    // Sub-window geometry is given relative to this viewport, so its rectangle can be compared
    // with theirs directly.
    const QRect viewport = frame.mdiArea()->viewport()->rect();
    frame.commands().execute(platform::MdiMainFrame::cascadeCommand);
    EXPECT_FALSE(doc1->isMaximized());
    EXPECT_FALSE(plot->isMaximized());
    // Cascaded windows are set off from each other yet still overlap. Both checks are needed: two
    // windows exactly on top of each other would pass the second alone.
    EXPECT_NE(doc1->geometry().topLeft(), plot->geometry().topLeft());
    EXPECT_TRUE(doc1->geometry().intersects(plot->geometry()));
    test::saveScreenshot(frame, "window_cascade");

    frame.commands().execute(platform::MdiMainFrame::tileCommand);
    EXPECT_FALSE(doc1->geometry().intersects(plot->geometry()));
    for (platform::MdiChildFrame* child : {doc1, plot}) {
        EXPECT_TRUE(viewport.contains(child->geometry())) << child->windowTitle().toStdString();
        // Two tiles share the area, so each should have about half. Asking for more than a quarter
        // leaves room for rounding but catches windows that are merely placed side by side at a
        // small size. With an 800 x 600 viewport each must exceed 120000 pixels.
        EXPECT_GT(child->width() * child->height(), viewport.width() * viewport.height() / 4);
    }
    test::saveScreenshot(frame, "window_tile");

    // Minimised windows stay so; Arrange icons lines them up along the bottom.
    doc1->showMinimized();
    plot->showMinimized();
    // Puts the icon away from the bottom edge, so that arranging has something to move.
    plot->move(200, 100);
    // Gives a delayed maximise or restore the time to happen, so that it would be caught by the
    // checks below.
    QTest::qWait(200);
    EXPECT_TRUE(doc1->isMinimized());
    EXPECT_TRUE(plot->isMinimized());
    frame.commands().execute(platform::MdiMainFrame::arrangeIconsCommand);
    EXPECT_EQ(doc1->geometry().bottom(), viewport.bottom());
    EXPECT_EQ(plot->geometry().bottom(), viewport.bottom());
    EXPECT_EQ(doc1->x(), viewport.left());
    // QRect::right() is the last column inside the rectangle, hence the + 1: an icon at x 0 with
    // width 160 has right() 159, and its neighbour starts at 160.
    EXPECT_EQ(plot->x(), doc1->geometry().right() + 1);
    test::saveScreenshot(frame, "window_icons");

    // Restored, a window stays restored.
    plot->showNormal();
    QTest::qWait(200);
    EXPECT_FALSE(plot->isMinimized());
    EXPECT_FALSE(plot->isMaximized());
    EXPECT_TRUE(doc1->isMinimized());
}

// Print preview shows one page with what the view shows; Print asks for the printer and prints
// that page (here into a PDF file, as Qt's print-to-file does).
TEST_F(Desktop, PrintAndPrintPreviewShowTheViewOnOnePage) {
    CBrenvoxApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    confirmResolution();
    platform::MdiChildFrame* child = app.openDocumentFile(plotFile("house.plt", house));
    ASSERT_NE(child, nullptr);
    QTRY_VERIFY(child->isMaximized());
    QTest::qWait(50);
    // Stays -1 if the dialog holds no preview widget, so the check for one page fails then too.
    int pages = -1;
    QString kind;
    test::whenModalOpens([&](QWidget& dialog) {
        kind = QString::fromLatin1(dialog.metaObject()->className());
        if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
            // Has the pages generated now, before they are counted.
            preview->updatePreview();
            pages = preview->pageCount();
        }
        dialog.resize(900, 700);
        QTest::qWait(100);
        test::saveScreenshot(dialog, "print_preview");
        // Ends the modal loop; execute() below returns after this, with `kind` and `pages` filled
        // in.
        qobject_cast<QDialog*>(&dialog)->reject();
    });
    frame.commands().execute(CBrenvoxView::commandPrintPreview);
    EXPECT_EQ(kind, QStringLiteral("QPrintPreviewDialog"));
    EXPECT_EQ(pages, 1);

    test::whenModalOpens([&](QWidget& dialog) {
        kind = QString::fromLatin1(dialog.metaObject()->className());
        // Cancelled, so nothing goes to a printer. What printing puts on the page is checked
        // further down with a PDF.
        qobject_cast<QDialog*>(&dialog)->reject();
    });
    frame.commands().execute(CBrenvoxView::commandPrint);
    EXPECT_EQ(kind, QStringLiteral("QPrintDialog"));

    // Print Setup keeps the page it was given for the later Print preview.
    test::whenModalOpens([&](QWidget& dialog) {
        kind = QString::fromLatin1(dialog.metaObject()->className());
        auto* landscape = dialog.findChild<QRadioButton*>(QStringLiteral("landscape"));
        ASSERT_NE(landscape, nullptr);
        landscape->click();
        qobject_cast<QDialog*>(&dialog)->accept();
    });
    ASSERT_TRUE(frame.commands().action(CBrenvoxView::commandPrintSetup)->isEnabled());
    frame.commands().execute(CBrenvoxView::commandPrintSetup);
    EXPECT_EQ(kind, QStringLiteral("QPageSetupDialog"));
    // Starts as Portrait, so Landscape can only have come from the printer of the preview, which
    // shows that the accepted page setup was carried over.
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    test::whenModalOpens([&](QWidget& dialog) {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog))
            orientation = preview->printer()->pageLayout().orientation();
        qobject_cast<QDialog*>(&dialog)->reject();
    });
    frame.commands().execute(CBrenvoxView::commandPrintPreview);
    EXPECT_EQ(orientation, QPageLayout::Landscape);

    auto* view = static_cast<CBrenvoxView*>(child->view());
    const std::string pdf = (test::makeTempDir("print") / "house.pdf").string();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    // Skips the print dialog and draws the view's picture straight into the PDF. Painting must be
    // finished when this returns, because the file is read while `printer` still exists.
    printViewPicture(printer, view->paintedImage());
    const std::string bytes = readFile(pdf);
    EXPECT_TRUE(bytes.starts_with("%PDF"));
    // "/Image" is how a PDF marks an embedded raster image, so the page holds a picture and is not
    // blank.
    EXPECT_NE(bytes.find("/Image"), std::string::npos);
}

// A German user's program: QApplication took the decimal comma from the environment, yet the
// plot text of a saved .carve and .plt keeps its points and reads back as the same drawing.
TEST_F(Desktop, UnderADecimalCommaLocaleSavedDocumentsReadBack) {
    // Comes before the program starts, so that start-up runs with the comma in force. Where no
    // such locale can be had, the test is skipped with the reason.
    const test::DecimalCommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << locale.reason();
    CBrenvoxApp app;
    ASSERT_TRUE(app.InitInstance({}));
    char number[16];
    // C formatting follows the process's numeric locale and would give "0,5" under a German one.
    // After InitInstance it must use the point again, as the plot text depends on it.
    std::snprintf(number, sizeof number, "%.1f", 0.5);
    EXPECT_STREQ(number, "0.5");
    confirmResolution();
    const std::string source = plotFile("house.plt", "SP1;PU0,0;PD401,0,401,301;SP0;");
    auto* original = static_cast<CChildFrame*>(app.openDocumentFile(source));
    ASSERT_NE(original, nullptr);
    // Turns a window's working layers into a description that can be compared by value, since two
    // documents never share the same objects.
    const auto layersOf = [](platform::MdiChildFrame* frame) {
        return test::describe(static_cast<CBrenvoxView*>(frame->view())->drawing().workingLayers());
    };
    for (const auto& [name, filter] :
         {std::pair{"saved.carve", SaveFilterEntry::Carve}, {"saved.plt", SaveFilterEntry::Plot}}) {
        SCOPED_TRACE(name);
        const std::string saved = (std::filesystem::path(source).parent_path() / name).string();
        platform::ScriptedFileDialogService files;
        // The filter index chosen in the file dialog selects the format, so the one original
        // document is saved first as .carve and then as .plt.
        files.answer(platform::FileDialogChoice{saved, static_cast<int>(filter)});
        // A plot asks for its resolution twice, here on saving and again below on opening. A
        // .carve asks neither time, so no answer is armed for it.
        if (filter == SaveFilterEntry::Plot)
            confirmResolution();
        ASSERT_EQ(original->brenvoxDocument().OnFileSave(), SaveResult::Saved);
        const std::string text = readFile(saved);
        // Coordinates are written with eight decimals and a space between x and y, so a comma in
        // such a line could only be a decimal one.
        EXPECT_NE(text.find("PD401.00000000 0.00000000;"), std::string::npos);
        // Commas separate only the header's parameters; a coordinate line has none.
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("PU") || line.starts_with("PD")) {
                EXPECT_EQ(line.find(','), std::string::npos) << line;
            }
        }
        if (filter == SaveFilterEntry::Plot)
            confirmResolution();
        platform::MdiChildFrame* reopened = app.openDocumentFile(saved);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(layersOf(reopened), layersOf(original));
    }
}

TEST_F(Desktop, EngraveOutputOpensItsDialogOnTheActiveDocument) {
    const std::string path = plotFile("house.plt", house);
    CBrenvoxApp app;
    confirmResolution();
    ASSERT_TRUE(app.InitInstance({QString::fromStdString(path)}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    QAction* engrave = frame.commands().action(32799);
    ASSERT_NE(engrave, nullptr);
    EXPECT_EQ(engrave->text(), QStringLiteral("雕刻 输出\tShift_E"));
    frame.commands().updateAll();
    EXPECT_TRUE(engrave->isEnabled());
    QString opened;
    test::whenModalOpens([&](QWidget& dialog) {
        opened = dialog.objectName();
        // The list holds the view's pens, not the emptied pen list of the document.
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("1055"));
        ASSERT_NE(list, nullptr);
        EXPECT_GT(list->count(), 0);
        // Button 2 leaves the dialog without starting any output.
        if (auto* exit = dialog.findChild<QAbstractButton*>(QStringLiteral("2")))
            exit->click();
    });
    // Its accelerator Shift+E, as the frame's shortcut fires it.
    QShortcut* shiftE = nullptr;
    for (QShortcut* shortcut : frame.findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(QStringLiteral("Shift+E")))
            shiftE = shortcut;
    ASSERT_NE(shiftE, nullptr);
    // Fires the shortcut directly, so the test does not depend on keyboard focus. The call returns
    // when the dialog has closed, which is why `opened` can be read on the next line.
    emit shiftE->activated();
    EXPECT_EQ(opened, QStringLiteral("144"));
}

TEST_F(Desktop, AFileThatCannotBeOpenedOnTheCommandLineEndsStartUp) {
    CBrenvoxApp app;
    QString caption;
    QString text;
    // The message box appears inside InitInstance and blocks it, so this handler both records the
    // texts and closes the box. InitInstance then returns false and no main window is used.
    test::whenModalOpens([&](QWidget& box) {
        auto* message = qobject_cast<QMessageBox*>(&box);
        ASSERT_NE(message, nullptr);
        caption = message->windowTitle();
        text = message->text();
        message->accept();
    });
    EXPECT_FALSE(app.InitInstance({QString::fromStdString((homeDir() / "missing.plt").string())}));
    EXPECT_EQ(caption, QStringLiteral("Message"));
    EXPECT_EQ(text, QStringLiteral("文件不存在!"));
}

TEST_F(Desktop, ClosingTheMainWindowPosts10921ToMachineSetting) {
    // Created before the program, so that the message posted at closing finds a receiver.
    platform::LocalWindowListener listener("_MachineSetting_");
    ASSERT_TRUE(listener.listening());
    {
        CBrenvoxApp app;
        ASSERT_TRUE(app.InitInstance({}));
        // Start-up posts nothing; what arrives after this comes from closing the window.
        EXPECT_FALSE(listener.receive(0));
        app.brenvoxMainFrame()->close();
        const std::optional<platform::LocalWindowListener::Message> message =
            listener.receive(2000);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->message, 10921u);
        EXPECT_EQ(message->first, 1);
        EXPECT_EQ(message->second, 0);
    }
    // Once: the window is gone, the frame's destruction posts nothing more.
    EXPECT_FALSE(listener.receive(100));
}

TEST_F(Desktop, ClosingADocumentStoresItsPenColoursInRegMsg) {
    const std::string path = plotFile("house.plt", house);
    CBrenvoxApp app;
    confirmResolution();
    ASSERT_TRUE(app.InitInstance({QString::fromStdString(path)}));
    // Taken after the document is open, because start-up writes this file too. A difference later
    // on can then be put down to the closing.
    const std::string before = readFile(homeDir() / "RegMsg");
    auto* child = static_cast<CChildFrame*>(app.brenvoxMainFrame()->childFrames().front());
    auto* view = static_cast<CBrenvoxView*>(child->view());
    ASSERT_EQ(view->drawing().penList().size(), 2u);
    // Red sits in the lowest byte of the colour value. The change is made in the view's drawing,
    // whose pens are the ones stored on closing.
    view->drawing().penList()[0].colour = 0x0000FF; // red
    child->close();
    // The file is read once the window has gone, when closing has run its course.
    QTRY_VERIFY(app.brenvoxMainFrame()->childFrames().empty());
    EXPECT_NE(readFile(homeDir() / "RegMsg"), before);
}

// Every kind of file from the corpus opens in a maximised window, with the dialogs where they
// belong; with BRENVOX_SCREENSHOTS set, the main window and the dialogs are photographed.
TEST_F(Desktop, CorpusFilesOfEveryKindOpenInMaximisedWindows) {
    const std::filesystem::path corpus = test::corpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus";
    CBrenvoxApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    // A fixed 1100 x 760 window instead of the maximised one keeps the size of the pictures
    // independent of the screen.
    frame.showNormal();
    frame.resize(1100, 760);
    frame.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow() == &frame);
    // One document window at a time, so that each picture shows its own.
    frame.childFrames().front()->close();
    QTRY_VERIFY(frame.childFrames().empty());
    struct Case {
        const char* file;
        DocumentKind kind;
        int dialog; // the dialog the opening shows, 0 for none
    };
    for (const Case c : {Case{"hpgl/vk2bea_dsn_antenna.hpgl", DocumentKind::Vector, 242},
                         Case{"dxf/librecad_misc_a3.dxf", DocumentKind::Vector, 276},
                         Case{"dst/embroidermodder_logo.dst", DocumentKind::Vector, 0},
                         Case{"bmp/kicad_tux_24bit.bmp", DocumentKind::Bitmap, 0}}) {
        SCOPED_TRACE(c.file);
        const std::string name = std::filesystem::path(c.file).stem().string();
        // Stays 0 when no dialog appears, so a single comparison with `c.dialog` covers files with
        // and without one. For the latter no handler is armed.
        int shown = 0;
        QStringList texts;
        if (c.dialog != 0) {
            test::whenModalOpens([&](QWidget& dialog) {
                shown = dialog.objectName().toInt();
                // One list of ids serves both dialogs: ids a dialog lacks are skipped. A control
                // has its caption in either `text` or `title`, and a missing property reads as an
                // empty string, so joining the two gives the caption. Each dialog yields three
                // captions, followed by its window title.
                for (const char* id : {"1186", "1002", "1160", "1161", "1"}) {
                    if (auto* control = dialog.findChild<QWidget*>(id))
                        texts << (control->property("text").toString() +
                                  control->property("title").toString());
                }
                texts << dialog.windowTitle();
                test::saveScreenshot(dialog, QStringLiteral("dialog%1").arg(shown));
                dialog.findChild<QAbstractButton*>("1")->click();
            });
        }
        auto* child = static_cast<CChildFrame*>(app.openDocumentFile((corpus / c.file).string()));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(shown, c.dialog);
        if (c.dialog == 242) {
            // U+200B is a zero-width space: the title of dialog 242 is not empty, yet nothing of
            // it shows.
            EXPECT_EQ(texts, (QStringList{"分辨率", "其他", "关闭", QString(QChar(0x200B))}));
        } else if (c.dialog == 276) {
            EXPECT_EQ(texts, (QStringList{"输出标注", "输出文字", "关闭", "选择输出"}));
        }
        EXPECT_EQ(child->brenvoxDocument().kind(), c.kind);
        QTRY_VERIFY(child->isMaximized());
        auto* view = static_cast<CBrenvoxView*>(child->view());
        // Something of the drawing shows: not every pixel has the background's colour.
        const QImage image = view->paintedImage();
        // The bottom right corner stands for the background. The search then tests every second
        // pixel of every second row, a quarter of the picture, and stops at the first one that
        // differs.
        const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; y += 2)
            for (int x = 0; x < image.width() && !drawn; x += 2)
                drawn = image.pixel(x, y) != background;
        EXPECT_TRUE(drawn);
        // The window must be the active one before the picture of the main window is taken.
        QTRY_VERIFY(frame.mdiArea()->activeSubWindow() == child);
        QTest::qWait(50);
        test::saveScreenshot(frame, QString::fromStdString("main_" + name));
        child->close();
        QTRY_VERIFY(frame.childFrames().empty());
    }
}

TEST_F(Desktop, TheCarveFileTypeIsRegisteredWhenMissingOrPointingElsewhere) {
    // The first call finds neither file and writes both. The entry it produces is the reference
    // for the rewritten cases below.
    const ShellRegistration first =
        registerShellFileTypes("/opt/brenvox/brenvox", "Brenvo Document");
    EXPECT_TRUE(first.desktopEntryWritten);
    EXPECT_TRUE(first.mimePackageWritten);
    const std::string entry = readFile(first.desktopEntryPath.toStdString());
    // The program path is quoted so that a path with spaces stays one argument; %f is where the
    // desktop puts the file to open.
    EXPECT_NE(entry.find("Exec=\"/opt/brenvox/brenvox\" %f"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=application/x-brenvox-document;"), std::string::npos);
    EXPECT_NE(readFile(first.mimePackagePath.toStdString()).find("<glob pattern=\"*.carve\"/>"),
              std::string::npos);
    const std::string path = first.desktopEntryPath.toStdString();
    struct Case {
        const char* name;
        std::string existing;
        bool rewritten;
    };
    // The Exec line alone decides. An entry without one, or with one that names this program, is
    // kept with the user's other changes, such as Name=Mine. An entry that starts something else,
    // be it an older path or another program, is replaced.
    for (const Case& c :
         {Case{"no Exec line: the user's", "[Desktop Entry]\nName=Mine\n", false},
          Case{"ours, edited by the user",
               "[Desktop Entry]\nName=Mine\nExec=\"/opt/brenvox/brenvox\" %f\n", false},
          Case{"an older build", "[Desktop Entry]\nExec=\"/old/build/brenvox\" %f\n", true},
          Case{"another program", "[Desktop Entry]\nExec=gimp %f\n", true}}) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.existing);
        const ShellRegistration again =
            registerShellFileTypes("/opt/brenvox/brenvox", "Brenvo Document");
        EXPECT_EQ(again.desktopEntryWritten, c.rewritten);
        // The MIME package from the first call is still in place, so it is not written again,
        // whatever happens to the desktop entry.
        EXPECT_FALSE(again.mimePackageWritten);
        // A replaced entry equals the first one byte for byte, so nothing of the old text is
        // merged in; a kept entry is untouched.
        EXPECT_EQ(readFile(path), c.rewritten ? entry : c.existing);
    }
}

} // namespace
} // namespace brenvox
