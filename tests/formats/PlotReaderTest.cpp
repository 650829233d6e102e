// The plot reader on short texts, cut-off data, tiny files and binary garbage.
#include "formats/PlotReader.h"
#include "model/RingOps.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace brenvox {
namespace {

using test::Corners;
using test::describe;
using test::LayerSpec;

// Reads the text; on success checks the ring and hands out its description.
bool readText(const std::string& text, std::vector<LayerSpec>& layers) {
    // An exact-size copy, so that the sanitizer sees any read beyond the data.
    const std::vector<char> bytes(text.begin(), text.end());
    PenLayer* head = nullptr;
    const bool ok = PlotReader().readPlotData(bytes, head);
    LayerRing ring(head);
    EXPECT_EQ(ok, head != nullptr);
    if (ok) {
        EXPECT_TRUE(checkLinks(head));
        EXPECT_TRUE(test::boxesEnclosePoints(head));
    }
    layers = describe(head);
    return ok;
}

void expectLayers(const std::vector<LayerSpec>& actual, const std::vector<LayerSpec>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        EXPECT_EQ(actual[i].pen, expected[i].pen);
        EXPECT_EQ(actual[i].paths, expected[i].paths);
    }
}

struct TextCase {
    const char* name;
    std::string text;
    std::vector<LayerSpec> expected; // empty: the reader fails
};

// A single position as the reader stores it: one stretch from the point to itself.
Corners dot(double x, double y) {
    return {{x, y}, {x, y}};
}

const std::vector<TextCase> textCases = {
    {"OnePathOfTwoStretches",
     "SP1;PU100,200;PD300,200,300,400;SP0;",
     {{1, {{{100, 200}, {300, 200}, {300, 400}}}}}},
    {"LayersByAscendingPen",
     "SP2;PU0,0;PD10,0;SP1;PU5,5;PD6,6;SP0;",
     {{1, {{{5, 5}, {6, 6}}}}, {2, {{{0, 0}, {10, 0}}}}}},
    {"ReselectedPenExtendsItsLayer",
     "SP1;PU0,0;PD1,0;SP2;PU5,5;PD6,6;SP1;PU9,9;PD8,8;SP0;",
     {{1, {{{0, 0}, {1, 0}}, {{9, 9}, {8, 8}}}}, {2, {{{5, 5}, {6, 6}}}}}},
    {"IsolatedPositionDropped", "SP1;PU0,0;PU10,10;PD20,20;SP0;", {{1, {{{10, 10}, {20, 20}}}}}},
    {"PenUpWithoutCoordinatesKeepsThePath",
     "SP1;PU0,0;PD10,0;PU;PD10,10;SP0;",
     {{1, {{{0, 0}, {10, 0}, {10, 10}}}}}},
    {"LineTypeEndsThePath", "SP1;PU0,0;PD10,0;LT;PD20,0;SP0;", {{1, {{{0, 0}, {10, 0}}}}}},
    {"NegativeCoordinates", "SP1;PU-5,-7;PD5,7;SP0;", {{1, {{{-5, -7}, {5, 7}}}}}},
    {"MinusStartsTheNextNumber", "SP1;PU0,0;PD-3-4;SP0;", {{1, {{{0, 0}, {-3, -4}}}}}},
    {"OnlyPathIsKeptEvenWhenIsolated", "SP1;PA0,0;PD;PA10,10;SP0;", {{1, {dot(10, 10)}}}},
    {"NoPenSelectionFails", "IN;PU0,0;PD10,10;PU20,20;PD30,30;", {}},
    {"CoordinatesBeforeFirstPenIgnored",
     "PU0,0;PD5,5;SP1;PU1,1;PD2,2;SP0;",
     {{1, {{{1, 1}, {2, 2}}}}}},
    {"ThreeDigitPen", "SP123;PU0,0;PD1,1;SP0;", {{123, {{{0, 0}, {1, 1}}}}}},
    {"FourthPenDigitSkipped", "SP1234;PU0,0;PD1,1;SP0;", {{123, {{{0, 0}, {1, 1}}}}}},
    // The scan moves past "SP" and exactly the digits, so a command right after them is seen.
    {"CommandRightAfterOneDigitPen", "SP1PU3,4PD5,6;SP0;", {{1, {{{3, 4}, {5, 6}}}}}},
    {"CommandRightAfterTwoDigitPen", "SP12PU3,4PD5,6;SP0;", {{12, {{{3, 4}, {5, 6}}}}}},
    {"CommandRightAfterThreeDigitPen", "SP999PU3,4PD5,6;SP0;", {{999, {{{3, 4}, {5, 6}}}}}},
    {"PenNumberAfterBlank", "SP 7;PU0,0;PD1,1;SP0;", {{7, {{{0, 0}, {1, 1}}}}}},
    {"NegativePenSelectsNothing", "SP-5;PU0,0;PD1,1;SP0;", {}},
    {"PenZeroEndsTheScan",
     "SP1;PU0,0;PD10,0;SP0;PU5,5;PD6,6;SP2;PU1,1;PD2,2;",
     {{1, {{{0, 0}, {10, 0}}}}}},
    {"PenUpWithMinusOnlyLeavesNoEmptyPath",
     "SP1;PU0,0;PD10,0;PU-;SP2;PU5,5;PD6,6;SP0;",
     {{1, {{{0, 0}, {10, 0}}}}, {2, {{{5, 5}, {6, 6}}}}}},
    {"EmptyPathInsideALayerRemoved",
     "SP1;PU0,0;PD10,0;PU-;PU5,5;PD6,6;SP0;",
     {{1, {{{0, 0}, {10, 0}}, {{5, 5}, {6, 6}}}}}},
    {"SecondDecimalPointEndsTheValue", "SP1;PU1.2.3,5;PD7,8;SP0;", {{1, {{{1.2, 5}, {7, 8}}}}}},
    // "1e999" is the number 1, the letter e skipped, then the number 999; a stretch whose y has
    // not come yet stays at the height of its start.
    {"ExponentIsNotPartOfANumber",
     "SP1;PU0,0;PD1e999,5;SP0;",
     {{1, {{{0, 0}, {1, 999}, {5, 999}}}}}},
    {"TwentyNinesReadAsDouble",
     "SP1;PU0,0;PD99999999999999999999,1;SP0;",
     {{1, {{{0, 0}, {1e20, 1}}}}}},
    {"LongIntegerRoundsAsADouble",
     "SP1;PU0,0;PD12345678901234567,-999999999999999;SP0;",
     {{1, {{{0, 0}, {12345678901234568.0, -999999999999999.0}}}}}},
    {"OddCoordinateCountEndsLevel",
     "SP1;PU0,0;PD10,10,20;SP0;",
     {{1, {{{0, 0}, {10, 10}, {20, 10}}}}}},
    // The last three bytes are never scanned: the final number is cut to the digits before them.
    {"NumberCutAtTheEndMark", "SP1;PU0,0;PD12345", {{1, {{{0, 0}, {12, 0}}}}}},
    // A minus before the end mark starts a number even when its digits lie beyond: it reads 0.
    {"MinusAtTheEndMarkReadsZero", "SP1;PU5,5;PD7,-123", {{1, {{{5, 5}, {7, 0}}}}}},
    {"LastNumberInTheLastThreeBytesIgnored",
     "SP1;PU100,200;PD300,200",
     {{1, {{{100, 200}, {300, 200}}}}}},
    {"PenSelectionAtTheVeryEnd", "SP1;PU5,5;SP12", {{1, {dot(5, 5)}}}},
    {"CommandCompletedInTheLastBytes", "SP1;PU5,5;PU", {{1, {dot(5, 5)}}}},
};

class PlotReaderText : public testing::TestWithParam<TextCase> {};

TEST_P(PlotReaderText, GivesLayersAndPaths) {
    const TextCase& c = GetParam();
    std::vector<LayerSpec> layers;
    const bool ok = readText(c.text, layers);
    EXPECT_EQ(ok, !c.expected.empty());
    expectLayers(layers, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, PlotReaderText, testing::ValuesIn(textCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlotReader, ShortDataReadsNothing) {
    for (const std::string text : {"", "S", "SP", "SP1", "SP1;", "SP1;PU0,0"}) {
        SCOPED_TRACE(text);
        std::vector<LayerSpec> layers;
        EXPECT_FALSE(readText(text, layers));
    }
}

TEST(PlotReader, NumbersBeyondDoubleRangeBecomeInfinite) {
    const std::string huge(400, '9');
    PenLayer* head = nullptr;
    ASSERT_TRUE(PlotReader().readPlotData("SP1;PU0,0;PD" + huge + ",-" + huge + ";SP0;", head));
    LayerRing ring(head);
    const PathPoint& stretch = *head->paths->points;
    EXPECT_EQ(stretch.end.x, HUGE_VAL);
    EXPECT_EQ(stretch.end.y, -HUGE_VAL);
    EXPECT_EQ(head->paths->boxMax.x, HUGE_VAL);
    EXPECT_EQ(head->paths->boxMin.y, -HUGE_VAL);
}

// A decimal comma locale must not change how numbers are read.
TEST(PlotReader, NumbersIgnoreTheProgramLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no decimal comma locale installed";
    std::vector<LayerSpec> layers;
    const bool ok = readText("SP1;PU0.5,0;PD1.25,2;SP0;", layers);
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(ok);
    expectLayers(layers, {{1, {{{0.5, 0}, {1.25, 2}}}}});
}

TEST(PlotReader, BinaryGarbageIsSurvived) {
    std::mt19937 random(7);
    // Bytes drawn mostly from the characters the scanner reacts to, so that commands and
    // numbers are cut up in every way, plus any byte at all.
    const std::string alphabet = "SPUALTD0123456789-.,; ";
    for (int round = 0; round < 200; ++round) {
        std::string bytes(random() % 2000, '\0');
        for (char& c : bytes) {
            c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                                  : alphabet[random() % alphabet.size()];
        }
        std::vector<LayerSpec> layers;
        if (readText(bytes, layers)) {
            for (const LayerSpec& layer : layers) {
                EXPECT_GE(layer.pen, 1);
                EXPECT_FALSE(layer.paths.empty());
            }
        }
    }
}

TEST(PlotReader, ReadsFilesAndFailsOnMissingOnes) {
    const auto dir = test::makeTempDir("plot");
    test::writeFile(dir / "a.plt", "SP1;PU100,200;PD300,200,300,400;SP0;");
    PenLayer* head = reinterpret_cast<PenLayer*>(&head); // must be overwritten
    ASSERT_TRUE(PlotReader().readPlotFile((dir / "a.plt").string(), head));
    LayerRing ring(head);
    expectLayers(describe(head), {{1, {{{100, 200}, {300, 200}, {300, 400}}}}});

    for (const auto& path : {dir / "missing.plt", dir}) {
        SCOPED_TRACE(path.string());
        PenLayer* none = reinterpret_cast<PenLayer*>(&none);
        EXPECT_FALSE(PlotReader().readPlotFile(path.string(), none));
        EXPECT_EQ(none, nullptr);
    }
}

TEST(PlotReader, NormalisesToItsOffsets) {
    PenLayer* head = nullptr;
    ASSERT_TRUE(PlotReader().readPlotData("SP1;PU100,50;PD300,250;SP0;", head));
    LayerRing ring(head);
    PlotReader reader;
    reader.setOffsetX(10);
    reader.setOffsetY(20);
    const DrawingSize size = reader.normaliseDrawing(head);
    EXPECT_EQ(size.width, 200);
    EXPECT_EQ(size.height, 200);
    expectLayers(describe(head), {{1, {{{10, 220}, {210, 20}}}}});
}

} // namespace
} // namespace brenvox
