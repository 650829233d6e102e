// The settings sheets' logic without windows: what pages load, limit, store and revert.
#include "params/GroupSheet.h"
#include "params/PenSheet.h"
#include "params/WholeSheet.h"
#include "texts/CodePage.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace brenvox {
namespace {

// The comparison covers raw bytes, so it also catches changes in fields a test doesn't name. It
// suits records copied whole: 0.0f and -0.0f would count as different.
bool same(const EngraveParamRecord& a, const EngraveParamRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(SheetNumbers, ReadLikeTheCLibraryInAnyLocale) {
    struct Case {
        const char* text;
        int integer;
        double number;
    };
    // Each text is read as far as it makes a number and the rest is dropped, so "1e3" is 1 as an
    // integer but 1000 as a number, and "1,5" stops at the comma. Integers stop at 2147483647
    // instead of wrapping, and words or hexadecimal forms that the C library would accept give 0.
    const Case cases[] = {{"12.345", 12, 12.345}, {"  -3", -3, -3.0},
                          {"+7x", 7, 7.0},        {"abc", 0, 0.0},
                          {"", 0, 0.0},           {".5", 0, 0.5},
                          {"1e3", 1, 1000.0},     {"inf", 0, 0.0},
                          {"nan", 0, 0.0},        {"99999999999", 2147483647, 99999999999.0},
                          {"0x10", 0, 0.0},       {"1,5", 1, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leadingInteger(QString::fromLatin1(c.text)), c.integer);
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromLatin1(c.text)), c.number);
    }
    // A number too large for a double becomes the largest finite one, so later limits never have
    // to deal with infinity.
    EXPECT_EQ(leadingNumber(QStringLiteral("1e999")), std::numeric_limits<double>::max());
    // Depths are kept in whole hundredths: 12.345 is 1234.5 hundredths and gives 1234, not 1235.
    // The result stays within 0 to 10000, which is 0.00 to 100.00.
    EXPECT_EQ(depthHundredths(QStringLiteral("12.345")), 1234);
    EXPECT_EQ(depthHundredths(QStringLiteral("-3")), 0);
    EXPECT_EQ(depthHundredths(QStringLiteral("150")), 10000);
    EXPECT_EQ(depthHundredths(QStringLiteral("1e300")), 10000);
}

TEST(SheetNumbers, NamesAreCutWholeCharactersAtTheByteLimit) {
    // Every character here is one byte, so the cut falls after exactly ten characters and the
    // trailing space is kept.
    EXPECT_EQ(cutToCodePageBytes(QStringLiteral("Aluminium plate"), 10),
              QStringLiteral("Aluminium "));
    // Each of these is two bytes in the code page: five fit, the sixth does not.
    EXPECT_EQ(cutToCodePageBytes(QStringLiteral("铝板铝板铝板"), 10), QStringLiteral("铝板铝板铝"));
    // The "a" shifts the two-byte characters: 1 + 4 * 2 = 9 bytes fit, and a fifth would need byte
    // 11. The result is one byte short of the limit rather than half a character too long.
    EXPECT_EQ(cutToCodePageBytes(QStringLiteral("a铝板铝板铝"), 10), QStringLiteral("a铝板铝板"));
}

// Three listed pens over two equal tables. List positions and pen numbers differ: rows 0, 1 and 2
// stand for pens 1, 2 and 5, and the tables are indexed by pen number.
struct PenFixture : ::testing::Test {
    PenFixture() {
        // Names are held as code page bytes, not UTF-8, so the Chinese one has to be converted
        // here.
        pens = {{0x0000FF, 1, 1, toGbk(QStringLiteral("红")).toStdString()},
                {0x00FF00, 2, 2, "green"},
                {0xFF0000, 5, 3, "blue"}};
        for (EngraveParamRecord& r : document) {
            r.workMode = 6;
            r.scanPrecision = 1000;
        }
        // The copy comes after the loop so that both tables start out equal; otherwise a sheet
        // would find differences that no test made.
        working = document;
    }
    std::vector<PenListEntry> pens;
    EngraveParamTable document;
    EngraveParamTable working;
};

TEST_F(PenFixture, ColourPageShowsTheClickedRowAndTakesOrdersUpToThePenCount) {
    PenSheet sheet(pens, working, document, PenSheetUse::WholeSettings);
    sheet.page1.create(pens);
    // create() already selects the first row, so the edits are filled before any click.
    EXPECT_EQ(sheet.page1.view().find(PltPage1::nameEditId)->text, QStringLiteral("红"));
    sheet.page1.selectRow(1);
    SheetPageView view = sheet.page1.view();
    EXPECT_EQ(view.find(PltPage1::nameEditId)->text, QStringLiteral("green"));
    EXPECT_EQ(view.find(PltPage1::orderEditId)->text, QStringLiteral("2"));
    EXPECT_EQ(view.find(PltPage1::penLabelId)->text,
              QStringLiteral(" 2") + interfaceText(5, 5) + "->");
    EXPECT_EQ(view.lists[PltPage1::listId][1],
              (QStringList{" 2 ", "green", "RGB(0,255,0)", " 2 "}));
    EXPECT_EQ(sheet.page1.selectedColour(), 0x00FF00u);
    struct Order {
        const char* text;
        int stored;
    };
    // The cases build on each other. "4" is above the three pens, so the row keeps its original 2,
    // which is why this case comes first. Only the upper end is limited: -2 is stored, and "x"
    // reads as 0.
    for (const Order o :
         {Order{"4", 2}, Order{"3", 3}, Order{"0", 0}, Order{"-2", -2}, Order{"x", 0}}) {
        SCOPED_TRACE(o.text);
        sheet.page1.editOrder(QString::fromLatin1(o.text));
        EXPECT_EQ(sheet.page1.pens()[1].order, o.stored);
    }
    sheet.page1.editName(QStringLiteral("铝板铝板铝板"));
    EXPECT_EQ(sheet.page1.view().find(PltPage1::nameEditId)->text, QStringLiteral("铝板铝板铝"));
    // The size counts code page bytes: five characters of two bytes each.
    EXPECT_EQ(sheet.page1.pens()[1].name.size(), 10u);
    sheet.page1.chooseColour(0x123456);
    // The page's edits are read through its own pens() until here; leave() is what hands them to
    // the caller's list.
    sheet.page1.leave(pens);
    EXPECT_EQ(pens[1].colour, 0x123456u);
}

TEST_F(PenFixture, WorkMethodChecksFollowTheModeAndEditsAreLimited) {
    // Mode 12 shows both checks set. Clearing outline gives 9, clearing sweep as well gives 0, so
    // each setter works out the mode from both checks together.
    working[1].workMode = 12;
    PltPage2 page(working, PenSheetUse::WholeSettings);
    page.create(pens);
    page.show();
    SheetPageView view = page.view();
    EXPECT_TRUE(*view.find(PltPage2::outlineCheckId)->checked);
    EXPECT_TRUE(*view.find(PltPage2::sweepCheckId)->checked);
    EXPECT_FALSE(*view.find(PltPage2::noOutputCheckId)->checked);
    page.setOutline(false);
    EXPECT_EQ(working[1].workMode, 9);
    page.setSweep(false);
    EXPECT_EQ(working[1].workMode, 0);
    // Reaching mode 0 through the two checks doesn't set the no-output check at once. It follows
    // only when show() reads the record again.
    EXPECT_FALSE(*page.view().find(PltPage2::noOutputCheckId)->checked);
    page.show();
    view = page.view();
    EXPECT_TRUE(*view.find(PltPage2::noOutputCheckId)->checked);
    EXPECT_FALSE(view.find(PltPage2::precisionEditId)->enabled);
    page.setNoOutput(false);
    EXPECT_EQ(working[1].workMode, 0); // neither outline nor sweep: unchanged

    // editText() stores even though the view has just reported this edit as disabled: enabling is
    // a matter of the view, and the handlers don't test it. Precision is held within 0 to 2000.
    page.editText(PltPage2::precisionEditId, QStringLiteral("2500"));
    EXPECT_EQ(working[1].scanPrecision, 2000);
    page.editText(PltPage2::precisionEditId, QStringLiteral("-5"));
    EXPECT_EQ(working[1].scanPrecision, 0);
    page.editText(PltPage2::outlineSpeedEditId, QStringLiteral("-1.5"));
    EXPECT_EQ(working[1].outlineSpeed, 0.0f);
    // 1e40 fits a double but not the float field, so it's stored as the largest float instead of
    // infinity.
    page.editText(PltPage2::sweepSpeedEditId, QStringLiteral("1e40"));
    EXPECT_EQ(working[1].sweepSpeed, std::numeric_limits<float>::max());
    page.editText(PltPage2::halftoneSizeEditId, QStringLiteral("60"));
    EXPECT_EQ(working[1].halftoneSize, 50.0);
    page.editText(PltPage2::dotTimeEditId, QStringLiteral("-2.5"));
    EXPECT_EQ(working[1].dotTime, -2.5f); // stored as typed
    // The typed text stays what the edit shows.
    EXPECT_EQ(page.view().find(PltPage2::halftoneSizeEditId)->text, QStringLiteral("60"));

    // Records of imported plot layers keep their halftone fields: the controls stay off.
    working[1].workMode = 9;
    working[1].halftone = 1;
    // The use is fixed when the page is built, so each pass needs a new page over the same record.
    for (const PenSheetUse use : {PenSheetUse::WholeSettings, PenSheetUse::ImportSettings}) {
        PltPage2 variant(working, use);
        variant.create(pens);
        variant.show();
        const bool whole = use == PenSheetUse::WholeSettings;
        EXPECT_EQ(variant.view().find(PltPage2::halftoneCheckId)->enabled, whole);
        EXPECT_EQ(variant.view().find(PltPage2::halftoneSizeEditId)->enabled, whole);
    }
}

TEST_F(PenFixture, DepthPageLimitsAndShowingAPenWithoutOutputStoresNothing) {
    working[1].workMode = 0;
    working[1].maxDepth = 500;
    working[1].minDepth = 100;
    working[1].sweepIncline = 2.0f;
    // The page is about to show zeros for a record that holds 500, 100 and 2.0. The copy proves
    // that filling the edits doesn't run the storing path and overwrite those values.
    const EngraveParamRecord before = working[1];
    PltPage3 page(working);
    page.create(pens);
    page.show();
    SheetPageView view = page.view();
    EXPECT_EQ(view.find(PltPage3::maxDepthEditId)->text, QStringLiteral("0.00"));
    EXPECT_EQ(view.find(PltPage3::inclineEditId)->text, QStringLiteral("0"));
    EXPECT_FALSE(view.find(PltPage3::maxDepthEditId)->enabled);
    EXPECT_TRUE(same(working[1], before));

    // The argument is a position in the list, so 1 selects the second pen and the edits below land
    // in working[2].
    page.choosePen(1); // pen 2, workMode 6
    struct Depth {
        const char* text;
        int16_t stored;
    };
    for (const Depth d : {Depth{"-3", 0}, Depth{"12.345", 1234}, Depth{"150", 10000}}) {
        SCOPED_TRACE(d.text);
        page.editText(PltPage3::maxDepthEditId, QString::fromLatin1(d.text));
        EXPECT_EQ(working[2].maxDepth, d.stored);
    }
    // Choosing the same pen again reloads the edits from the record, which shows what was stored
    // instead of what was typed: 150 became 10000 and reads 100.00, and 12.345 became 1234 and
    // reads 12.34.
    page.choosePen(1);
    EXPECT_EQ(page.view().find(PltPage3::maxDepthEditId)->text, QStringLiteral("100.00"));
    page.editText(PltPage3::maxDepthEditId, QStringLiteral("12.345"));
    page.choosePen(1);
    EXPECT_EQ(page.view().find(PltPage3::maxDepthEditId)->text, QStringLiteral("12.34"));
    // Compensation works in two steps: editText() only keeps the text, and finishCompensation()
    // limits it to -0.6 to 0.6 and stores it.
    for (const auto& [text, stored] :
         {std::pair{"0.9", 0.6f}, std::pair{"-0.9", -0.6f}, std::pair{"0.25", 0.25f}}) {
        page.editText(PltPage3::compensationEditId, QString::fromLatin1(text));
        EXPECT_EQ(working[2].compensation, 0.0f) << "stored only when the edit is left";
        page.finishCompensation();
        EXPECT_EQ(working[2].compensation, stored);
        // Back to zero, or the check before finishCompensation() would see the previous pass's
        // value.
        working[2].compensation = 0.0f;
    }
    page.editText(PltPage3::inclineEditId, QStringLiteral("7"));
    EXPECT_EQ(working[2].sweepIncline, 4.0f);
    // Default depth is stored as depth 0, replacing the 1234 left by the last depth edit.
    page.setDefaultDepth(true);
    EXPECT_EQ(working[2].maxDepth, 0);
}

TEST_F(PenFixture, ConfirmCopiesTheListedPensAndCancelPutsThemBack) {
    for (const PenSheetUse use : {PenSheetUse::WholeSettings, PenSheetUse::ImportSettings}) {
        SCOPED_TRACE(int(use));
        // Each use gets its own tables and list, so what the first pass confirms can't show up in
        // the second.
        EngraveParamTable doc = document;
        EngraveParamTable work = document;
        std::vector<PenListEntry> list = pens;
        PenSheet sheet(list, work, doc, use);
        sheet.open();
        work[5].sweepSpeed = 3.0f;
        work[5].halftoneSize = 2.0;
        work[5].number = 9;        // not a field the sheet copies
        work[7].sweepSpeed = 4.0f; // pen 7 is not in the list
        EXPECT_TRUE(sheet.confirm());
        EXPECT_EQ(doc[5].sweepSpeed, 3.0f);
        // Only WholeSettings copies the halftone fields. With ImportSettings the document keeps
        // the 0.8 it started with.
        EXPECT_EQ(doc[5].halftoneSize, use == PenSheetUse::WholeSettings ? 2.0 : 0.8);
        EXPECT_EQ(doc[5].number, 0);
        EXPECT_EQ(doc[7].sweepSpeed, 0.0f);
        // The working table still differs from the document in the number, in pen 7 and, for
        // ImportSettings, in the halftone size. The result reflects only fields the sheet copies,
        // so it's false.
        EXPECT_FALSE(sheet.confirm()); // nothing new

        sheet.open();
        work[2].outlineSpeed = 9.0f;
        list[0].name = "changed";
        sheet.cancel();
        EXPECT_EQ(work[2].outlineSpeed, 0.0f);
        // The list has no counterpart in the document table, so its old name can only come back
        // from a copy the sheet kept.
        EXPECT_EQ(list[0].name, pens[0].name);
    }
}

TEST(WholeSheetLogic, PagesLoadFromRecordZeroAndOkLimits) {
    EngraveParamRecord record;
    record.workMode = 4;
    record.sweepDirection = 2;
    record.customSpeed = 5.0f;
    record.maxDepth = 300;
    record.compensation = 0.2f;
    // The sheet holds on to this record: the checks after each confirm() read the results straight
    // from it.
    WholeSheet sheet(record, PictureFacts{1000, 500, 3937, 3937});
    sheet.open();
    SheetPageView page1 = sheet.page1View();
    EXPECT_TRUE(*page1.find(WholeSheet::reliefRadioId)->checked);
    EXPECT_EQ(*page1.find(WholeSheet::reliefComboId)->current, 2);
    EXPECT_TRUE(page1.find(WholeSheet::reliefComboId)->enabled);
    EXPECT_FALSE(page1.find(WholeSheet::intaglioComboId)->enabled);
    // Confirming without page 2 keeps what record 0 held.
    EXPECT_TRUE(sheet.confirm());
    EXPECT_EQ(record.customSpeed, 5.0f);
    EXPECT_EQ(record.maxDepth, 300);
    EXPECT_EQ(record.compensation, 0.2f);
    EXPECT_EQ(record.useCount, 1);

    struct Case {
        int id;
        const char* text;
    };
    record.workMode = 6; // leaves the radio where it was
    sheet.open();
    EXPECT_EQ(sheet.mode(), WholeSheet::Relief);
    // The limits differ from the pen pages: precision is at least 1 here where PltPage2 accepts 0,
    // and a negative dot time becomes 0 where PltPage2 stores it. A depth of 400 is held at
    // 100.00, stored as 10000.
    for (const Case c :
         {Case{WholeSheet::precisionEditId, "0"}, Case{WholeSheet::inclineEditId, "7"},
          Case{WholeSheet::compensationEditId, "-1"}, Case{WholeSheet::dotTimeEditId, "-4"},
          Case{WholeSheet::depthEditId, "400"}, Case{WholeSheet::customSpeedEditId, "-2"}})
        sheet.editText(c.id, QString::fromLatin1(c.text));
    sheet.confirm();
    // The mode is written from the radio, so the 6 put in the record above is replaced by relief's
    // 4.
    EXPECT_EQ(record.workMode, 4);
    EXPECT_EQ(record.scanPrecision, 1);
    EXPECT_EQ(record.sweepIncline, 4.0f);
    EXPECT_EQ(record.compensation, -0.6f);
    EXPECT_EQ(record.dotTime, 0.0f);
    EXPECT_EQ(record.maxDepth, 10000);
    EXPECT_EQ(record.customSpeed, 0.0f); // -2 reads as no custom speed
    sheet.editText(WholeSheet::precisionEditId, QStringLiteral("3000"));
    sheet.confirm();
    sheet.open();
    // Reopening shows the limited value from the record, not the 3000 that was typed.
    EXPECT_EQ(sheet.page1View().find(WholeSheet::precisionEditId)->text, QStringLiteral("2000"));

    // Half a hundredth is below what the record can hold, so both depths come to 0. settlePage2()
    // then moves the radio to default depth, and the 10000 stored earlier gives way to 0.
    sheet.editText(WholeSheet::topDepthEditId, QStringLiteral("0.005"));
    sheet.editText(WholeSheet::depthEditId, QStringLiteral("0.005"));
    sheet.settlePage2();
    EXPECT_TRUE(*sheet.page2View().find(WholeSheet::defaultDepthRadioId)->checked);
    sheet.confirm();
    EXPECT_EQ(record.maxDepth, 0);
    EXPECT_EQ(record.minDepth, 0);

    // The resolution is in pixels per metre: 1000 / 3937 m is 254 mm, 500 / 3937 m is 127 mm, and
    // 3937 * 0.0254 is 100 dpi.
    const SheetPageView info = sheet.page3View();
    EXPECT_EQ(info.find(WholeSheet::widthEditId)->text, "254(" + interfaceText(10, 6) + ")");
    EXPECT_EQ(info.find(WholeSheet::heightEditId)->text, "127(" + interfaceText(10, 5) + ")");
    EXPECT_EQ(info.find(WholeSheet::resolutionEditId)->text,
              "3937" + interfaceText(10, 7) + "(100dpi)");
}

struct GroupFixture : ::testing::Test {
    GroupFixture() {
        // Blocks are numbered from 1, rectangles first and then lines, so these are blocks 1 to 3
        // and the three-point line is block 4. The line counts must add up to the number of line
        // points.
        blocks.rectangles = {{0, 0, 100, 100}, {100, 0, 200, 100}, {0, 100, 100, 200}};
        blocks.linePoints = {{150, 150}, {190, 150}, {170, 190}};
        blocks.lineCounts = {3};
        // The use counts agree with the group list below, where block 1 is in group 2 and block 4
        // in group 5.
        document[2].useCount = 1;
        document[2].scanPrecision = 300;
        document[2].customSpeed = 6.0f;
        document[5].useCount = 1;
        document[5].scanPrecision = 500;
        document[5].workMode = 4;
        document[5].sweepDirection = 3;
        working = document;
    }
    GroupSheet sheet(std::vector<int32_t> filter = {}) {
        return GroupSheet(working, document, groups, blocks, PictureFacts{200, 200, 1000, 1000},
                          std::move(filter));
    }
    SheetBlocks blocks;
    EngraveParamTable document;
    EngraveParamTable working;
    GroupSheet::GroupList groups{{1, 2}, {4, 5}};
};

TEST_F(GroupFixture, AssigningBlocksCountsTheirGroupsAndOkCommitsThem) {
    GroupSheet s = sheet();
    s.createPage1();
    s.showPage1();
    s.chooseBlock(3);
    EXPECT_EQ(s.page1View().find(GroupSheet::leftTopEditId)->text, QStringLiteral("0,100"));
    // The group goes to the block chosen last, so chooseBlock() has to come first.
    s.chooseGroup(2);
    s.chooseBlock(1);
    s.chooseGroup(5); // group 2 keeps block 3 only
    // Use counts are brought up to date on leaving page 1, and page 2 builds its offer from them.
    // Group 5 now has blocks 4 and 1.
    s.leavePage1();
    EXPECT_EQ(working[2].useCount, 1);
    EXPECT_EQ(working[5].useCount, 2);
    s.showPage2();
    EXPECT_EQ(s.offeredGroups(), (std::vector<int>{2, 5}));
    // This is a position counted from 1 among the offered groups, not a group number: 2 means
    // group 5 here, and 1 on page 3 means group 2.
    s.choosePage2Group(2);
    SheetPageView p2 = s.page2View();
    EXPECT_EQ(p2.find(GroupSheet::precisionEditId)->text, QStringLiteral("500"));
    EXPECT_TRUE(*p2.find(GroupSheet::reliefRadioId)->checked);
    EXPECT_EQ(*p2.find(GroupSheet::reliefComboId)->current, 3);
    for (const auto& [text, stored] : {std::pair{"5000", 2000}, std::pair{"0", 1}}) {
        s.editPage2Precision(QString::fromLatin1(text));
        EXPECT_EQ(working[5].scanPrecision, stored);
    }
    s.showPage3();
    s.choosePage3Group(1);
    EXPECT_TRUE(*s.page3View().find(GroupSheet::customSpeedRadioId)->checked);
    s.setCustomSpeed(false);
    EXPECT_EQ(working[2].customSpeed, 0.0f);
    s.editPage3Text(GroupSheet::inclineEditId, QStringLiteral("7"));
    EXPECT_EQ(working[2].sweepIncline, 4.0f);
    EXPECT_TRUE(s.confirm());
    // Pairs are block and group. An assigned block loses its old pair and gets a new one at the
    // end, so {1, 2} is gone and {1, 5} comes last.
    EXPECT_EQ(groups, (GroupSheet::GroupList{{4, 5}, {3, 2}, {1, 5}}));
    EXPECT_TRUE(same(document[5], working[5]));
    EXPECT_EQ(document[2].customSpeed, 0.0f);
}

TEST_F(GroupFixture, AGroupLeftEmptyKeepsItsValuesAndCancelRestores) {
    GroupSheet s = sheet();
    s.createPage1();
    s.showPage1();
    s.chooseBlock(1);
    s.chooseGroup(3);
    s.leavePage1();
    working[3].scanPrecision = 77;
    // Group 2 lost its only block to group 3. Its count of 0 is committed but this 88 isn't, so
    // the document keeps 300.
    working[2].scanPrecision = 88;
    s.confirm();
    EXPECT_EQ(document[2].useCount, 0);
    EXPECT_EQ(document[2].scanPrecision, 300);
    EXPECT_EQ(document[3].scanPrecision, 77);

    GroupSheet again = sheet();
    again.createPage1();
    again.showPage1();
    again.chooseBlock(2);
    again.chooseGroup(4);
    again.leavePage1();
    working[4].scanPrecision = 99;
    again.cancel();
    // The whole record is compared, so the use count that leavePage1() gave group 4 must be undone
    // along with the precision.
    EXPECT_TRUE(same(working[4], document[4]));
    EXPECT_EQ(again.workingList(), groups);
}

TEST_F(GroupFixture, TheFilterNarrowsBlocksAndGroupsAndGroupNumbersStopAtTheTable) {
    GroupSheet s = sheet({4});
    s.createPage1();
    EXPECT_EQ(*s.page1View().find(GroupSheet::blockComboId)->items, (QStringList{"0", "4"}));
    EXPECT_EQ(s.thumbnailOutlines().size(), 1u);
    s.leavePage1();
    s.showPage2();
    // Group 2 is in use by block 1, but the filter hides that block and so its group as well.
    EXPECT_EQ(s.offeredGroups(), (std::vector<int>{5}));

    groups = {{1, 300}};
    GroupSheet many = sheet();
    many.createPage1();
    EXPECT_EQ(many.page1View().find(GroupSheet::groupComboId)->items->size(), 256);
    many.leavePage1(); // a group past the table counts nowhere
    // The last entry must not pick up the count of group 300, as it would if the number were cut
    // to the table's end.
    EXPECT_EQ(working[255].useCount, 0);
}

TEST(GroupSheetThumbnail, KeepsTheSidesAndAtLeastSeventyPixels) {
    EngraveParamTable table;
    GroupSheet::GroupList groups;
    struct Case {
        int width, height, tw, th;
    };
    // The longer side becomes 140 and the other is scaled, but never below 70. 1000 by 3000 would
    // give 46 and 5000 by 1000 would give 28, so both are raised to 70 and lose their proportions.
    for (const Case c : {Case{2000, 1000, 140, 70}, Case{1000, 3000, 70, 140},
                         Case{300, 300, 140, 140}, Case{5000, 1000, 140, 70}}) {
        GroupSheet s(table, table, groups, {}, PictureFacts{c.width, c.height, 1000, 1000}, {});
        EXPECT_EQ(s.thumbnailSize(), (std::array<int, 2>{c.tw, c.th}))
            << c.width << "x" << c.height;
    }
}

} // namespace
} // namespace brenvox
