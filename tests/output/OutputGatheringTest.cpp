// Gathering: the dialog's list, merging by order key, and what every combination of document
// kind, output range, include-groups and list line gives.
#include "output/OutputGathering.h"

#include "OutputFixture.h"

#include "model/RingOps.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

namespace brenvox {
namespace {

using test::Corners;
using test::layerKinds;
using test::OutputFixture;

// The fifth corner repeats the first, which closes the outline.
Corners square(double x, double y, double size) {
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
}

// Builds a ring whose order is the order of the arguments, one {pen, key} pair per layer, so a
// test can tell arrival order from key order.
LayerRing keyed(std::initializer_list<std::pair<uint16_t, int32_t>> layers) {
    LayerRing ring;
    for (const auto& [pen, key] : layers) {
        auto* layer = new PenLayer;
        layer->pen = pen;
        layer->orderKey = key;
        ringAppend(ring.headRef(), layer);
    }
    return ring;
}

// Every pen is followed by a space, the last one too, so expected strings end in a space.
std::string pens(const PenLayer* layers) {
    std::string text;
    for (const PenLayer& layer : ringOf(layers))
        text += std::to_string(layer.pen) + ' ';
    return text;
}

// Starting from 1 1, pen 2 with the equal key 5 lands behind them, pen 3 with key 2 goes to the
// front and both 4s with key 9 to the end. Pen 5, again key 5, then goes behind pen 2 but ahead of
// the 4s. Inserting the empty ring changes nothing.
TEST(InsertByOrderKey, EqualKeysKeepArrivalOrderSmallerKeysGoFirst) {
    LayerRing ring;
    insertByOrderKey(ring, keyed({{1, 5}, {1, 5}}));
    insertByOrderKey(ring, keyed({{2, 5}}));
    insertByOrderKey(ring, keyed({{3, 2}}));
    insertByOrderKey(ring, keyed({{4, 9}, {4, 9}}));
    insertByOrderKey(ring, keyed({{5, 5}}));
    insertByOrderKey(ring, LayerRing());
    EXPECT_EQ(pens(ring.head()), "3 1 1 2 5 4 4 ");
    EXPECT_TRUE(checkLinks(ring.head()));
}

TEST(OutputList, VectorLinesNamePens) {
    OutputFixture fixture =
        OutputFixture::vector({{1, {square(0, 0, 10)}}, {4, {square(0, 0, 10)}}});
    fixture.penList[1].name = "\xba\xec"; // "红" in GBK
    const std::vector<OutputListEntry> list = outputList(fixture.source());
    // The count is asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, QStringLiteral("1号笔(pen)"));
    EXPECT_EQ(list[1].text, QStringLiteral("4号笔(红)"));
    EXPECT_EQ(list[1].kind, OutputListEntry::Kind::Pen);
    // The number is the pen, 4, and not the position in the list, 1.
    EXPECT_EQ(list[1].number, 4);
}

TEST(OutputList, PictureLinesStartWithAllGroups) {
    OutputFixture fixture = OutputFixture::bitmap({"######", "######"}, 1);
    // With no group in use and no pen listed there is no "all groups" line either.
    EXPECT_TRUE(outputList(fixture.source()).empty());
    // Use counts are set for 3 before 1, yet the list runs by group number. Four lines are left:
    // all groups, 1, 3 and pen 300; record 256 gives none although it is in use.
    fixture.record(3).useCount = 2;
    fixture.record(1).useCount = 1;
    fixture.record(256).useCount = 1; // beyond the groups of the list
    fixture.penList = {{0, 300, 1, "p"}};
    const std::vector<OutputListEntry> list = outputList(fixture.source());
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].text, interfaceText(14, 19));
    EXPECT_EQ(list[0].kind, OutputListEntry::Kind::AllGroups);
    EXPECT_EQ(list[1].text, QStringLiteral("1"));
    EXPECT_EQ(list[2].number, 3);
    EXPECT_EQ(list[3].text, QStringLiteral("300号笔(p)"));
}

// Runs one gathering on a fresh context. Callers may pass a temporary fixture and read the layers
// after it is gone, so the result must not point into the fixture's drawing.
GatheredOutput gather(const OutputFixture& fixture, const GatherChoices& choices) {
    const OutputSource source = fixture.source();
    OutputContext context{source};
    context.position = 1;
    return gatherOutput(context, choices);
}

// Pens 1 (sweep and outline, order 3), 2 (outline, order 1), 3 (outline, order 3),
// 4 (no output, order 0).
OutputFixture fourPens() {
    OutputFixture fixture = OutputFixture::vector({{1, {square(0, 0, 20)}},
                                                   {2, {square(30, 0, 20)}},
                                                   {3, {square(60, 0, 20)}},
                                                   {4, {square(90, 0, 20)}}});
    const int32_t orders[] = {3, 1, 3, 0};
    const uint8_t modes[] = {penOutlineAndSweep, penOutline, penOutline, penNoOutput};
    // Entry i of the pen list belongs to pen i + 1, hence the shifted record index; this holds
    // because the pens were given as 1 to 4. The orders 1 to 4 set by vector() are replaced here.
    for (int i = 0; i < 4; ++i) {
        fixture.penList[std::size_t(i)].order = orders[i];
        fixture.record(i + 1).workMode = modes[i];
    }
    return fixture;
}

// Pen 2 comes first with order 1. Pens 1 and 3 share order 3 and keep their list order, and pen 1
// gives its sweep layer (kind 2) before its outline (kind 1). Pen 4 has the lowest order but no
// output, so it adds no layer.
TEST(GatherOutput, VectorAllMergesByEngravingOrder) {
    const GatheredOutput all = gather(fourPens(), {OutputRange::All, IncludeGroups::No, 0});
    EXPECT_EQ(layerKinds(all.layers.head()), "2:1 1:2 1:1 3:1");
    EXPECT_EQ(all.previewPen, previewAllPens);
    // Both layers of pen 1 carry the pen's order as their key, not just the first.
    for (const PenLayer& layer : all.layers.nodes())
        EXPECT_EQ(layer.orderKey, layer.pen == 2 ? 1 : 3);
}

TEST(GatherOutput, VectorByGroupTakesTheSelectedPenAlone) {
    const OutputFixture fixture = fourPens();
    struct Case {
        int32_t selection;
        const char* kinds;
        int32_t previewPen;
    };
    for (const Case& c : {Case{0, "1:2 1:1", 1}, Case{2, "3:1", 3}, Case{3, "", 4},
                          Case{4, "", previewNoPen}, Case{-1, "", previewNoPen}}) {
        // Names the selection in a failure message, since all cases share the same expectations.
        SCOPED_TRACE(c.selection);
        const GatheredOutput one =
            gather(fixture, {OutputRange::ByGroup, IncludeGroups::Yes, c.selection});
        EXPECT_EQ(layerKinds(one.layers.head()), c.kinds);
        EXPECT_EQ(one.previewPen, c.previewPen);
    }
}

// A picture of two ink squares; groups 1 and 2 each hold the rectangle around one of them
// (outline mode); pens 300 (order 2) and 301 (order 1) draw outlines.
OutputFixture pictureWithGroupsAndPens() {
    // The ink fills columns 5 to 7 and 12 to 14 of strings 4 to 6, counted from 0. The rectangles,
    // x 4 to 8 and 11 to 15, surround one square each without touching the other.
    const std::string white(20, '#');
    const std::string inked = "#####...####...#####";
    OutputFixture fixture = OutputFixture::bitmap(
        {white, white, white, white, inked, inked, inked, white, white, white, white, white},
        pictureOutline);
    fixture.rectangles = {{4, 3, 8, 7}, {11, 3, 15, 7}};
    // The entry for 2 stands before the one for 1, while the cases expect "1:1 2:1", so the result
    // must not simply follow this order.
    fixture.groups = {{2, 2}, {1, 1}};
    for (const int group : {1, 2}) {
        // A use count above zero is what gives a group its line in the list. Without it the pens
        // would move up and the selections 3 and 4 would no longer mean pens 300 and 301.
        fixture.record(group).useCount = 1;
        fixture.record(group).workMode = pictureOutline;
    }
    fixture.layers = test::buildDrawing({{300, {square(0, 0, 5)}}, {301, {square(0, 0, 5)}}});
    // The orders run against the list order, so whole outputs show 301 before 300.
    fixture.penList = {{0, 300, 2, "a"}, {0, 301, 1, "b"}};
    fixture.record(300).workMode = penOutline;
    fixture.record(301).workMode = penOutline;
    return fixture;
}

// One row of the table below: the choices, the expected layers in the form layerKinds() writes,
// and the expected preview pen. The last number in the choices is a line of the list, not a group
// or pen number.
struct PictureCase {
    const char* name;
    GatherChoices choices;
    const char* kinds;
    int32_t previewPen;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class GatherPicture : public testing::TestWithParam<PictureCase> {};

// Each case gathers from a newly built fixture, so no case sees changes made by another.
TEST_P(GatherPicture, GivesTheChosenLayers) {
    const PictureCase& c = GetParam();
    const GatheredOutput gathered = gather(pictureWithGroupsAndPens(), c.choices);
    EXPECT_EQ(layerKinds(gathered.layers.head()), c.kinds);
    EXPECT_EQ(gathered.previewPen, c.previewPen);
    EXPECT_TRUE(checkLinks(gathered.layers.head()));
}

// The list: 0 "所有分组", 1 group 1, 2 group 2, 3 pen 300, 4 pen 301. Without include groups
// the groups' squares are left out of the whole picture, which then traces nothing.
INSTANTIATE_TEST_SUITE_P(
    Choices, GatherPicture,
    testing::Values(
        PictureCase{"AllWithGroups",
                    {OutputRange::All, IncludeGroups::Yes, 3},
                    "1:1 2:1 301:1 300:1",
                    previewAllPens},
        PictureCase{"AllWithoutGroups", {OutputRange::All, IncludeGroups::No, 0}, "", previewNoPen},
        PictureCase{"ByGroupAllGroups",
                    {OutputRange::ByGroup, IncludeGroups::No, 0},
                    "1:1 2:1 301:1 300:1",
                    previewAllPens},
        PictureCase{
            "ByGroupOneGroup", {OutputRange::ByGroup, IncludeGroups::No, 2}, "2:1", previewNoPen},
        PictureCase{"ByGroupOnePen", {OutputRange::ByGroup, IncludeGroups::Yes, 3}, "300:1", 300},
        PictureCase{"ByGroupNothingSelected",
                    {OutputRange::ByGroup, IncludeGroups::No, 9},
                    "",
                    previewNoPen}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

// Only the group entries are removed; rectangles and use counts stay. Nothing is cut out of the
// picture now, so it comes back as a single outline layer of pen 0 with one path per ink square,
// where the same choices with groups present give nothing.
TEST(GatherOutput, PictureWithoutGroupsGivesTheWholePicture) {
    OutputFixture fixture = pictureWithGroupsAndPens();
    fixture.groups.clear();
    const GatheredOutput gathered = gather(fixture, {OutputRange::All, IncludeGroups::No, 0});
    EXPECT_EQ(layerKinds(gathered.layers.head()), "0:1");
    EXPECT_EQ(ringSize(gathered.layers.head()->paths), 2u);
}

} // namespace
} // namespace brenvox
