// The settings sheets driven through their real controls from the operations menu, then saved
// and read back with brenvox-cli.
#include "app/desktop/CBrenvoxApp.h"
#include "app/desktop/CChildFrame.h"
#include "app/desktop/SheetCommands.h"
#include "document/CarveFile.h"
#include "platform/ColourDialogService.h"
#include "platform/FileDialogService.h"
#include "texts/TextTable.h"
#include "view/CBrenvoxView.h"

#include "app/cli/CliRun.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"
#include "support/WidgetSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>

namespace brenvox {
namespace {

// Answers colour dialogs with one colour and remembers what each started from.
class ColourAnswer : public platform::ColourDialogService {
public:
    // Installs itself as the colour service and keeps the one it replaced, which the destructor
    // puts back. Objects of this kind must therefore end in reverse order of creation, as locals
    // in a scope do.
    explicit ColourAnswer(uint32_t colour)
        : m_colour(colour)
        , m_previous(platform::setColourDialogService(this)) {}
    ~ColourAnswer() override { platform::setColourDialogService(m_previous); }
    // Answers at once without opening a dialog, and does not cancel. The recorded start value lets
    // a test check which colour the sheet passed in.
    std::optional<uint32_t> askColour(uint32_t initial) override {
        initials.push_back(initial);
        return m_colour;
    }
    std::vector<uint32_t> initials;

private:
    uint32_t m_colour;
    platform::ColourDialogService* m_previous;
};

// Helpers address a control by its number, which is its object name in decimal. Numbers repeat
// between pages (1036 is on three pages of the group sheet), so a search has to start from the
// right page and not from the whole sheet.
class SheetWindows : public ::testing::Test {
protected:
    void SetUp() override { test::widgetApplication(); }

    // Returns the page without making it current; null when the sheet has no tab widget or the
    // index is out of range. Controls of a page that has not been shown yet may not exist, so
    // later pages are reached through showPage().
    static QWidget* page(QWidget& sheet, int index) {
        auto* tabs = sheet.findChild<QTabWidget*>();
        return tabs ? tabs->widget(index) : nullptr;
    }
    // Makes a page current as a click on its tab does.
    static QWidget& showPage(QWidget& sheet, int index) {
        auto* tabs = sheet.findChild<QTabWidget*>();
        tabs->setCurrentIndex(index);
        // The layouts settle in the event loop, as they do before the operator sees the page.
        QTest::qWait(20);
        return *tabs->widget(index);
    }
    template <class T = QWidget>
    static T& at(QWidget& page, int id) {
        // The name and the type must both match: a control of another class is not found, and the
        // exception then gives the missing number instead of a null dereference.
        T* control = page.findChild<T*>(QString::number(id));
        if (!control)
            throw std::runtime_error("no control " + std::to_string(id));
        return *control;
    }
    // Replaces an edit's text by typing.
    static void type(QWidget& page, int id, const QString& text) {
        auto& edit = at<QLineEdit>(page, id);
        edit.setFocus();
        edit.selectAll();
        // Key events go through the edit's own input handling, so a length limit applies and
        // textEdited is emitted, which setText() would not do. A disabled edit ignores the keys,
        // so tests enable it first.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClicks(&edit, text);
    }
    // Chooses a combo item as a choice from its list does.
    static void choose(QWidget& page, int id, int index) {
        auto& combo = at<QComboBox>(page, id);
        // setCurrentIndex() alone does not emit activated, the signal of a choice made by the
        // user, so it is emitted by hand. It is sent even when the index was already the current
        // one.
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    }
    // A click of the operator: the button must be enabled to react.
    static void click(QWidget& page, int id) { at<QAbstractButton>(page, id).click(); }

    static CBrenvoxView& activeView(CMainFrame& frame) {
        // Takes the last child frame in the list; the tests here open one document each, so that
        // is the one meant.
        auto* child = static_cast<CChildFrame*>(frame.childFrames().back());
        return *dynamic_cast<CBrenvoxView*>(child->view());
    }

    // Saves the active document as a .carve file and returns what brenvox-cli open shows of it.
    static QJsonObject saveAndOpen(CMainFrame& frame, const std::string& name) {
        const std::string path = (test::makeTempDir("saved") / name).string();
        // The scripted answer must be in place before the command runs, as the save asks for its
        // path meanwhile. Filter index 0 goes with the path.
        platform::ScriptedFileDialogService files;
        files.answer(platform::FileDialogChoice{path, 0});
        frame.commands().execute(commandFileSave);
        const test::CliRun run =
            test::runCli({QStringLiteral("open"), QString::fromStdString(path)});
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failed run the caller may get an empty object.
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out).object();
    }
};

TEST_F(SheetWindows, PenSheetFromWholeSettingsStoresOnlyWhatIsTypedAndSavesIt) {
    const std::filesystem::path plot = test::makeTempDir("plot") / "house.plt";
    test::writeFile(plot, "IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;SP2;PU1500,0;"
                          "PD1500,1800,2500,1800,2500,0;PU;");
    CBrenvoxApp app;
    // The handler is registered before InitInstance because opening the plot brings up a modal
    // dialog, and the call does not return until that dialog is answered.
    test::whenModalOpens(
        [](QWidget& dialog) { dialog.findChild<QAbstractButton*>(QStringLiteral("1"))->click(); });
    ASSERT_TRUE(app.InitInstance({QString::fromStdString(plot.string())}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    CBrenvoxView& view = activeView(frame);
    // One pen for each SP instruction of the plot, SP1 and SP2.
    ASSERT_EQ(view.drawing().penList().size(), 2u);
    // A colour of its own for the second pen, so that the start value seen by the colour dialog
    // shows which pen was asked about.
    view.drawing().penList()[1].colour = 0x00FF8040;
    // A copy by value, taken before the sheet runs; the byte comparison after OK needs a state
    // that the edits cannot reach.
    const EngraveParamRecord before = view.drawing().params()[1];
    ColourAnswer colours(0x0000FF);

    // Without this flag the test could pass with no sheet opened, since the expectations in the
    // callback would simply not run.
    bool ran = false;
    test::whenModalOpens([&](QWidget& sheet) {
        ran = true;
        // Expected captions come from the text table, so the checks do not depend on literal
        // wording.
        EXPECT_EQ(sheet.windowTitle(), interfaceText(0, 0));
        EXPECT_EQ(at<QAbstractButton>(sheet, 1).text(), interfaceText(21, 9));
        EXPECT_EQ(at<QAbstractButton>(sheet, 2).text(), interfaceText(21, 10));
        QWidget& p1 = *page(sheet, 0);
        auto& list = at<QTreeWidget>(p1, 1117);
        ASSERT_EQ(list.topLevelItemCount(), 2);
        // Clicking the second row shows its name and order; it wipes nothing.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.topLevelItem(1)).center());
        EXPECT_EQ(at<QLineEdit>(p1, 1120).text(), interfaceText(5, 8));
        EXPECT_EQ(at<QLineEdit>(p1, 1144).text(), QStringLiteral("2"));
        // With the second row selected, this asks the colour service. The later check of
        // colours.initials expects exactly one question, starting from that pen's 0x00FF8040.
        click(p1, 1119);
        // Fifteen characters are typed and ten stay, the trailing space included; the saved pen
        // name must match to the space.
        type(p1, 1120, QStringLiteral("Aluminium plate"));
        EXPECT_EQ(at<QLineEdit>(p1, 1120).text(), QStringLiteral("Aluminium ")); // 10 bytes
        test::saveScreenshot(sheet, QStringLiteral("pen-sheet-page1"));

        QWidget& p2 = showPage(sheet, 1);
        // The page's controls are made when it is first shown, and shown with it.
        EXPECT_TRUE(at(p2, 1125).isVisible());
        // Pen 1 works with mode 6 (outline) from RegMsg: the sweep controls are off.
        EXPECT_TRUE(at<QCheckBox>(p2, 1161).isChecked());
        EXPECT_FALSE(at<QLineEdit>(p2, 1128).isEnabled());
        // Out-of-range input is accepted while typing and limited in the stored record: 2500
        // becomes a scanPrecision of 2000.
        type(p2, 1125, QStringLiteral("2500"));
        type(p2, 1163, QStringLiteral("-3"));
        click(p2, 1162); // sweep on: workMode 12
        EXPECT_TRUE(at<QLineEdit>(p2, 1128).isEnabled());
        // The 60 typed next exceeds the limit too and is stored as a halftoneSize of 50.
        click(p2, 1302);
        type(p2, 1307, QStringLiteral("60"));
        test::saveScreenshot(sheet, QStringLiteral("pen-sheet-page2"));

        QWidget& p3 = showPage(sheet, 2);
        EXPECT_TRUE(at<QCheckBox>(p3, 1139).isChecked());
        EXPECT_FALSE(at<QLineEdit>(p3, 1131).isEnabled());
        // Clearing 1139 frees edit 1131, which was disabled a line above; typing into it before
        // that would have no effect.
        click(p3, 1139);
        // Depths are stored as whole hundredths: 12.345 gives 1234, without the last digit. On
        // this page 0.9 is also limited to a compensation of 0.6, and 7 to a sweepIncline of 4.
        type(p3, 1131, QStringLiteral("12.345"));
        type(p3, 1224, QStringLiteral("0.9"));
        type(p3, 1127, QStringLiteral("7"));
        test::saveScreenshot(sheet, QStringLiteral("pen-sheet-page3"));
        // Button 1 accepts the sheet and stores the edits; button 2, used in the last test, leaves
        // the document unmodified.
        click(sheet, 1);
    });
    // Returns after the sheet has closed, so the checks below see the stored result.
    frame.commands().execute(commandWholeSettings);
    ASSERT_TRUE(ran);
    EXPECT_EQ(colours.initials, (std::vector<uint32_t>{0x00FF8040}));
    EXPECT_TRUE(view.brenvoxDocument().IsModified());
    const EngraveParamRecord& pen1 = (*view.brenvoxDocument().params())[1];
    EXPECT_EQ(pen1.scanPrecision, 2000);
    EXPECT_EQ(pen1.outlineSpeed, 0.0f);
    EXPECT_EQ(pen1.workMode, 12);
    EXPECT_EQ(pen1.halftoneSize, 50.0);
    EXPECT_EQ(pen1.maxDepth, 1234);
    EXPECT_EQ(pen1.minDepth, 0);
    EXPECT_EQ(pen1.compensation, 0.6f);
    EXPECT_EQ(pen1.sweepIncline, 4.0f);
    // Pen 2 was only shown: its record is as it was.
    EXPECT_EQ(std::memcmp(&(*view.brenvoxDocument().params())[2], &before, sizeof before), 0);

    const QJsonObject saved = saveAndOpen(frame, "house.carve");
    // Records are keyed by their number as text, so "1" is the first pen's record.
    const QJsonObject record = saved["params"].toObject()["1"].toObject();
    EXPECT_EQ(record["scanPrecision"].toInt(), 2000);
    EXPECT_EQ(record["maxDepth"].toInt(), 1234);
    EXPECT_EQ(record["workMode"].toInt(), 12);
    // The value passes through a JSON double, so it is narrowed to float and compared with a
    // tolerance.
    EXPECT_FLOAT_EQ(float(record["compensation"].toDouble()), 0.6f);
    const QJsonArray pens = saved["pens"].toArray();
    ASSERT_EQ(pens.size(), 2);
    EXPECT_EQ(pens[1].toObject()["name"].toString(), QStringLiteral("Aluminium "));
    // The lowest byte of a colour is red: the answered 0x0000FF is saved as 255, 0, 0.
    EXPECT_EQ(pens[1].toObject()["colour"].toArray(), (QJsonArray{255, 0, 0}));
}

// A bitmap .carve file: a 200 x 100 picture at 3937 pixels per metre with three rectangle
// blocks, block 1 in group 1, and the given records.
std::filesystem::path bitmapCarve(const EngraveParamTable& table) {
    test::BmpFields fields;
    fields.width = 200;
    fields.height = 100;
    fields.xPelsPerMeter = 3937;
    fields.yPelsPerMeter = 3937;
    for (int i = 0; i < 256; ++i)
        fields.palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
    for (int y = 0; y < 100; ++y) {
        std::vector<uint8_t> row(200);
        // Squares of 20 pixels alternate between plain white and a one-pixel chequer. At (1,0) the
        // sum is odd and the square is even, giving 0; at (21,0) the square is odd, giving 255.
        for (int x = 0; x < 200; ++x)
            row[std::size_t(x)] = uint8_t((x + y) % 2 == 0 || (x / 20 + y / 20) % 2 ? 255 : 0);
        fields.rows.push_back(row);
    }
    BitmapAreas areas;
    // Left, top, right and bottom in pixels; the group test derives its millimetre and thumbnail
    // values from these numbers.
    areas.rectangles = {{10, 10, 60, 50}, {80, 20, 150, 90}, {160, 5, 195, 40}};
    areas.groups = {{1, 1}};
    const std::vector<uint8_t> appendix = bitmapAppendix(table, areas);
    const std::filesystem::path path = test::makeTempDir("bitmap") / "picture.carve";
    // The appendix follows the picture's bytes directly. Its length is passed explicitly because
    // it may contain zero bytes, at which a plain C string would end.
    test::writeFile(
        path, test::makeBmp(fields) +
                  std::string(reinterpret_cast<const char*>(appendix.data()), appendix.size()));
    return path;
}

TEST_F(SheetWindows, WholeSheetKeepsWhatAPageNeverShownHoldsAndLimitsOnOk) {
    EngraveParamTable table;
    // Record 0 holds the settings of the whole picture. customSpeed and maxDepth belong to page 2,
    // which the first opening skips, so they must survive its OK.
    table[0].workMode = 4;
    table[0].sweepDirection = 2;
    table[0].customSpeed = 5.0f;
    table[0].maxDepth = 250;
    CBrenvoxApp app;
    ASSERT_TRUE(app.InitInstance({QString::fromStdString(bitmapCarve(table).string())}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    CBrenvoxView& view = activeView(frame);
    // The same command opens the pen sheet for a plot and another sheet for a bitmap, so the kind
    // is settled first.
    ASSERT_EQ(view.brenvoxDocument().kind(), DocumentKind::Bitmap);

    bool ran = false;
    test::whenModalOpens([&](QWidget& sheet) {
        ran = true;
        EXPECT_EQ(sheet.windowTitle(), interfaceText(1, 0));
        QWidget& p1 = *page(sheet, 0);
        EXPECT_TRUE(at<QRadioButton>(p1, 1092).isChecked());
        EXPECT_EQ(at<QComboBox>(p1, 1013).currentText(), interfaceText(4, 2));
        EXPECT_TRUE(at<QComboBox>(p1, 1013).isEnabled());
        EXPECT_FALSE(at<QComboBox>(p1, 1012).isEnabled());
        // Choosing 1091 moves the choice from combo 1013 to 1012. Together with index 3 this turns
        // workMode 4 and sweepDirection 2 into 5 and 3.
        click(p1, 1091);
        EXPECT_TRUE(at<QComboBox>(p1, 1012).isEnabled());
        choose(p1, 1012, 3);
        type(p1, 1010, QStringLiteral("3000"));
        click(p1, 1007);
        type(p1, 1008, QStringLiteral("-2"));
        test::saveScreenshot(sheet, QStringLiteral("whole-sheet-page1"));
        QWidget& p3 = showPage(sheet, 2);
        // 200 pixels at 3937 per metre are 50.8 mm, rounded here to 51.
        EXPECT_EQ(at<QLineEdit>(p3, 1177).text(),
                  QStringLiteral("51(") + interfaceText(10, 6) + ")");
        // 3937 per metre times 0.0254 is 99.9998, shown as 100 dpi.
        EXPECT_EQ(at<QLineEdit>(p3, 1175).text(),
                  QStringLiteral("3937") + interfaceText(10, 7) + QStringLiteral("(100dpi)"));
        test::saveScreenshot(sheet, QStringLiteral("whole-sheet-page3"));
        // Page 2 was never shown in this opening.
        click(sheet, 1);
    });
    frame.commands().execute(commandWholeSettings);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(view.brenvoxDocument().IsModified());

    // The second opening shows the limited precision and page 2 as stored.
    test::whenModalOpens([&](QWidget& sheet) {
        EXPECT_EQ(at<QLineEdit>(*page(sheet, 0), 1010).text(), QStringLiteral("2000"));
        QWidget& p2 = showPage(sheet, 1);
        EXPECT_TRUE(at<QRadioButton>(p2, 1023).isChecked());
        EXPECT_EQ(at<QLineEdit>(p2, 1022).text(), QStringLiteral("5.000"));
        EXPECT_TRUE(at<QRadioButton>(p2, 1003).isChecked());
        // The stored 250 hundredths are shown with two decimals.
        EXPECT_EQ(at<QLineEdit>(p2, 1016).text(), QStringLiteral("2.50"));
        type(p2, 1021, QStringLiteral("7"));
        // The limit works on both sides: -1 is stored as -0.6, just as 0.9 becomes 0.6 in the pen
        // sheet.
        type(p2, 1224, QStringLiteral("-1"));
        test::saveScreenshot(sheet, QStringLiteral("whole-sheet-page2"));
        click(sheet, 1);
    });
    frame.commands().execute(commandWholeSettings);

    const QJsonObject record =
        saveAndOpen(frame, "whole.carve")["params"].toObject()["0"].toObject();
    EXPECT_EQ(record["workMode"].toInt(), 5);
    EXPECT_EQ(record["sweepDirection"].toInt(), 3);
    EXPECT_EQ(record["scanPrecision"].toInt(), 2000);
    EXPECT_EQ(record["customSpeed"].toDouble(), 5.0);
    EXPECT_EQ(record["maxDepth"].toInt(), 250);
    EXPECT_EQ(record["dotting"].toInt(), 1);
    EXPECT_FALSE(record.contains("dotTime")); // -2 stored as 0, the fresh value
    EXPECT_EQ(record["sweepIncline"].toDouble(), 4.0);
    EXPECT_FLOAT_EQ(float(record["compensation"].toDouble()), -0.6f);
    // The test does not set useCount itself; the saved record must still be marked as used.
    EXPECT_EQ(record["useCount"].toInt(), 1);
}

TEST_F(SheetWindows, GroupSheetAssignsABlockAndItsGroupSettingsAreSaved) {
    EngraveParamTable table;
    table[1].useCount = 1;
    table[1].workMode = 5;
    table[1].customSpeed = 7.0f;
    CBrenvoxApp app;
    ASSERT_TRUE(app.InitInstance({QString::fromStdString(bitmapCarve(table).string())}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    CBrenvoxView& view = activeView(frame);
    // The item's state may be out of date before the first update, so the comma expression
    // refreshes the commands and looks again.
    EXPECT_TRUE(frame.menuItem(commandGroupSettings)->isEnabled() ||
                (frame.commands().updateAll(), frame.menuItem(commandGroupSettings)->isEnabled()));

    bool ran = false;
    test::whenModalOpens([&](QWidget& sheet) {
        ran = true;
        EXPECT_EQ(sheet.windowTitle(), interfaceText(2, 0));
        QWidget& p1 = *page(sheet, 0);
        // Entry 0 covers the whole picture: 50.8 by 25.4 mm, with the fractions cut off, not
        // rounded.
        EXPECT_EQ(at<QLineEdit>(p1, 1034).text(), QStringLiteral("50,25"));
        EXPECT_EQ(at<QComboBox>(p1, 1036).count(), 4);
        EXPECT_EQ(at<QComboBox>(p1, 1095).count(), 4); // "0" to "3": groups up to the blocks
        choose(p1, 1036, 2);
        // Block 2 starts at pixel 80,20, which is 20.32 and 5.08 mm, and ends at 150,90, which is
        // 38.1 and 22.86 mm; both pairs are cut to whole millimetres.
        EXPECT_EQ(at<QLineEdit>(p1, 1033).text(), QStringLiteral("20,5"));
        EXPECT_EQ(at<QLineEdit>(p1, 1034).text(), QStringLiteral("38,22"));
        choose(p1, 1095, 2);
        const QImage thumbnail = at(p1, 2100).grab().toImage();
        // The thumbnail is scaled by 0.7, so the corner of block 2 at 80,20 falls on 56,14 and
        // that of block 1 at 10,10 on 7,7.
        EXPECT_EQ(thumbnail.pixelColor(56, 14), QColor(0, 255, 0)); // block 2, selected
        EXPECT_EQ(thumbnail.pixelColor(7, 7), QColor(0, 0, 255));   // block 1
        test::saveScreenshot(sheet, QStringLiteral("group-sheet-page1"));

        QWidget& p2 = showPage(sheet, 1);
        // Group 2 is offered already, although it was assigned on page 1 a moment ago and the
        // sheet has not been accepted.
        ASSERT_EQ(at<QComboBox>(p2, 1036).count(), 3); // "无", 1, 2
        choose(p2, 1036, 2);
        type(p2, 1037, QStringLiteral("5000"));
        click(p2, 1002);
        test::saveScreenshot(sheet, QStringLiteral("group-sheet-page2"));
        // Shown again, the page starts with no group and no mode chosen.
        showPage(sheet, 0);
        showPage(sheet, 1);
        EXPECT_FALSE(at<QRadioButton>(p2, 1002).isChecked());
        EXPECT_FALSE(at<QRadioButton>(p2, 1002).isEnabled());
        choose(p2, 1036, 2);
        // Choosing group 2 again brings back its mode, so the sheet held the edit while the page
        // was away.
        EXPECT_TRUE(at<QRadioButton>(p2, 1002).isChecked());

        QWidget& p3 = showPage(sheet, 2);
        choose(p3, 1036, 1);
        EXPECT_TRUE(at<QRadioButton>(p3, 1023).isChecked());
        EXPECT_EQ(at<QLineEdit>(p3, 1022).text(), QStringLiteral("7.000"));
        click(p3, 1014); // the default speed: group 1 engraves at the default again
        choose(p3, 1036, 2);
        type(p3, 1021, QStringLiteral("7"));
        click(p3, 1096);
        // 150 is above the depth limit and is stored as 10000 hundredths, that is 100.
        type(p3, 1016, QStringLiteral("150"));
        test::saveScreenshot(sheet, QStringLiteral("group-sheet-page3"));
        click(sheet, 1);
    });
    frame.commands().execute(commandGroupSettings);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(view.brenvoxDocument().IsModified());

    const QJsonObject saved = saveAndOpen(frame, "groups.carve");
    const QJsonObject params = saved["params"].toObject();
    // Back at the default speed, the record no longer lists customSpeed, though the file was
    // opened with 7.
    EXPECT_FALSE(params["1"].toObject().contains("customSpeed"));
    EXPECT_EQ(params["1"].toObject()["useCount"].toInt(), 1);
    const QJsonObject group2 = params["2"].toObject();
    EXPECT_EQ(group2["useCount"].toInt(), 1);
    EXPECT_EQ(group2["scanPrecision"].toInt(), 2000);
    EXPECT_EQ(group2["workMode"].toInt(), 4);
    EXPECT_EQ(group2["sweepIncline"].toDouble(), 4.0);
    EXPECT_EQ(group2["maxDepth"].toInt(), 10000);
    EXPECT_EQ(saved["areas"].toObject()["groups"].toArray(),
              (QJsonArray{QJsonArray{1, 1}, QJsonArray{2, 2}}));
}

TEST_F(SheetWindows, GroupSettingsAtAPointOffersTheBlocksThereOnly) {
    EngraveParamTable table;
    table[1].useCount = 1;
    CBrenvoxApp app;
    ASSERT_TRUE(app.InitInstance({QString::fromStdString(bitmapCarve(table).string())}));
    CMainFrame& frame = *app.brenvoxMainFrame();
    CBrenvoxView& view = activeView(frame);
    const double zoom = view.geometry().zoom;
    // Inside block 2 only.
    view.setContextMenuPoint(QPoint(int(100 * zoom), int(50 * zoom)));
    QStringList blocks;
    // -1 cannot result from an opened sheet with its leading "none" entry, so it would reveal that
    // the callback did not run.
    int groupsOffered = -1;
    test::whenModalOpens([&](QWidget& sheet) {
        auto& combo = at<QComboBox>(*page(sheet, 0), 1036);
        for (int i = 0; i < combo.count(); ++i)
            blocks << combo.itemText(i);
        // Block 1's group 1 holds no filtered block: pages 2 and 3 offer no group.
        groupsOffered = at<QComboBox>(showPage(sheet, 1), 1036).count() - 1;
        click(sheet, 2);
    });
    frame.commands().execute(commandGroupSettings);
    // Block 2 keeps its number in the shortened list; entries are not renumbered.
    EXPECT_EQ(blocks, (QStringList{"0", "2"}));
    EXPECT_EQ(groupsOffered, 0);
    // The filter and the point last for one command. If they stayed set, the next opening from the
    // menu would still be limited to this spot.
    EXPECT_TRUE(view.drawing().blockFilter().empty());
    EXPECT_EQ(view.contextMenuPoint(), QPoint(0, 0));
    EXPECT_FALSE(view.brenvoxDocument().IsModified());
}

} // namespace
} // namespace brenvox
