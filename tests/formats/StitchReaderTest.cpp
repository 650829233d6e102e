// The DST and DSB readers on small byte fixtures and on the third-party stitch files.
#include "formats/StitchReader.h"
#include "model/RingOps.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace brenvox {
namespace {

using test::Corners;
using test::describe;
using test::LayerSpec;

using Bytes = std::vector<uint8_t>;

// A 512-byte header starting with the text both formats carry, the colour count at 34 to 36.
Bytes stitchHeader(const std::string& colourCount = "  0") {
    // The count has to be three characters long. The LA field fills bytes 0 to 19, the ST field 20
    // to 30 and "CO:" 31 to 33, so the count starts at 34; a shorter or longer first field would
    // shift it.
    std::string text = "LA:fixture         \rST:     10\rCO:" + colourCount + "\r";
    // Pads with spaces up to byte 512, where the records start, so a test can append them
    // directly.
    text.resize(512, ' ');
    return Bytes(text.begin(), text.end());
}

// DST record bits for a move in file units (-121 to 121 on each axis), as balanced ternary.
enum DstFlag : uint8_t { Stitch = 0x00, Jump = 0x80, ColourChange = 0xC0 };

// Takes one balanced ternary digit per axis and weight, lowest weight first, and sets the matching
// plus or minus bit. For dx = 5 the digits are -1, -1, +1, that is 9 - 3 - 1, which gives 0x06 in
// the first byte and 0x02 in the second. Beyond 121 a remainder is left after the fifth digit and
// is silently lost.
void appendDst(Bytes& file, int dx, int dy, DstFlag flag = Stitch) {
    // One weight's place in the record: the byte it lives in and its four bits, one for either
    // sign on either axis. The weights alternate between the first two bytes, and 81 sits alone in
    // the third.
    struct Digit {
        int byte;
        uint8_t plusX, minusX, plusY, minusY;
    };
    // Weights 1, 3, 9, 27, 81.
    const Digit digits[5] = {{0, 0x01, 0x02, 0x80, 0x40},
                             {1, 0x01, 0x02, 0x80, 0x40},
                             {0, 0x04, 0x08, 0x20, 0x10},
                             {1, 0x04, 0x08, 0x20, 0x10},
                             {2, 0x04, 0x08, 0x20, 0x10}};
    // The third byte holds the two low bits, the jump or colour flag and the digits of weight 81
    // side by side, so the digits are or-ed in.
    uint8_t bytes[3] = {0, 0, uint8_t(0x03 | flag)};
    for (const Digit& digit : digits) {
        // The % operator keeps the sign of a negative dividend, so the remainder is brought into 0
        // to 2 first: -1 gives 2, which stands for the digit -1.
        const int rx = ((dx % 3) + 3) % 3;
        const int ry = ((dy % 3) + 3) % 3;
        if (rx == 1)
            bytes[digit.byte] |= digit.plusX;
        if (rx == 2)
            bytes[digit.byte] |= digit.minusX;
        if (ry == 1)
            bytes[digit.byte] |= digit.plusY;
        if (ry == 2)
            bytes[digit.byte] |= digit.minusY;
        // Taking the digit off first makes the division exact. A digit of -1 therefore adds one: 5
        // becomes (5 + 1) / 3 = 2.
        dx = (dx - (rx == 2 ? -1 : rx)) / 3;
        dy = (dy - (ry == 2 ? -1 : ry)) / 3;
    }
    file.insert(file.end(), bytes, bytes + 3);
}

// 0xF3 sets the plus and the minus bit for y 81 together. appendDst sets at most one of them, so
// no move it encodes can be mistaken for this record.
void appendDstEnd(Bytes& file) {
    file.insert(file.end(), {0x00, 0x00, 0xF3});
}

enum DsbCommand : uint8_t { DsbStitch = 0x0, DsbJump = 0x1, DsbNothing = 0x8, DsbColour = 0x9 };

// Signs go into the first byte and magnitudes into the next two, y before x. The move (-3, 4) as a
// stitch becomes 0xA0, 0x04, 0x03. A magnitude has to fit one byte, so up to 255.
void appendDsb(Bytes& file, DsbCommand command, int dx, int dy) {
    const uint8_t b0 = uint8_t(0x80 | (dy < 0 ? 0x40 : 0) | (dx < 0 ? 0x20 : 0) | command);
    file.insert(file.end(), {b0, uint8_t(std::abs(dy)), uint8_t(std::abs(dx))});
}

// Every result the readers hand on: soundly linked, boxes tight around the points, pens
// ascending, no empty layer.
void expectSoundDrawing(const LayerRing& layers) {
    // The loops below walk the rings, so broken links must stop the check first. An ASSERT leaves
    // only this helper; the calling test carries on.
    ASSERT_TRUE(checkLinks(layers.head()));
    EXPECT_TRUE(test::boxesEnclosePoints(layers.head()));
    // Starting from 0 also demands that the first pen is at least 1.
    int previousPen = 0;
    for (const PenLayer& layer : layers.nodes()) {
        EXPECT_GT(layer.pen, previousPen);
        EXPECT_LE(layer.pen, StitchReader::maxPen);
        previousPen = layer.pen;
        ASSERT_NE(layer.paths, nullptr);
        for (const Path& path : ringOf(layer.paths)) {
            ASSERT_NE(path.points, nullptr);
            // The box is rebuilt from the first start and the end of each stretch. That covers a
            // path whose stretches join up, where a later start repeats the end before it.
            double minX = path.points->start.x, maxX = minX;
            double minY = path.points->start.y, maxY = minY;
            for (const PathPoint& point : ringOf(path.points)) {
                minX = std::min(minX, point.end.x);
                maxX = std::max(maxX, point.end.x);
                minY = std::min(minY, point.end.y);
                maxY = std::max(maxY, point.end.y);
            }
            // Compared without tolerance, so a box that is merely large enough fails here although
            // boxesEnclosePoints accepts it.
            EXPECT_EQ(path.boxMin.x, minX);
            EXPECT_EQ(path.boxMin.y, minY);
            EXPECT_EQ(path.boxMax.x, maxX);
            EXPECT_EQ(path.boxMax.y, maxY);
        }
    }
}

// Lists the pens in ring order, so one comparison checks both which layers exist and their
// sequence.
std::vector<uint16_t> pensOf(const LayerRing& layers) {
    std::vector<uint16_t> pens;
    for (const PenLayer& layer : layers.nodes())
        pens.push_back(layer.pen);
    return pens;
}

// Reads from memory with a default StitchReader and returns the result as plain specs, which
// outlive the local ring. Nothing is normalised, so expected corners are in the reader's raw
// coordinates: four per DST file unit, y not turned over.
std::vector<LayerSpec> readDstFixture(const Bytes& file) {
    LayerRing layers;
    EXPECT_TRUE(StitchReader().readDst(file, layers));
    expectSoundDrawing(layers);
    return describe(layers.head());
}

// The DSB counterpart of readDstFixture. Expected corners are one unit per file unit here, not
// four.
std::vector<LayerSpec> readDsbFixture(const Bytes& file) {
    LayerRing layers;
    EXPECT_TRUE(StitchReader().readDsb(file, layers));
    expectSoundDrawing(layers);
    return describe(layers.head());
}

// Compares layer by layer, so a failure names the layer and the differing part. The size check
// returns early on a mismatch, which keeps the loop from indexing past the end of actual.
void expectLayers(const std::vector<LayerSpec>& actual, const std::vector<LayerSpec>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        EXPECT_EQ(actual[i].pen, expected[i].pen);
        EXPECT_EQ(actual[i].paths, expected[i].paths);
    }
}

// --- DST -------------------------------------------------------------------------------------

TEST(DstReader, RecordBitsMoveByTheirWeightTimesFour) {
    struct Case {
        const char* name;
        uint8_t b0, b1, b2;
        double x, y;
    };
    // A move is the sum of its set bits times 4, so 0x04 in the third byte gives 81 * 4 = 324.
    // With all y minus bits set the sum is -121, the largest move downwards, which gives -484.
    const Case cases[] = {
        {"b0 0x01 is x+1", 0x01, 0x00, 0x03, 4, 0},
        {"b0 0x02 is x-1", 0x02, 0x00, 0x03, -4, 0},
        {"b0 0x04 and 0x08 cancel", 0x0C, 0x00, 0x03, 0, 0},
        {"b0 0x20 is y+9", 0x20, 0x00, 0x03, 0, 36},
        {"b0 0x40 is y-1, 0x80 y+1", 0x80, 0x00, 0x03, 0, 4},
        {"b1 0x01 is x+3", 0x00, 0x01, 0x03, 12, 0},
        {"b1 0x08 is x-27", 0x00, 0x08, 0x03, -108, 0},
        {"b1 0x40 is y-3", 0x00, 0x40, 0x03, 0, -12},
        {"b2 0x04 is x+81", 0x00, 0x00, 0x07, 324, 0},
        {"b2 0x10 is y-81", 0x00, 0x00, 0x13, 0, -324},
        {"all y minus bits", 0x50, 0x50, 0x13, 0, -(1 + 9 + 3 + 27 + 81) * 4},
        {"b2 low bits carry no move", 0x01, 0x00, 0x00, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = stitchHeader();
        // The first record only sets the starting position; without it the record under test would
        // have nothing to draw from.
        appendDst(file, 0, 0);
        file.insert(file.end(), {c.b0, c.b1, c.b2});
        appendDstEnd(file);
        expectLayers(readDstFixture(file), {{1, {{{0, 0}, {c.x, c.y}}}}});
    }
}

// A new block does not draw from the colour change's position. The change leaves the needle at
// (40, 40), the next stitch only moves to (60, 40), and pen 2's path starts there.
TEST(DstReader, ColourBlocksBecomePensInOrder) {
    Bytes file = stitchHeader();
    appendDst(file, 0, 0);
    appendDst(file, 10, 0);
    appendDst(file, 0, 10, ColourChange); // the colour change's position is the block's last corner
    appendDst(file, 5, 0);
    appendDst(file, 0, -5);
    appendDstEnd(file);
    expectLayers(readDstFixture(file),
                 {{1, {{{0, 0}, {40, 0}, {40, 40}}}}, {2, {{{60, 40}, {60, 20}}}}});
}

// The two jumps move x from 40 to 440 and then 840. The first stitch after them only sets the new
// start at 860, and the second draws to 880.
TEST(DstReader, JumpSplitsThePathWithoutTheStretchToItsTarget) {
    Bytes file = stitchHeader();
    appendDst(file, 0, 0);
    appendDst(file, 10, 0);
    appendDst(file, 100, 0, Jump);
    appendDst(file, 100, 0, Jump); // a trim is often several jumps in a row
    appendDst(file, 5, 0);
    appendDst(file, 5, 0);
    appendDstEnd(file);
    LayerRing layers;
    ASSERT_TRUE(StitchReader().readDst(file, layers));
    expectSoundDrawing(layers);
    // The first path ends before the jump and its box does not reach the jump targets.
    expectLayers(describe(layers.head()), {{1, {{{0, 0}, {40, 0}}, {{860, 0}, {880, 0}}}}});
    // The description holds corners only, so the box needs its own check.
    EXPECT_EQ(layers.head()->paths->boxMax.x, 40);
}

TEST(DstReader, OddStartsAndEndsGiveNoEmptyPathOrLayer) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::pair<int, int>, DstFlag>> records;
        std::vector<LayerSpec> expected;
    };
    // Skipped records still move the position. In the case with a block of jumps, x goes from 4
    // over 84 to 164 although pen 2 draws nothing, and pen 3 starts at (164, 4). In the lone
    // stitch case two records on the same spot before a jump give no path, whereas the same pair
    // at the end of a design is kept as a dot.
    const Case cases[] = {
        {"jump as the very first record",
         {{{20, 0}, Jump}, {{1, 0}, Stitch}, {{1, 0}, Stitch}},
         {{1, {{{84, 0}, {88, 0}}}}}},
        // Pens are positions in the thread list: a colour block without stitches gives no
        // layer but still takes its pen, so the colours after it keep theirs.
        {"colour change before any stitch leaves pen 1 out",
         {{{0, 0}, ColourChange}, {{1, 0}, Stitch}, {{1, 0}, Stitch}},
         {{2, {{{4, 0}, {8, 0}}}}}},
        {"two colour changes in a row skip a pen",
         {{{0, 0}, Stitch},
          {{1, 0}, ColourChange},
          {{0, 0}, ColourChange},
          {{0, 1}, Stitch},
          {{0, 1}, Stitch}},
         {{1, {{{0, 0}, {4, 0}}}}, {3, {{{4, 4}, {4, 8}}}}}},
        {"a block of jumps only takes its pen",
         {{{0, 0}, Stitch},
          {{1, 0}, ColourChange},
          {{20, 0}, Jump},
          {{20, 0}, Jump},
          {{0, 0}, ColourChange},
          {{0, 1}, Stitch},
          {{0, 1}, Stitch}},
         {{1, {{{0, 0}, {4, 0}}}}, {3, {{{164, 4}, {164, 8}}}}}},
        {"a lone stitch before a jump is dropped",
         {{{0, 0}, Stitch}, {{0, 0}, Stitch}, {{50, 0}, Jump}, {{1, 0}, Stitch}, {{1, 0}, Stitch}},
         {{1, {{{204, 0}, {208, 0}}}}}},
        {"a jump as the last record leaves no empty path",
         {{{0, 0}, Stitch}, {{3, 3}, Stitch}, {{50, 0}, Jump}},
         {{1, {{{0, 0}, {12, 12}}}}}},
        {"a stitch back to the start closes the path",
         {{{0, 0}, Stitch}, {{5, 0}, Stitch}, {{0, 5}, Stitch}, {{-5, -5}, Stitch}},
         {{1, {{{0, 0}, {20, 0}, {20, 20}, {0, 0}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = stitchHeader();
        for (const auto& [move, flag] : c.records)
            appendDst(file, move.first, move.second, flag);
        appendDstEnd(file);
        expectLayers(readDstFixture(file), c.expected);
    }
}

// A dot counts as closed too, since it ends where it starts. The triangle is closed by the colour
// change record itself, whose position belongs to the finished block.
TEST(DstReader, FlagsOfFinishedPaths) {
    Bytes file = stitchHeader();
    appendDst(file, 0, 0);
    appendDst(file, 5, 0);
    appendDst(file, 0, 5);
    appendDst(file, -5, -5, ColourChange); // back at the start: closed
    appendDst(file, 0, 0);
    appendDst(file, 0, 0); // one stretch that starts where it ends: a dot
    appendDstEnd(file);
    LayerRing layers;
    ASSERT_TRUE(StitchReader().readDst(file, layers));
    // Has to be an ASSERT: the second layer is reached through next below, and without it the test
    // would look at the wrong one.
    ASSERT_EQ(pensOf(layers), (std::vector<uint16_t>{1, 2}));
    const Path& triangle = *layers.head()->paths;
    EXPECT_EQ(triangle.closed, 1);
    EXPECT_EQ(triangle.dot, 0);
    const Path& dot = *layers.head()->next->paths;
    EXPECT_EQ(dot.closed, 1);
    EXPECT_EQ(dot.dot, 1);
}

// The same two records are read with an end record and trailing data, with a bare end of file, and
// with two bytes of an unfinished record. All three must give one stretch from (0, 0) to (4, 0).
TEST(DstReader, EndRecordOrEndOfFileEndsTheDesign) {
    Bytes base = stitchHeader();
    appendDst(base, 0, 0);
    appendDst(base, 1, 0);
    const std::vector<LayerSpec> expected = {{1, {{{0, 0}, {4, 0}}}}};

    Bytes withEnd = base;
    appendDstEnd(withEnd);
    appendDst(withEnd, 50, 50); // after the end record: not read
    withEnd.push_back(0x1A);
    expectLayers(readDstFixture(withEnd), expected);

    Bytes withoutEnd = base;
    expectLayers(readDstFixture(withoutEnd), expected);

    Bytes partialRecord = base;
    partialRecord.insert(partialRecord.end(), {0x01, 0x01});
    expectLayers(readDstFixture(partialRecord), expected);
}

// One match is enough: 'X','A' and 'L','X' are both read, and only 'X','X' is refused. The ring
// still holds the previous drawing when that last call is made, so the final check also shows that
// a failed read empties it.
TEST(DstReader, RecognisedByEitherOfTheFirstTwoBytes) {
    Bytes file = stitchHeader();
    appendDst(file, 0, 0);
    appendDst(file, 1, 0);
    LayerRing layers;
    file[0] = 'X';
    EXPECT_TRUE(StitchReader().readDst(file, layers)); // second byte 'A'
    file[0] = 'L';
    file[1] = 'X';
    EXPECT_TRUE(StitchReader().readDst(file, layers));
    file[0] = 'X';
    EXPECT_FALSE(StitchReader().readDst(file, layers));
    EXPECT_TRUE(layers.empty());
}

// A drawing needs at least one stretch between two positions. Jumps and colour changes give none,
// and a single stitch only sets the start, so these files fail just like truncated ones.
TEST(DstReader, FilesWithoutAStitchFail) {
    Bytes headerOnly = stitchHeader();
    Bytes onlyJumps = stitchHeader();
    appendDst(onlyJumps, 10, 0, Jump);
    appendDst(onlyJumps, 10, 0, Jump);
    appendDst(onlyJumps, 0, 0, ColourChange);
    appendDstEnd(onlyJumps);
    Bytes oneStitch = stitchHeader();
    appendDst(oneStitch, 3, 3);
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty file", {}},
        {"one byte L", {'L'}},
        {"short header", Bytes(headerOnly.begin(), headerOnly.begin() + 100)},
        {"header without records", headerOnly},
        {"a header and 2 bytes",
         [&] {
             Bytes b = headerOnly;
             b.insert(b.end(), {0x01, 0x00});
             return b;
         }()},
        {"only jumps and a colour change", onlyJumps},
        {"a single position", oneStitch},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        LayerRing layers;
        EXPECT_FALSE(StitchReader().readDst(bytes, layers));
        EXPECT_TRUE(layers.empty());
    }
}

TEST(DstReader, TextStartingLikeAHeaderGivesASoundResult) {
    std::string text = "LA: this is a note, not a design.\r\n";
    // Runs well past byte 512 so that ordinary text gets decoded as records. Whether that yields a
    // drawing is left open; the test only demands a sound one or an empty ring.
    while (text.size() < 2000)
        text += "Lorem ipsum dolor sit amet, consectetur adipiscing elit.\r\n";
    const Bytes file(text.begin(), text.end());
    LayerRing layers;
    if (StitchReader().readDst(file, layers))
        expectSoundDrawing(layers);
    else
        EXPECT_TRUE(layers.empty());
}

// Each block has its own two positions and so gives one path. Blocks 1 to maxPen - 1 get a pen to
// themselves, while blocks maxPen to maxPen + 4 share the last pen, which makes the five paths
// expected at the end. The colour change that closes the final block has no stitches after it and
// adds nothing.
TEST(DstReader, BlocksBeyondTheLastPenJoinIt) {
    Bytes file = stitchHeader();
    const int blocks = StitchReader::maxPen + 4;
    for (int i = 0; i < blocks; ++i) {
        appendDst(file, 1, 0);
        appendDst(file, 1, 0, ColourChange);
    }
    appendDstEnd(file);
    LayerRing layers;
    ASSERT_TRUE(StitchReader().readDst(file, layers));
    expectSoundDrawing(layers);
    ASSERT_EQ(ringSize(layers.head()), std::size_t(StitchReader::maxPen));
    EXPECT_EQ(ringLast(layers.head())->pen, StitchReader::maxPen);
    EXPECT_EQ(ringSize(ringLast(layers.head())->paths), 5u);
}

TEST(DstReader, MissingFileFails) {
    LayerRing layers;
    EXPECT_FALSE(StitchReader().readDst((test::homeDir() / "missing.dst").string(), layers));
    EXPECT_TRUE(layers.empty());
}

// --- DSB -------------------------------------------------------------------------------------

TEST(DsbReader, ColourChangesCycleThroughTheHeaderCount) {
    Bytes file = stitchHeader("  3");
    appendDsb(file, DsbStitch, 1, 0);
    for (int block = 0; block < 4; ++block) {
        appendDsb(file, DsbColour, 0, 1); // a colour change that moves draws its stretch
        appendDsb(file, DsbStitch, 1, 0);
    }
    expectLayers(readDsbFixture(file), {{1, {{{0, 0}, {1, 0}}, {{3, 2}, {3, 3}, {4, 3}}}},
                                        {2, {{{1, 0}, {1, 1}, {2, 1}}, {{4, 3}, {4, 4}, {5, 4}}}},
                                        {3, {{{2, 1}, {2, 2}, {3, 2}}}}});
}

// Zero, a negative number, letters and blanks must all behave alike. The colour change still
// splits the path, so three paths appear on pen 1, and the first stitch after a change only moves:
// the second path starts at (2, 2), not at (2, 0).
TEST(DsbReader, ColourCountsBelowOneKeepEveryBlockOnPenOne) {
    for (const char* count : {"  0", " -4", "abc", "   "}) {
        SCOPED_TRACE(count);
        Bytes file = stitchHeader(count);
        appendDsb(file, DsbStitch, 2, 0);
        appendDsb(file, DsbColour, 0, 0);
        appendDsb(file, DsbStitch, 0, 2);
        appendDsb(file, DsbStitch, 0, 2);
        appendDsb(file, DsbColour, 0, 0);
        appendDsb(file, DsbStitch, 2, 0);
        appendDsb(file, DsbStitch, 2, 0);
        expectLayers(readDsbFixture(file),
                     {{1, {{{0, 0}, {2, 0}}, {{2, 2}, {2, 4}}, {{4, 4}, {6, 4}}}}});
    }
}

// Here the first stitch after the change goes from 10 to 15 undrawn. That is the difference from a
// colour change that moves, which gives the new path its first stretch.
TEST(DsbReader, ColourChangeWithoutMovementStartsNoPath) {
    Bytes file = stitchHeader("  2");
    appendDsb(file, DsbStitch, 10, 0);
    appendDsb(file, DsbColour, 0, 0);
    appendDsb(file, DsbStitch, 5, 0); // only moves
    appendDsb(file, DsbStitch, 5, 0);
    expectLayers(readDsbFixture(file), {{1, {{{0, 0}, {10, 0}}}}, {2, {{{15, 0}, {20, 0}}}}});
}

// A jump and a trim both make the next stitch a mere move, so their paths start one stitch later,
// at (11, 10) and (12, 11). DsbNothing differs: it moves to (17, 12), and the stitch after it
// draws from there at once.
TEST(DsbReader, CommandsAndSigns) {
    Bytes file = stitchHeader();
    appendDsb(file, DsbStitch, -3, 4);
    appendDsb(file, DsbStitch, 3, -4);
    appendDsb(file, DsbJump, 10, 10);
    appendDsb(file, DsbStitch, 1, 0); // only moves after the jump
    appendDsb(file, DsbStitch, 1, 0);
    // The cast is well defined although no enumerator has the value 7, because the enum has a
    // fixed underlying type.
    appendDsb(file, static_cast<DsbCommand>(7), 0, 0); // trim
    appendDsb(file, DsbStitch, 0, 1);
    appendDsb(file, DsbStitch, 0, 1);
    appendDsb(file, DsbNothing, 5, 0); // moves, draws nothing
    appendDsb(file, DsbStitch, 0, -1);
    // Written as raw bytes because the bit 0x10, which marks this record, is not one that
    // appendDsb sets.
    file.insert(file.end(), {0xF0, 0x00, 0x00});
    appendDsb(file, DsbStitch, 100, 100); // after the end: not read
    expectLayers(readDsbFixture(file), {{1,
                                         {{{0, 0}, {-3, 4}, {0, 0}},
                                          {{11, 10}, {12, 10}},
                                          {{12, 11}, {12, 12}},
                                          {{17, 12}, {17, 11}}}}});
}

// The values cover three kinds of bad first byte: an unknown command in the low bits (0x82, 0x83,
// 0x86), the 0x10 bit with only some of the three bits above it (0x90, 0xB0, 0xD0), and a missing
// top bit (0x00, 0x70). The two good stitches before the bad record must be dropped as well, not
// handed on as a partial drawing.
TEST(DsbReader, InvalidRecordsFailTheWholeFile) {
    for (const uint8_t b0 : {0x83, 0x82, 0x86, 0x90, 0xB0, 0xD0, 0x00, 0x70}) {
        SCOPED_TRACE(int(b0));
        Bytes file = stitchHeader();
        appendDsb(file, DsbStitch, 1, 1);
        appendDsb(file, DsbStitch, 1, 1);
        file.insert(file.end(), {b0, 0x01, 0x01});
        appendDsb(file, DsbStitch, 1, 1);
        LayerRing layers;
        EXPECT_FALSE(StitchReader().readDsb(file, layers));
        EXPECT_TRUE(layers.empty());
    }
}

TEST(DsbReader, FilesWithoutAStitchFail) {
    Bytes header = stitchHeader();
    // The stitch between the two changes only moves, so even a file with a stitch record can hold
    // nothing to draw.
    Bytes colourOnly = stitchHeader("  5");
    appendDsb(colourOnly, DsbColour, 0, 0);
    appendDsb(colourOnly, DsbStitch, 3, 0); // only moves
    appendDsb(colourOnly, DsbColour, 0, 0);
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty file", {}},
        {"short header", Bytes(header.begin(), header.begin() + 40)},
        {"512 bytes", header},
        {"header and a partial record",
         [&] {
             Bytes b = header;
             b.insert(b.end(), {0x80, 0x01});
             return b;
         }()},
        {"end record first",
         [&] {
             // The end record comes before a good stitch, so the file holds a drawable record that
             // must not be reached.
             Bytes b = header;
             b.insert(b.end(), {0xF8, 0x00, 0x00});
             appendDsb(b, DsbStitch, 1, 1);
             return b;
         }()},
        {"colour changes without stitches", colourOnly},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        LayerRing layers;
        EXPECT_FALSE(StitchReader().readDsb(bytes, layers));
        EXPECT_TRUE(layers.empty());
    }
}

// The change advances to pen 2 before anything is drawn, so pen 1 gets no layer. The stitch to (1,
// 0) only moves, which leaves one stretch to (2, 0).
TEST(DsbReader, LeadingColourChangeLeavesNoEmptyLayer) {
    Bytes file = stitchHeader("  4");
    appendDsb(file, DsbColour, 0, 0);
    appendDsb(file, DsbStitch, 1, 0);
    appendDsb(file, DsbStitch, 1, 0);
    expectLayers(readDsbFixture(file), {{2, {{{1, 0}, {2, 0}}}}});
}

TEST(DsbReader, ReplacesTheRingItIsGiven) {
    Bytes file = stitchHeader();
    appendDsb(file, DsbStitch, 1, 0);
    // Starts with a drawing on pen 7; if the reader added to the ring, that pen would show up
    // beside pen 1.
    LayerRing layers = test::buildDrawing({{7, {{{0, 0}, {9, 9}}}}});
    ASSERT_TRUE(StitchReader().readDsb(file, layers));
    EXPECT_EQ(pensOf(layers), std::vector<uint16_t>{1});
}

// --- Normalisation ---------------------------------------------------------------------------

TEST(StitchNormalisation, PlacesTheDrawingAtTheOffsetsWithYDown) {
    Bytes file = stitchHeader();
    appendDst(file, 10, 20);
    appendDst(file, 5, 0);
    appendDst(file, 0, 10); // corners (40,80) (60,80) (60,120)
    appendDst(file, 0, 0, Jump);
    appendDst(file, 0, -5);
    appendDst(file, 0, 0); // a dot at (60,100)
    LayerRing layers;
    // The offsets are x 5 and y 7. The drawing's smallest x is 40 and its largest y 120, so x
    // becomes x - 40 + 5 and y becomes 120 - y + 7: (40, 80) goes to (5, 47) and (60, 120) to (25,
    // 7).
    const StitchReader reader(5.0, 7.0);
    ASSERT_TRUE(reader.readDst(file, layers));
    ASSERT_EQ(ringLast(layers.head()->paths)->dot, 1);
    // The returned size is the extent without the offsets: 60 - 40 wide and 120 - 80 high.
    const DrawingSize size = reader.normaliseStitches(layers.head());
    EXPECT_EQ(size.width, 20);
    EXPECT_EQ(size.height, 40);
    expectLayers(describe(layers.head()),
                 {{1, {{{5, 47}, {25, 47}, {25, 7}}, {{25, 27}, {25, 27}}}}});
    EXPECT_TRUE(test::boxesEnclosePoints(layers.head()));
    // Turning y over swaps the ends of a box: its new minimum comes from the old maximum, 120.
    EXPECT_EQ(layers.head()->paths->boxMin.y, 7);
    // The dot flag was 1 after reading and does not survive normalising, although the path still
    // starts and ends at (25, 27). Code that needs the flag has to look at it before this step.
    EXPECT_EQ(ringLast(layers.head()->paths)->dot, 0);
}

// --- Third-party files -----------------------------------------------------------------------

void expectNormalisedAtOrigin(const LayerRing& layers, const DrawingSize& size) {
    const Bounds bounds = drawingBounds(layers.head());
    EXPECT_EQ(bounds.minX, 0);
    EXPECT_EQ(bounds.minY, 0);
    EXPECT_EQ(bounds.maxX, size.width);
    EXPECT_EQ(bounds.maxY, size.height);
}

// Soundness is checked twice, since normalising rewrites points and boxes in place and could break
// what reading had set up correctly. A file that is not read ends the test at once, and the trace
// names it.
TEST(StitchCorpus, EveryDstFileGivesASoundDrawing) {
    const auto files = test::corpusFiles("dst");
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        LayerRing layers;
        const StitchReader reader;
        ASSERT_TRUE(reader.readDst(file.string(), layers));
        expectSoundDrawing(layers);
        // The arguments are evaluated before the function body runs, so the bounds measured inside
        // are those of the normalised drawing.
        expectNormalisedAtOrigin(layers, reader.normaliseStitches(layers.head()));
        expectSoundDrawing(layers);
    }
}

// The same steps for DSB, where a single invalid record fails a file, so this also shows that the
// reader knows all commands occurring in the corpus.
TEST(StitchCorpus, EveryDsbFileGivesASoundDrawing) {
    const auto files = test::corpusFiles("dsb");
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        LayerRing layers;
        const StitchReader reader;
        ASSERT_TRUE(reader.readDsb(file.string(), layers));
        expectSoundDrawing(layers);
        expectNormalisedAtOrigin(layers, reader.normaliseStitches(layers.head()));
        expectSoundDrawing(layers);
    }
}

} // namespace
} // namespace brenvox
