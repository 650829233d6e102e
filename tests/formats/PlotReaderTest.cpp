// The plot reader on short texts: the established results, every drawing command, wrappers,
// cut-off data and binary garbage.
#include "formats/PlotReader.h"
#include "model/RingOps.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace brenvox {
namespace {

using test::Corners;
using test::describe;
using test::LayerSpec;

// Reads the text from an exact-size copy, so that the sanitizer sees any read beyond the data;
// checks the ring's soundness on success.
LayerRing readText(const std::string& text) {
    // The text comes as a std::string with its length, so NUL bytes inside a case reach the reader
    // as data, and no terminating NUL follows the last byte in the copy.
    const std::vector<char> bytes(text.begin(), text.end());
    LayerRing ring = PlotReader().readPlotData(bytes);
    // An empty ring is an accepted outcome here, because some cases expect a failed read. Each
    // caller decides whether empty was right; only a filled ring has links and boxes to check.
    if (!ring.empty()) {
        EXPECT_TRUE(checkLinks(ring.head()));
        EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
    }
    return ring;
}

// Compares layers in their order and coordinates with plain equality, without a tolerance. A case
// that lists 1.2 therefore needs the reader to give the very double that the compiler makes of the
// literal 1.2. Figures with rounding in their points are measured by PlotReaderFigure instead.
void expectLayers(const std::vector<LayerSpec>& actual, const std::vector<LayerSpec>& expected) {
    // The sizes must match before the loop indexes both lists. ASSERT leaves only this helper on a
    // mismatch; the calling test goes on with its next statement.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        EXPECT_EQ(actual[i].pen, expected[i].pen);
        EXPECT_EQ(actual[i].paths, expected[i].paths);
    }
}

// One row of the text tables: the bytes to read and the exact layers they must give, by pen, path
// and corner. A path of n stretches is listed as n + 1 corners.
struct TextCase {
    const char* name;
    std::string text;
    std::vector<LayerSpec> expected; // empty: the reader fails
    // Why the result is not the one the first reader gave, for the texts whose result changed.
    const char* change = nullptr;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages.
// Without it, the parameter would be shown as a dump of the struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

// A single position as the reader stores it: one stretch from the point to itself.
Corners dot(double x, double y) {
    // Two equal corners, because a stretch has a start and an end even when it goes nowhere. This
    // is what a pen-down without a following move leaves, as in "SP1;PU5,5;PD;PU;".
    return {{x, y}, {x, y}};
}

// One fixture serves five tables: established, scanner, moves, encoded and wrappers. A new row in
// one of them becomes a test of its own without further code.
class PlotReaderText : public testing::TestWithParam<TextCase> {};

// Reads the row's text through readText, which also checks the ring's soundness, and turns the
// ring into plain lists for an exact comparison.
TEST_P(PlotReaderText, GivesLayersAndPaths) {
    const TextCase& c = GetParam();
    const LayerRing ring = readText(c.text);
    // Checked apart from the layers, so that a failed read, or an unexpected success, is reported
    // as such before the lists are compared.
    EXPECT_EQ(ring.empty(), c.expected.empty());
    expectLayers(describe(ring.head()), c.expected);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique
// within a suite, so the name of every row must keep to that.
std::string caseName(const testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

// The texts whose results the reader has always defined. They keep them, except where a plotter
// draws something else: those rows say so.
const std::vector<TextCase> establishedTexts = {
    {"OnePathOfTwoStretches",
     "SP1;PU100,200;PD300,200,300,400;SP0;",
     {{1, {{{100, 200}, {300, 200}, {300, 400}}}}}},
    {"LayersByAscendingPen",
     "SP2;PU0,0;PD10,0;SP1;PU5,5;PD6,6;SP0;",
     {{1, {{{5, 5}, {6, 6}}}}, {2, {{{0, 0}, {10, 0}}}}}},
    {"IsolatedPositionDropped", "SP1;PU0,0;PU10,10;PD20,20;SP0;", {{1, {{{10, 10}, {20, 20}}}}}},
    {"PenUpWithoutCoordinatesKeepsThePath",
     "SP1;PU0,0;PD10,0;PU;PD10,10;SP0;",
     {{1, {{{0, 0}, {10, 0}, {10, 10}}}}}},
    {"LineTypeEndsThePath",
     "SP1;PU0,0;PD10,0;LT;PD20,0;SP0;",
     {{1, {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}}}},
     "the pen is still down after LT: the stretch after it is drawn, as a new path"},
    {"NegativeCoordinates", "SP1;PU-5,-7;PD5,7;SP0;", {{1, {{{-5, -7}, {5, 7}}}}}},
    {"AbsoluteMovesAfterPenDownDraw",
     "SP1;PA0,0;PD;PA10,10;SP0;",
     {{1, {{{0, 0}, {10, 10}}}}},
     "PA after PD draws from where the pen went down"},
    {"NoPenSelectionDrawsWithPenOne",
     "IN;PU0,0;PD10,10;PU20,20;PD30,30;",
     {{1, {{{0, 0}, {10, 10}}, {{20, 20}, {30, 30}}}}},
     "a plotter draws with pen 1 when none is selected"},
    {"ThreeDigitPen", "SP123;PU0,0;PD1,1;SP0;", {{123, {{{0, 0}, {1, 1}}}}}},
    {"FourthPenDigitSkipped", "SP1234;PU0,0;PD1,1;SP0;", {{123, {{{0, 0}, {1, 1}}}}}},
};

// The first argument becomes the prefix of the test names, for example
// Established/PlotReaderText.GivesLayersAndPaths/ThreeDigitPen, which is what a test filter has to
// match.
INSTANTIATE_TEST_SUITE_P(Established, PlotReaderText, testing::ValuesIn(establishedTexts),
                         caseName);

// How the scanner takes numbers, pens and cut-off data.
const std::vector<TextCase> scannerTexts = {
    {"ReselectedPenExtendsItsLayer",
     "SP1;PU0,0;PD1,0;SP2;PU5,5;PD6,6;SP1;PU9,9;PD8,8;SP0;",
     {{1, {{{0, 0}, {1, 0}}, {{9, 9}, {8, 8}}}}, {2, {{{5, 5}, {6, 6}}}}}},
    {"MinusStartsTheNextNumber", "SP1;PU0,0;PD-3-4;SP0;", {{1, {{{0, 0}, {-3, -4}}}}}},
    {"BlanksSeparateNumbers", "SP1;PU 0 0;PD 5 7 , 9 9;", {{1, {{{0, 0}, {5, 7}, {9, 9}}}}}},
    {"PlusSignAndLeadingPoint", "SP1;PU+1,.5;PD-.5,+2;", {{1, {{{1, 0.5}, {-0.5, 2}}}}}},
    {"DrawingBeforeTheFirstPenUsesPenOne",
     "IN;PU0,0;PD5,5;SP2;PU1,1;PD2,2;SP0;",
     {{1, {{{0, 0}, {5, 5}}}}, {2, {{{1, 1}, {2, 2}}}}}},
    {"PenZeroFirstDrawsWithPenOne", "IN;SP0;PU0,0;PD10,10;", {{1, {{{0, 0}, {10, 10}}}}}},
    {"PenZeroAfterADrawingEndsTheScan",
     "SP1;PU0,0;PD10,0;SP0;PU5,5;PD6,6;SP2;PU1,1;PD2,2;",
     {{1, {{{0, 0}, {10, 0}}}}}},
    {"CommandRightAfterOneDigitPen", "SP1PU3,4PD5,6;SP0;", {{1, {{{3, 4}, {5, 6}}}}}},
    {"CommandRightAfterThreeDigitPen", "SP999PU3,4PD5,6;SP0;", {{999, {{{3, 4}, {5, 6}}}}}},
    {"PenNumberAfterBlank", "SP 7;PU0,0;PD1,1;SP0;", {{7, {{{0, 0}, {1, 1}}}}}},
    {"NegativePenSelectsNothing", "IN;SP-5;PU0,0;PD1,1;SP0;", {{1, {{{0, 0}, {1, 1}}}}}},
    {"SecondDecimalPointEndsTheValue", "SP1;PU1.2.3,5;PD7,8;SP0;", {{1, {{{1.2, 5}, {7, 8}}}}}},
    {"TwentyNinesReadAsDouble",
     "SP1;PU0,0;PD99999999999999999999,1;SP0;",
     {{1, {{{0, 0}, {1e20, 1}}}}}},
    {"LongIntegerRoundsAsADouble",
     "SP1;PU0,0;PD12345678901234567,-999999999999999;SP0;",
     {{1, {{{0, 0}, {12345678901234568.0, -999999999999999.0}}}}}},
    // A last x without its y moves nowhere; the pen went down, which leaves a dot.
    {"LoneLastCoordinateIgnored", "SP1;PU0,0;PD10,10,20;SP0;", {{1, {{{0, 0}, {10, 10}}}}}},
    {"NumberAtTheVeryEndIsRead", "SP1;PU0,0;PD12345,6789", {{1, {{{0, 0}, {12345, 6789}}}}}},
    {"CutPairAtTheEndLeavesTheDot", "SP1;PU5,5;PD7", {{1, {dot(5, 5)}}}},
    {"PenDownWithoutMovingIsADot", "SP1;PU5,5;PD;PU;", {{1, {dot(5, 5)}}}},
    {"PenUpMovesAloneDrawNothing", "SP1;PU5,5;PU7,7;SP12", {}},
    // Bytes that do not start as plot text count only from a pen selection on.
    {"GarbageBeforeThePenSelection", "\x01\x02PD5,5;SP1;PU0,0;PD1,1;", {{1, {{{0, 0}, {1, 1}}}}}},
    {"UnknownCommandNumbersAreNoCoordinates", "SP1;PU0,0;PD1,1;XY5,5;", {{1, {{{0, 0}, {1, 1}}}}}},
    {"LowerCaseLettersEndTheParameters", "SP1;PU0,0;PD1e999,5;", {{1, {dot(0, 0)}}}},
};

// Some rows fix a rule only together. "SP0" before anything is drawn leaves pen one in use, but
// after a drawing it ends the scan, so a later "SP2" adds no layer. 12345678901234567 lies above
// 2^53, where doubles are two apart, and so becomes 12345678901234568.
INSTANTIATE_TEST_SUITE_P(Scanner, PlotReaderText, testing::ValuesIn(scannerTexts), caseName);

// Moves, scaling, windows and rotation, all with exact corners.
const std::vector<TextCase> moveTexts = {
    {"RelativeMoves", "IN;SP1;PR;PU10,10;PD10,0,0,10;", {{1, {{{10, 10}, {20, 10}, {20, 20}}}}}},
    {"ModeChangesBetweenCoordinates",
     "IN;SP1;PA10,10;PR;PD5,0;PA;PD0,0;",
     {{1, {{{10, 10}, {15, 10}, {0, 0}}}}}},
    {"PlotCommandsWithThePenDown",
     "IN;SP1;PU0,0;PD;PA10,0;PA10,10;PU;PA20,20;PD;PR5,0;",
     {{1, {{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {25, 20}}}}}},
    {"ScaledToP1P2",
     "IN;IP0,0,1000,2000;SC0,10,0,10;SP1;PU0,0;PD10,10;",
     {{1, {{{0, 0}, {1000, 2000}}}}}},
    {"IsotropicScalingCentres",
     "IN;IP0,0,1000,2000;SC0,10,0,10,1;SP1;PU0,0;PD10,10;",
     {{1, {{{0, 500}, {1000, 1500}}}}}},
    {"IsotropicScalingAtTheCorner",
     "IN;IP0,0,1000,2000;SC0,10,0,10,1,0,0;SP1;PU0,0;PD10,10;",
     {{1, {{{0, 0}, {1000, 1000}}}}}},
    {"PointFactorScaling",
     "IN;IP100,200,1100,1200;SC5,2,10,3,2;SP1;PU5,10;PD15,20;",
     {{1, {{{100, 200}, {120, 230}}}}}},
    {"ScalingOff", "IN;SC0,10,0,10;SC;SP1;PU0,0;PD10,10;", {{1, {{{0, 0}, {10, 10}}}}}},
    {"NewP1P2RescalesUserUnits",
     "IN;SC0,10,0,10;IP0,0,100,100;SP1;PU0,0;PD10,10;",
     {{1, {{{0, 0}, {100, 100}}}}}},
    {"P1AloneCarriesP2Along",
     "IN;IP0,0,100,100;IP50,50;SC0,1,0,1;SP1;PU0,0;PD1,1;",
     {{1, {{{50, 50}, {150, 150}}}}}},
    {"RelativeMovesInUserUnits",
     "IN;IP0,0,1000,1000;SC0,10,0,10;SP1;PU1,1;PR;PD1,0;",
     {{1, {{{100, 100}, {200, 100}}}}}},
    {"EmptyUserRangeLeavesScalingOff",
     "IN;SC5,5,0,10;SP1;PU0,0;PD10,10;",
     {{1, {{{0, 0}, {10, 10}}}}}},
    {"WindowClipsAStretch", "IN;IW0,0,10,10;SP1;PU-10,5;PD20,5;", {{1, {{{0, 5}, {10, 5}}}}}},
    {"WindowSplitsAPath",
     "IN;IW0,0,10,10;SP1;PU0,0;PD5,5,15,5,5,8;",
     {{1, {{{0, 0}, {5, 5}, {10, 5}}, {{10, 6.5}, {5, 8}}}}}},
    {"WindowInUserUnits",
     "IN;IP0,0,100,100;SC0,10,0,10;IW0,0,5,5;SP1;PU0,0;PD10,10;",
     {{1, {{{0, 0}, {50, 50}}}}}},
    {"WindowReset", "IN;IW0,0,1,1;IW;SP1;PU0,0;PD10,10;", {{1, {{{0, 0}, {10, 10}}}}}},
    {"PageSizeClips", "IN;PS100,50;SP1;PU0,0;PD200,100;", {{1, {{{0, 0}, {100, 50}}}}}},
    {"InitialiseResetsWindowAndScaling",
     "IN;IW0,0,1,1;SC0,1,0,1;RO90;IN;SP1;PU0,0;PD10,10;",
     {{1, {{{0, 0}, {10, 10}}}}}},
    {"RotatedQuarterTurn", "IN;RO90;SP1;PU0,0;PD10,0;", {{1, {{{0, 0}, {0, 10}}}}}},
    {"RotatedHalfTurn", "IN;RO180;SP1;PU0,0;PD10,5;", {{1, {{{0, 0}, {-10, -5}}}}}},
    {"DefaultsResetScalingAndMode",
     "IN;IP0,0,100,100;SC0,1,0,1;PR;DF;SP1;PU5,5;PD6,6;",
     {{1, {{{5, 5}, {6, 6}}}}}},
    {"DefaultsKeepP1P2",
     "IN;IP0,0,100,100;DF;SC0,1,0,1;SP1;PU0,0;PD1,1;",
     {{1, {{{0, 0}, {100, 100}}}}}},
    {"EdgeRectangleKeepsThePen",
     "IN;SP1;PU0,0;EA10,20;PD5,0;",
     {{1, {{{0, 0}, {10, 0}, {10, 20}, {0, 20}, {0, 0}}, {{0, 0}, {5, 0}}}}}},
    {"RelativeRectangle",
     "IN;SP1;PU10,10;ER-5,5;",
     {{1, {{{10, 10}, {5, 10}, {5, 15}, {10, 15}, {10, 10}}}}}},
    {"FilledRectangleAsOutline",
     "IN;SP1;PU0,0;RA2,3;PU10,10;RR1,1;",
     {{1,
       {{{0, 0}, {2, 0}, {2, 3}, {0, 3}, {0, 0}},
        {{10, 10}, {11, 10}, {11, 11}, {10, 11}, {10, 10}}}}}},
    {"PolygonEdged",
     "IN;SP1;PU0,0;PM0;PD10,0,10,10;PM1;PU20,20;PD30,20,30,30;PM2;EP;",
     {{1, {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {{20, 20}, {30, 20}, {30, 30}, {20, 20}}}}}},
    {"PolygonFilledAndEdgedOnce",
     "IN;SP1;PU0,0;PM0;PD10,0,10,10;PM2;FP;EP;",
     {{1, {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}}}},
    {"PolygonNeverDrawnDrawsNothing", "IN;SP1;PU0,0;PM0;PD10,0,10,10;PM2;", {}},
    {"PolygonWithARectangle",
     "IN;SP1;PU0,0;PM0;EA1,1;PM2;EP;",
     {{1, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}}}}},
    {"CommentTextIsNoCommand", "IN;CO\"PD99,99\";SP1;PU0,0;PD1,1;", {{1, {{{0, 0}, {1, 1}}}}}},
    {"DisplayTextEndsAtTheLine",
     "IN;SP1;\r\nWD any text PD99,99\r\nPU0,0;PD1,1;",
     {{1, {{{0, 0}, {1, 1}}}}}},
};

// Isotropic scaling takes the smaller of the two factors: 10 user units on a box of 1000 by 2000
// give 100 and 200, so 100 is used, and the spare 1000 in y is split into 500 below and above.
// With "SC5,2,10,3,2", user point (15,20) lands at 100 + 10 * 2 = 120 and 200 + 10 * 3 = 230. In
// WindowSplitsAPath, the stretch from (15,5) to (5,8) comes back in at x = 10, halfway along,
// hence y = 6.5.
INSTANTIATE_TEST_SUITE_P(Moves, PlotReaderText, testing::ValuesIn(moveTexts), caseName);

// Encoded numbers as the polyline encoding writes them: the sign in the lowest bit, then base-64
// (or base-32) digits, lowest first, the last one from the terminating range.
std::string encode(long value, int base = 64) {
    // Doubling frees the lowest bit for the sign: 50 becomes 100 and -50 becomes 101. The negation
    // comes before the conversion to unsigned, so the magnitude is what gets doubled.
    unsigned long x = value >= 0 ? static_cast<unsigned long>(value) * 2
                                 : static_cast<unsigned long>(-value) * 2 + 1;
    std::string out;
    // Stops as soon as the rest fits in one digit, which must come from the terminating range.
    // Zero skips the loop and is written as a single terminating byte.
    while (x >= static_cast<unsigned long>(base)) {
        // Digit zero is character 63, "?". That is why the tables can use runs of "?" as a number
        // that goes on without ever ending.
        out.push_back(static_cast<char>(63 + x % base));
        x /= base;
    }
    // 100 in base 64 is 200 after doubling: 200 % 64 = 8 gives character 71, "G", and the
    // remaining 3 gives byte 194. In base 32 the same "G" is followed by 95 + 6 = 101, "e", so
    // that form stays within seven bits.
    out.push_back(static_cast<char>((base == 64 ? 191 : 95) + x));
    return out;
}

// x comes first and each number carries its own terminator, so the two need no separator. Both
// must use the same base, 32 only in a stream that starts with "PE7".
std::string pair(long x, long y, int base = 64) {
    return encode(x, base) + encode(y, base);
}

// After "<=" the first pair is an absolute move with the pen up; the pairs after it are relative
// and draw. So (100,50), (1000,0), (0,-2000) end at (1100,-1950). With two fractional bits the
// values are divided by four: (40,8) is the point (10,2), and adding (2,-4) as (0.5,-1) gives
// (10.5,1).
const std::vector<TextCase> encodedTexts = {
    {"EncodedRelativePolyline",
     "IN;SP1;PE<=" + pair(100, 50) + pair(1000, 0) + pair(0, -2000) + ";",
     {{1, {{{100, 50}, {1100, 50}, {1100, -1950}}}}}},
    {"EncodedSevenBit",
     "IN;SP1;PE7<=" + pair(100, 50, 32) + pair(1000, 0, 32) + ";",
     {{1, {{{100, 50}, {1100, 50}}}}}},
    {"EncodedFractionalBits",
     "IN;SP1;PE>" + encode(2) + "<=" + pair(40, 8) + pair(2, -4) + ";",
     {{1, {{{10, 2}, {10.5, 1}}}}}},
    {"EncodedAbsoluteAndPenUp",
     "IN;SP1;PU5,5;PE" + pair(5, 0) + "=" + pair(0, 0) + "<" + pair(10, 10) + pair(1, 0) + ";",
     {{1, {{{5, 5}, {10, 5}, {0, 0}}, {{10, 10}, {11, 10}}}}}},
    {"EncodedPenChange",
     "IN;SP1;PE<=" + pair(0, 0) + pair(1, 0) + ":" + encode(3) + pair(1, 0) + ";",
     {{1, {{{0, 0}, {1, 0}}}}, {3, {{{1, 0}, {2, 0}}}}}},
    {"EncodedInUserUnits",
     "IN;IP0,0,1000,1000;SC0,10,0,10;SP1;PE<=" + pair(1, 1) + pair(1, 0) + ";",
     {{1, {{{100, 100}, {200, 100}}}}}},
    {"EncodedPenStaysDownAfterwards",
     "IN;SP1;PE<=" + pair(0, 0) + pair(1, 0) + ";PA5,0;",
     {{1, {{{0, 0}, {1, 0}, {5, 0}}}}}},
    {"EncodedStreamCutByItsTerminator",
     "IN;SP1;PE<=" + pair(0, 0) + pair(1, 0) + "??;PU9,9;PD9,10;",
     {{1, {{{0, 0}, {1, 0}}, {{9, 9}, {9, 10}}}}}},
    {"EncodedStreamWithoutEnd",
     "IN;SP1;PE<=" + pair(0, 0) + pair(1, 0) + "????",
     {{1, {{{0, 0}, {1, 0}}}}}},
    {"EncodedOverlongNumber",
     "IN;SP1;PE<=" + pair(0, 0) + std::string(300, '?') + encode(1) + encode(0) + pair(1, 0) + ";",
     {{1, {{{0, 0}, {0, 0}, {1, 0}}}}}},
};

// In the overlong number, the 300 zero digits push the only digit that is not zero far beyond an
// integer's width. The expected corners show that the number counts as zero and that the stream
// stays in step, since the pair after it is still read correctly.
INSTANTIATE_TEST_SUITE_P(Encoded, PlotReaderText, testing::ValuesIn(encodedTexts), caseName);

// What plot text comes wrapped in: padding, device-control escapes, job headers, printer-language
// sections with binary data.
const std::vector<TextCase> wrapperTexts = {
    {"DeviceControlEscapes",
     "\x1b.(\x1b.I81;;17:\x1b.N;19:IN;SP1;PU0,0;PD10,10;\x1b.)",
     {{1, {{{0, 0}, {10, 10}}}}}},
    {"NulPadding", std::string(1000, '\0') + "IN;PU0,0;PD10,10;", {{1, {{{0, 0}, {10, 10}}}}}},
    {"JobHeaderAndPrinterLanguage",
     "\x1b%-12345X@PJL JOB NAME=\"PD5,5\"\r\n@PJL ENTER LANGUAGE=HPGL2\r\n\x1b"
     "E\x1b%0BIN;"
     "PU0,0;PD10,10;\x1b%0A\x1b"
     "E\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X",
     {{1, {{{0, 0}, {10, 10}}}}}},
    // The raster row holds an escape that would return to plot text: it is data and skipped.
    {"PrinterLanguageDataSkipped",
     "IN;SP1;PU0,0;PD10,10;\x1b%1A\x1b*b10W\x1b%1BPD0,99\x1b%1BPD20,0;",
     {{1, {{{0, 0}, {10, 10}, {20, 0}}}}}},
    {"PrinterLanguageTextSkipped",
     "IN;SP1;PU0,0;PD10,10;\x1b%1APD0,99 text\x1b%1BPD20,0;",
     {{1, {{{0, 0}, {10, 10}, {20, 0}}}}}},
    {"EscapeCutAtTheEnd", "IN;SP1;PU0,0;PD10,10;\x1b*b99", {{1, {{{0, 0}, {10, 10}}}}}},
};

// The raster row announces 10 bytes, exactly the length of the escape and "PD0,99" behind it, so a
// reader that ignored the count would draw to (0,99). Some literals are split between the escape
// byte and "E" because a hex escape in C++ takes in every hex digit that follows, and E is one.
INSTANTIATE_TEST_SUITE_P(Wrappers, PlotReaderText, testing::ValuesIn(wrapperTexts), caseName);

// Figures whose points are computed (arcs, circles, labels): checked by their paths, closedness,
// box and drawn length.
struct FigureCase {
    // Also used as the test's name, so it is bound to letters, digits and underscores.
    const char* name;
    std::string text;
    std::size_t paths;
    // Closed paths are counted among the paths above, not on top of them: a circle followed by a
    // separate stretch is 2 and 1.
    std::size_t closedPaths;
    std::array<double, 4> box; // minimum x and y, maximum x and y
    // Sum of the ideal curve and straight parts. The reader draws chords, which are a little
    // shorter than their arcs; the tolerance has to cover that.
    double length;
    // A chord over t radians falls short of its arc by about t * t / 24 of it. A deviation of 1 on
    // radius 100 allows chords of 0.283 radians, about 0.33 % too short, which fits in 0.005.
    // Figures of straight lines use 1e-9.
    double tolerance; // of the box and the length, relative to the length
};

void PrintTo(const FigureCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr double pi = std::numbers::pi;

// Label sizes follow from 400 units to the centimetre. "SI1,2" makes "I" 800 tall with two bars of
// 200, hence length 1200. The pen advances one and a half character widths, 600, so "PR10,0" after
// the label ends at x = 610. A line feed goes down twice the height, 1600. With "SR10,20" on a box
// of 1000, the character is 100 wide and 200 tall.
const std::vector<FigureCase> figureCases = {
    {"Circle", "IN;SP1;PU100,100;CI50;", 1, 1, {50, 50, 150, 150}, 2 * pi * 50, 0.005},
    {"CircleKeepsThePenWhereItWas",
     "IN;SP1;PU100,100;CI50;PD110,100;",
     2,
     1,
     {50, 50, 150, 150},
     2 * pi * 50 + 10,
     0.005},
    {"CircleWithCoarseChords",
     "IN;SP1;PU0,0;CI10,90;",
     1,
     1,
     {-10, -10, 10, 10},
     4 * std::sqrt(200.0),
     1e-9},
    {"CircleByDeviation",
     "IN;SP1;CT1;PU0,0;CI100,1;",
     1,
     1,
     {-100, -100, 100, 100},
     2 * pi * 100,
     0.005},
    {"ArcAbsolute", "IN;SP1;PU100,0;PD;AA0,0,90;", 1, 0, {0, 0, 100, 100}, pi * 50, 0.001},
    {"ArcRelativeClockwise",
     "IN;SP1;PU100,0;PD;AR-100,0,-90;",
     1,
     0,
     {0, -100, 100, 0},
     pi * 50,
     0.001},
    {"ArcWithThePenUpOnlyMoves", "IN;SP1;PU100,0;AA0,0,90;PD0,0;", 1, 0, {0, 0, 0, 100}, 100, 1e-9},
    {"ArcSweepBeyondATurnDrawsOne",
     "IN;SP1;PU10,0;PD;AA0,0,1000000;",
     1,
     1,
     {-10, -10, 10, 10},
     2 * pi * 10,
     0.005},
    {"ThreePointArc", "IN;SP1;PU0,0;PD;AT50,50,100,0;", 1, 0, {0, 0, 100, 50}, pi * 50, 0.001},
    {"ThreePointArcTheOtherWay",
     "IN;SP1;PU0,0;PD;AT50,-50,100,0;",
     1,
     0,
     {0, -50, 100, 0},
     pi * 50,
     0.001},
    {"ThreePointArcRelative",
     "IN;SP1;PU10,10;PD;RT50,50,100,0;",
     1,
     0,
     {10, 10, 110, 60},
     pi * 50,
     0.001},
    {"ThreePointArcCollinearIsAStretch",
     "IN;SP1;PU0,0;PD;AT5,0,10,0;",
     1,
     0,
     {0, 0, 10, 0},
     10,
     1e-9},
    {"EdgeWedge", "IN;SP1;PU0,0;EW10,0,90;", 1, 1, {0, 0, 10, 10}, 20 + pi * 5, 0.001},
    {"FilledWedgeAsOutline",
     "IN;SP1;PU0,0;WG10,180,90;",
     1,
     1,
     {-10, -10, 0, 0},
     20 + pi * 5,
     0.001},
    {"FullWedgeIsACircle",
     "IN;SP1;PU0,0;EW10,0,360;",
     1,
     1,
     {-10, -10, 10, 10},
     2 * pi * 10,
     0.005},
    {"ScaledCircleInUserUnits",
     "IN;IP0,0,1000,1000;SC0,10,0,10;SP1;PU5,5;CI1;",
     1,
     1,
     {400, 400, 600, 600},
     2 * pi * 100,
     0.005},
    // The glyph "I": a stem and two bars, 1 cm wide and 2 cm tall (400 and 800 units).
    {"LabelInTheStrokeFont", "IN;SP1;PU0,0;SI1,2;LBI\x03", 3, 0, {100, 0, 300, 800}, 1200, 1e-9},
    {"LabelMovesThePen",
     "IN;SP1;PU0,0;SI1,2;LBI\x03PD;PR10,0;",
     4,
     0,
     {100, 0, 610, 800},
     1210,
     1e-9},
    {"LabelUpwards", "IN;SP1;PU0,0;SI1,2;DI0,1;LBI\x03", 3, 0, {-800, 100, 0, 300}, 1200, 1e-9},
    {"LabelRelativeSize",
     "IN;IP0,0,1000,1000;SR10,20;SP1;PU0,0;LBI\x03",
     3,
     0,
     {25, 0, 75, 200},
     300,
     1e-9},
    {"LabelRelativeDirection",
     "IN;IP0,0,1000,1000;SI1,2;DR0,1;SP1;PU0,0;LBI\x03",
     3,
     0,
     {-800, 100, 0, 300},
     1200,
     1e-9},
    {"LabelCentred", "IN;SP1;PU0,0;SI1,2;LO5;LBI\x03", 3, 0, {-100, -400, 100, 400}, 1200, 1e-9},
    {"LabelTerminatorDefined",
     "IN;SP1;PU0,0;SI1,2;DT#;LBI#PD;PR10,0;",
     4,
     0,
     {100, 0, 610, 800},
     1210,
     1e-9},
    {"LabelLineFeed", "IN;SP1;PU0,0;SI1,2;LBI\r\nI\x03", 6, 0, {100, -1600, 300, 800}, 2400, 1e-9},
    // "0", backspace, "/": the slash overstrikes the character before it.
    {"LabelBackspaceOverstrikes",
     "IN;SP1;PU0,0;SI1,2;LBO\b/\x03PD;PR10,0;",
     3,
     1,
     {0, 0, 610, 800},
     2 * 200 + 2 * 1600.0 / 3 + 4 * 500.0 / 3 + std::sqrt(800000.0) + 10,
     1e-9},
    {"LabelBlankAdvancesOnly", "IN;SP1;PU0,0;SI1,2;LB I\x03", 3, 0, {700, 0, 900, 800}, 1200, 1e-9},
    {"LabelWithoutTerminatorRunsToTheEnd",
     "IN;SP1;PU0,0;SI1,2;LBII",
     6,
     0,
     {100, 0, 900, 800},
     2400,
     1e-9},
};

// A fixture of its own, since GoogleTest ties each parameterised fixture to one parameter type.
class PlotReaderFigure : public testing::TestWithParam<FigureCase> {};

// Measures what was drawn instead of listing its corners, so the number of chords may change as
// long as paths, closedness, box and length still fit.
TEST_P(PlotReaderFigure, HasItsShape) {
    const FigureCase& c = GetParam();
    const LayerRing ring = readText(c.text);
    // Nothing below would make sense for an empty ring: the box would still hold its infinite
    // start values.
    ASSERT_FALSE(ring.empty());
    std::size_t paths = 0;
    std::size_t closed = 0;
    double length = 0.0;
    // Starts inside out, so that the first corner replaces all four values.
    std::array<double, 4> box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const test::LayerSpec& layer : describe(ring.head())) {
        for (const Corners& corners : layer.paths) {
            ++paths;
            // Closed means that the last corner equals the first exactly. A full turn must
            // therefore end on its starting point itself, not on one recomputed with rounding. Two
            // corners are not enough, or a dot would count as closed.
            if (corners.size() > 2 && corners.front() == corners.back())
                ++closed;
            for (std::size_t i = 0; i < corners.size(); ++i) {
                // The new array is built completely from the old box before it is assigned, so the
                // four values cannot disturb each other.
                box = {std::min(box[0], corners[i].first), std::min(box[1], corners[i].second),
                       std::max(box[2], corners[i].first), std::max(box[3], corners[i].second)};
                // The first corner has no predecessor, and the pen-up gap between two paths adds
                // nothing to the length.
                if (i > 0)
                    length += std::hypot(corners[i].first - corners[i - 1].first,
                                         corners[i].second - corners[i - 1].second);
            }
        }
    }
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(closed, c.closedPaths);
    // The slack is in plotter units and serves both box and length. For the circle of radius 50 it
    // is 0.005 * 314.16, about 1.57. The added 1e-9 leaves room for rounding when the relative
    // part is tiny.
    const double slack = c.tolerance * c.length + 1e-9;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(box[i], c.box[i], slack) << "box " << i;
    EXPECT_NEAR(length, c.length, slack);
}

// A lambda rather than caseName, which takes the parameter info of TextCase only.
INSTANTIATE_TEST_SUITE_P(Figures, PlotReaderFigure, testing::ValuesIn(figureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Points of a circle lie on it, whatever the chord tolerance.
TEST(PlotReader, CirclePointsLieOnTheCircle) {
    // In turn: the default chord angle, an angle of one degree, a chord tolerance given as a
    // deviation, and a negative radius, whose points must lie at the same distance of 25.
    for (const char* text : {"IN;SP1;PU3,4;CI25;", "IN;SP1;PU3,4;CI25,1;",
                             "IN;SP1;CT1;PU3,4;CI25,0.01;", "IN;SP1;PU3,4;CI-25;"}) {
        SCOPED_TRACE(text);
        const LayerRing ring = readText(text);
        ASSERT_FALSE(ring.empty());
        const auto layers = describe(ring.head());
        ASSERT_EQ(layers.size(), 1u);
        ASSERT_EQ(layers[0].paths.size(), 1u);
        const Corners& corners = layers[0].paths[0];
        // Five corners are a closed path of four chords, the coarsest circle accepted here.
        EXPECT_GE(corners.size(), 5u);
        // 722 corners are 721 chords, about one for each half degree. This keeps a small tolerance
        // from producing a path of unlimited size.
        EXPECT_LE(corners.size(), 722u);
        // Only the corners are tested; the middle of a chord lies inside the circle by design.
        for (const auto& [x, y] : corners)
            EXPECT_NEAR(std::hypot(x - 3, y - 4), 25, 1e-9);
    }
}

// Every printable character has a glyph inside its cell, and a label of all of them draws.
TEST(PlotReader, EveryPrintableCharacterDraws) {
    std::string text = "IN;SP1;PU0,0;SI1,2;LB";
    // "!" to "~" are 94 characters. The loop ends properly even where char is signed, as "~" is
    // 126 and the increment to 127 still fits.
    for (char c = '!'; c <= '~'; ++c)
        text += c;
    // Ends the label. It is the default terminator, as the text defines no other with "DT".
    text += '\x03';
    const LayerRing ring = readText(text);
    ASSERT_FALSE(ring.empty());
    // The advance of one character at "SI1,2": 1.5 times the width of 400 units.
    const double cell = 600.0;
    for (const test::LayerSpec& layer : describe(ring.head())) {
        for (const Corners& corners : layer.paths) {
            for (const auto& [x, y] : corners) {
                EXPECT_GE(x, 0.0);
                // 94 characters on one line fill 94 cells, so the right limit is 56400.
                EXPECT_LE(x, cell * 94);
                // Glyphs with descenders may reach a third of the character height below the
                // baseline.
                EXPECT_GE(y, -800.0 / 3);
                EXPECT_LE(y, 800.0);
            }
        }
    }
    // The text uses pen 1 throughout, so all strokes are in the first layer. A glyph may take
    // several strokes, hence a lower bound.
    EXPECT_GE(describe(ring.head())[0].paths.size(), 94u);
}

TEST(PlotReader, ShortDataReadsNothing) {
    // The fragments stop at different points: inside a command name, before the pen number, in an
    // encoded stream, in an escape, in a label. "SP1;PU0,0" is complete but only moves with the
    // pen up. As readText copies to exact size, looking ahead past the end shows up under the
    // sanitizer.
    for (const std::string text :
         {"", "S", "SP", "SP1", "SP1;", "SP1;PU0,0", "PE", "IN;PE<", "\x1b", "\x1b%", "LB"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(readText(text).empty());
    }
}

// 400 nines exceed the largest double, about 1.8e308. The value must become infinite with its sign
// kept; a NaN would fail every comparison below, as it equals nothing.
TEST(PlotReader, NumbersBeyondDoubleRangeBecomeInfinite) {
    const std::string huge(400, '9');
    const LayerRing ring = readText("SP1;PU0,0;PD" + huge + ",-" + huge + ";SP0;");
    ASSERT_FALSE(ring.empty());
    const PathPoint& stretch = *ring.head()->paths->points;
    EXPECT_EQ(stretch.end.x, HUGE_VAL);
    EXPECT_EQ(stretch.end.y, -HUGE_VAL);
    // The path's box has to take in the infinite end point as well, upwards in x and downwards in
    // y.
    EXPECT_EQ(ring.head()->paths->boxMax.x, HUGE_VAL);
    EXPECT_EQ(ring.head()->paths->boxMin.y, -HUGE_VAL);
}

// A decimal comma locale must not change how numbers are read.
TEST(PlotReader, NumbersIgnoreTheProgramLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale as it was, so the early exit has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no decimal comma locale installed";
    // A conversion that follows the locale would stop at the point here and read 0.5 as 0.
    const LayerRing ring = readText("SP1;PU0.5,0;PD1.25,2;SP0;");
    // Restored before the assertion, which returns on failure and would leave the comma locale set
    // for the tests that run after this one in the same process.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_FALSE(ring.empty());
    expectLayers(describe(ring.head()), {{1, {{{0.5, 0}, {1.25, 2}}}}});
}

// Huge and odd parameters of the computed figures stay bounded: no endless arc, no glyph loop.
TEST(PlotReader, HugeFigureParametersStayBounded) {
    // Covers huge and infinite radii, tiny chord tolerances, sweeps of 1e300 degrees, an oversized
    // label without a direction, empty scaling ranges and an arc through three equal points.
    for (const char* text :
         {"IN;SP1;PU0,0;CI1e300,0.0000001;", "IN;SP1;PU0,0;CI1e999;",
          "IN;SP1;CT1;PU0,0;CI1e10,1e-300;", "IN;SP1;PU0,0;EW5,1e300,-1e300;",
          "IN;SP1;PU0,0;PD;AA1e308,-1e308,1e308;", "IN;SP1;PU0,0;SI1e308,1e308;DI0,0;LBW\x03",
          "IN;SC0,0,0,0;IP1,1,1,1;SC0,1,0,1;PU0,0;PD1,1;", "IN;SP1;PU0,0;PD;AT0,0,0,0;"}) {
        SCOPED_TRACE(text);
        const LayerRing ring = readText(text);
        std::size_t stretches = 0;
        for (const PenLayer& layer : ringOf(ring.head())) {
            for (const Path& path : ringOf(layer.paths))
                stretches += ringSize(path.points);
        }
        // Leaves room for a full circle at the finest step, up to 721 chords by the circle test
        // above, plus a few straight stretches. An empty ring passes too, because what such input
        // draws is left open.
        EXPECT_LE(stretches, 800u);
    }
}

TEST(PlotReader, BinaryGarbageIsSurvived) {
    // The fixed seed makes a failure repeatable. The standard defines the output of mt19937
    // exactly, but not that of the distribution classes, so the code below uses plain remainders
    // to get the same bytes on each platform.
    std::mt19937 random(7);
    // Bytes drawn mostly from the characters the interpreter reacts to, so that commands,
    // numbers and encoded streams are cut up in every way, plus any byte at all.
    const std::string alphabet = "SPUADRLTECIWGMBONFQ0123456789-+.,; :<>=7?_\x03\x1b%*b";
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 2000, '\0');
        for (char& c : bytes) {
            // One byte in four is drawn from all 256 values, the others from the alphabet.
            c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                                  : alphabet[random() % alphabet.size()];
        }
        const LayerRing ring = readText(bytes);
        for (const test::LayerSpec& layer : describe(ring.head())) {
            // Whatever the input, pen zero and negative pens must not become layers, and a layer
            // exists only when it has a path. An empty ring has no layers to check and passes.
            EXPECT_GE(layer.pen, 1);
            EXPECT_FALSE(layer.paths.empty());
        }
    }
}

TEST(PlotReader, ReadsFilesAndFailsOnMissingOnes) {
    const auto dir = test::makeTempDir("plot");
    test::writeFile(dir / "a.plt", "SP1;PU100,200;PD300,200,300,400;SP0;");
    const LayerRing ring = PlotReader().readPlotFile((dir / "a.plt").string());
    expectLayers(describe(ring.head()), {{1, {{{100, 200}, {300, 200}, {300, 400}}}}});

    // The directory is a case of its own: on Linux it can be opened for reading, and only the read
    // itself fails.
    for (const auto& path : {dir / "missing.plt", dir}) {
        SCOPED_TRACE(path.string());
        EXPECT_TRUE(PlotReader().readPlotFile(path.string()).empty());
        EXPECT_FALSE(PlotReader::isPlotFile(path.string()));
    }
    // The counterpart to the checks above, so that an isPlotFile that refused everything would not
    // pass.
    EXPECT_TRUE(PlotReader::isPlotFile((dir / "a.plt").string()));
}

// What tells plot text from the other files a reader may be given.
TEST(PlotReader, RecognisesPlotText) {
    // Plot text may start after NULs, line ends, a semicolon or device-control escapes. Two
    // leading capitals are not enough, as the rows with "LA:" and "XYZ" show, and neither is a
    // bare "@PJL" without a switch to the plot language.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"IN;SP1;", true},
        {"SP1;PU0,0;", true},
        {std::string(5, '\0') + "\r\n IN;", true},
        {";PD7,4;", true},
        {"\x1b.(;\x1b.I81;;17:PU0,0;", true},
        {"\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=HPGL2\r\n\x1b"
         "E\x1b%0BBPIN;",
         true},
        {"PS16800,23760;", true},
        {"LA:Cake3        \rST:  15138\r", false}, // a stitch file's header
        {"BM6\x01\x00\x00", false},
        {"  0\nSECTION\n", false},
        {"Hello", false},
        {"XYZ", false},
        {"", false},
        {std::string(3, '\0'), false},
        {"@PJL", false},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // Passes pointer and length, so that leading NUL bytes count as part of the data and do
        // not end it.
        EXPECT_EQ(PlotReader::isPlotText({text.data(), text.size()}), expected);
    }
}

TEST(PlotReader, NormalisesToItsOffsets) {
    // Not const, as normaliseDrawing changes the points of this ring in place.
    LayerRing ring = readText("SP1;PU100,50;PD300,250;SP0;");
    ASSERT_FALSE(ring.empty());
    PlotReader reader;
    reader.setOffsetX(10);
    reader.setOffsetY(20);
    // The returned size is that of the drawing alone, 300 - 100 by 250 - 50; the offsets are not
    // part of it.
    const DrawingSize size = reader.normaliseDrawing(ring.head());
    EXPECT_EQ(size.width, 200);
    EXPECT_EQ(size.height, 200);
    // x is shifted so that the box starts at the offset: 100 becomes 10 and 300 becomes 210. y is
    // also turned over, measured down from the top of the box: 50 becomes 250 - 50 + 20 = 220, and
    // 250 becomes 20.
    expectLayers(describe(ring.head()), {{1, {{{10, 220}, {210, 20}}}}});
}

} // namespace
} // namespace brenvox
