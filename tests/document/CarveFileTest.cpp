// The .carve appendices: exact layouts, round trips and files that lie about their lengths.
#include "document/CarveFile.h"
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace brenvox {
namespace {

// Builds a table in which neighbouring records differ, so a round trip that shifts or swaps
// records shows up. The speeds are multiples of 0.5, which a float holds exactly, and the
// remainder by 13 keeps workMode small: record 456 gets 456 % 13 = 1.
EngraveParamTable sampleTable() {
    EngraveParamTable table{};
    for (int i = 0; i < engraveParamCount; ++i) {
        table[i].number = static_cast<int16_t>(i);
        table[i].workMode = static_cast<uint8_t>(i % 13);
        table[i].sweepSpeed = 0.5f * static_cast<float>(i);
        table[i].reserved[3] = 0xA5; // reserved bytes travel with the record
    }
    return table;
}

// Compares the stored representation rather than the values, so the reserved bytes count too and a
// reader that copied only the named fields would fail.
bool sameBytes(const EngraveParamRecord& a, const EngraveParamRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Puts a plot file together in memory: the text, then its appendix. The text's length goes into
// vectorAppendix because the table position stored at the end counts from the start of the file,
// not of the appendix; another length would send the reader to the wrong place.
std::vector<uint8_t> vectorFile(const std::string& plotText, double resolution,
                                const EngraveParamTable& table,
                                const std::vector<PenListEntry>& pens) {
    std::vector<uint8_t> file(plotText.begin(), plotText.end());
    const auto appendix =
        vectorAppendix(resolution, table, pens, static_cast<int64_t>(plotText.size()));
    file.insert(file.end(), appendix.begin(), appendix.end());
    return file;
}

TEST(CarveFile, VectorAppendixLayoutAndRoundTrip) {
    const std::vector<PenListEntry> pens = {
        {0x0000FF, 1, 2, "abc"},
        {0x00FF00, 2, 1, "twelve bytes"},
        {0xFF0000, 7, 3, ""},
    };
    const std::string plotText = "IN;SP1;PU0 0;PD1 1;SP0;";
    const EngraveParamTable table = sampleTable();
    const auto appendix = vectorAppendix(1016.0, table, pens, plotText.size());
    // Four bytes of resolution, 457 records of 88 bytes (40216), three pens of 22 bytes (66) and
    // two trailing four-byte numbers: 4 + 40216 + 66 + 8 = 40294.
    ASSERT_EQ(appendix.size(), 40294u);
    // The last number is the table's position in the file. The text has 23 bytes and the
    // resolution field four, so it is 27; the pen count stands just before it.
    EXPECT_EQ(*platform::readLe<int32_t>(appendix, appendix.size() - 4),
              static_cast<int32_t>(plotText.size() + 4));
    EXPECT_EQ(*platform::readLe<int32_t>(appendix, appendix.size() - 8), 3);
    // The three-byte name is followed by seven zero bytes; the twelve-byte one is cut to ten.
    const std::size_t firstPen = 4 + sizeof(EngraveParamTable);
    // A pen record starts with colour, number and order, four bytes each, so its name begins at
    // byte 12 and fills the remaining ten of the 22.
    EXPECT_EQ(std::memcmp(appendix.data() + firstPen + 12, "abc\0\0\0\0\0\0\0", 10), 0);
    EXPECT_EQ(std::memcmp(appendix.data() + firstPen + 22 + 12, "twelve byt", 10), 0);

    EngraveParamTable read{};
    const auto result = readVectorAppendix(vectorFile(plotText, 1016.0, table, pens), read);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->resolution, 1016.0);
    for (int i = 0; i < engraveParamCount; ++i)
        ASSERT_TRUE(sameBytes(read[i], table[i])) << "record " << i;
    ASSERT_EQ(result->pens.size(), 3u);
    EXPECT_EQ(result->pens[0].name, "abc");
    EXPECT_EQ(result->pens[1].name, "twelve byt");
    EXPECT_EQ(result->pens[1].colour, 0x00FF00u);
    EXPECT_EQ(result->pens[2].pen, 7);
    EXPECT_EQ(result->pens[2].order, 3);
}

// The document reads only the file's end: the start its last eight bytes tell, and from there
// the same appendix as from the whole file; a tail that begins after the resolution reads
// nothing.
TEST(CarveFile, VectorAppendixFromTheFilesEnd) {
    const EngraveParamTable table = sampleTable();
    const std::string plotText = "IN;SP1;PU0 0;PD1 1;SP0;";
    const auto file = vectorFile(plotText, 1016.0, table, {{0xFF, 1, 1, "pen"}});
    // Eight bytes are enough because the pen count and the table position close the file. The
    // start is the position less the four resolution bytes: 27 - 4 = 23, the length of the text.
    const auto start = vectorAppendixStart(std::span(file).last(8));
    ASSERT_EQ(start, plotText.size());
    EngraveParamTable read{};
    // The third argument tells where the tail begins in the file, so that the stored position,
    // which counts from the file's start, can be turned into an index into the tail.
    const auto result = readVectorAppendix(std::span(file).subspan(*start), read, *start);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->resolution, 1016.0);
    ASSERT_EQ(result->pens.size(), 1u);
    EXPECT_EQ(result->pens[0].name, "pen");
    for (int i = 0; i < engraveParamCount; ++i)
        ASSERT_TRUE(sameBytes(read[i], table[i])) << "record " << i;

    EngraveParamTable untouched{};
    // The tail now begins at 24 while the resolution field begins at 23. The whole read is refused
    // and the caller's table must stay as constructed, not be half filled.
    EXPECT_FALSE(readVectorAppendix(std::span(file).subspan(*start + 1), untouched, *start + 1));
    EXPECT_TRUE(sameBytes(untouched[0], EngraveParamTable{}[0]));
    // A table position of 0 leaves no room for the four resolution bytes before it, so there is no
    // start to return.
    EXPECT_FALSE(vectorAppendixStart(std::vector<uint8_t>(8, 0)));
}

TEST(CarveFile, VectorResolutionThatCarriesNothingIsLeftOut) {
    const EngraveParamTable table{};
    // 1.0e30 is positive and finite, so testing the sign alone is not enough: the reader also has
    // an upper bound. In each case the appendix as a whole is still accepted and just the
    // resolution is missing.
    for (double stored : {0.0, -5.0, 1.0e30}) {
        SCOPED_TRACE(stored);
        auto file = vectorFile("SP0;", stored, table, {});
        EngraveParamTable read{};
        const auto result = readVectorAppendix(file, read);
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->resolution);
    }
    // A file written with the low half of a double in the field: 1016.0 has zero low bytes.
    auto file = vectorFile("SP0;", 1000.0, table, {});
    const double old = 1016.0;
    // Offset 4 is the resolution field, right after the four bytes of "SP0;". On a little-endian
    // machine the copy takes the low half of the double, which is all zero here, so the field
    // reads as 0 and is left out like the first value above.
    std::memcpy(file.data() + 4, &old, 4);
    EngraveParamTable read{};
    EXPECT_FALSE(readVectorAppendix(file, read)->resolution);
}

TEST(CarveFile, VectorAppendixNeverReadsOutsideTheFile) {
    const EngraveParamTable table = sampleTable();
    const std::vector<PenListEntry> pens = {{1, 1, 1, "a"}, {2, 2, 2, "b"}};
    const auto whole = vectorFile("SP1;PU0 0;PD5 5;SP0;", 500.0, table, pens);

    // The pens field is compared only for readable files; where the read is refused there is no
    // result to look into.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool readable;
        std::size_t pens;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, false, 0});
    cases.push_back({"seven bytes", std::vector<uint8_t>(7, 0xFF), false, 0});
    {
        auto file = whole;
        platform::writeLe<int32_t>(file, file.size() - 4, 1 << 30); // position beyond the end
        cases.push_back({"table position beyond the end", file, false, 0});
    }
    {
        auto file = whole;
        platform::writeLe<int32_t>(file, file.size() - 4, -40);
        cases.push_back({"negative table position", file, false, 0});
    }
    {
        auto file = whole;
        // The count is held to what the file has room for: the 44 bytes after the table make two
        // records of 22. Multiplying this count by 22 would overflow 32 bits, so a bounds check
        // must not rely on such a product.
        platform::writeLe<int32_t>(file, file.size() - 8, 1 << 30); // more pens than bytes
        cases.push_back({"pen count beyond the file", file, true, 2});
    }
    {
        auto file = whole;
        // A negative count means no pens but does not spoil the rest; converted to an unsigned
        // size it would become huge.
        platform::writeLe<int32_t>(file, file.size() - 8, -3);
        cases.push_back({"negative pen count", file, true, 0});
    }
    {
        // The table cut short: the trailing numbers moved up to just after 1000 table bytes.
        std::vector<uint8_t> file(whole.begin(), whole.begin() + 20 + 4 + 1000);
        // The position 24 is right for this file, 20 bytes of text plus the resolution field, so
        // the read is accepted. The pen list would start after a full table, far beyond these 1024
        // bytes, so none of the five announced pens is read.
        platform::writeLe<int32_t>(file, file.size() - 4, 24);
        platform::writeLe<int32_t>(file, file.size() - 8, 5);
        cases.push_back({"table cut short", file, true, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngraveParamTable read{};
        const auto result = readVectorAppendix(c.file, read);
        ASSERT_EQ(result.has_value(), c.readable);
        if (result) {
            EXPECT_EQ(result->pens.size(), c.pens);
        }
    }
}

TEST(CarveFile, BitmapAppendixLayoutAndRoundTrip) {
    const EngraveParamTable table = sampleTable();
    const auto empty = bitmapAppendix(table, {});
    // The fixed blocks are written in full even with no areas: 256 records of 88 bytes make the
    // 22528, and the lists that follow keep their size however few entries they hold.
    EXPECT_EQ(empty.size(), 22528u + 2048 + 10240 + 1024);

    BitmapAreas areas;
    areas.groups = {{1, 1}, {2, 1}, {3, 2}};
    areas.rectangles = {{1, 2, 30, 40}, {0, 0, 5, 5}};
    // The counts split the flat point list into lines: the first three points form one line, the
    // last two the next, so their sum must equal the number of points.
    areas.linePointCounts = {3, 2};
    areas.linePoints = {{0, 0}, {10, 0}, {10, 10}, {4.5, 4.25}, {9, 9}};
    const std::vector<uint8_t> picture(100, 0x42);
    std::vector<uint8_t> file = picture;
    const auto appendix = bitmapAppendix(table, areas);
    // Points are the one part that grows with the content, by 24 bytes each.
    EXPECT_EQ(appendix.size(), empty.size() + 5 * 24);
    file.insert(file.end(), appendix.begin(), appendix.end());

    EngraveParamTable read{};
    read[300].workMode = 6; // records beyond 255 keep what they had
    BitmapAreas readAreas;
    readAreas.groups = {{9, 9}}; // replaced, not appended to
    // The offset is where the picture ends and the appendix begins, here 100.
    readBitmapAppendix(file, static_cast<int64_t>(picture.size()), read, readAreas);
    for (std::size_t i = 0; i < carveBitmapRecords; ++i)
        ASSERT_TRUE(sameBytes(read[i], table[i])) << "record " << i;
    EXPECT_EQ(read[300].workMode, 6);
    EXPECT_EQ(readAreas.groups, areas.groups);
    ASSERT_EQ(readAreas.rectangles.size(), 2u);
    EXPECT_EQ(readAreas.rectangles[0].right, 30);
    // This rectangle has its left and top at 0 and still comes back, so a zero corner alone does
    // not end the list.
    EXPECT_EQ(readAreas.rectangles[1].bottom, 5);
    EXPECT_EQ(readAreas.linePointCounts, areas.linePointCounts);
    ASSERT_EQ(readAreas.linePoints.size(), 5u);
    EXPECT_EQ(readAreas.linePoints[3].x, 4.5);
    EXPECT_EQ(readAreas.linePoints[3].y, 4.25);
}

TEST(CarveFile, BitmapListsStopAtTheirLimitsAndMarkers) {
    BitmapAreas areas;
    // The group block is 2048 bytes, 256 entries of eight, so the last 44 of these 300 groups are
    // dropped.
    for (int i = 1; i <= 300; ++i)
        areas.groups.emplace_back(i, 1);
    areas.rectangles = {{1, 1, 2, 2}, {}, {3, 3, 4, 4}}; // the empty one ends the list
    // A count of 0 ends this list as the empty rectangle ends the other, so the 2 behind it is
    // lost. As no points are given, the appendix keeps its fixed size although the counts announce
    // some.
    areas.linePointCounts = {2, 0, 2};
    const auto appendix = bitmapAppendix(EngraveParamTable{}, areas);
    EXPECT_EQ(appendix.size(), carveBitmapAppendixFixedSize);

    EngraveParamTable read{};
    BitmapAreas readAreas;
    readBitmapAppendix(appendix, 0, read, readAreas);
    EXPECT_EQ(readAreas.groups.size(), 256u);
    EXPECT_EQ(readAreas.rectangles.size(), 1u);
    EXPECT_EQ(readAreas.linePointCounts, std::vector<int32_t>{2});
}

TEST(CarveFile, TruncatedBitmapAppendixGivesWhatCouldBeRead) {
    BitmapAreas areas;
    areas.groups = {{1, 2}, {3, 4}};
    areas.rectangles = {{1, 1, 2, 2}};
    areas.linePointCounts = {1};
    areas.linePoints = {{7, 8}};
    const auto appendix = bitmapAppendix(sampleTable(), areas);
    // The cuts fall inside entries on purpose: 883 bytes are ten whole records and three bytes of
    // the eleventh, 22528 + 12 is one group and half of the next, and the last cut takes one byte
    // from the single point, which must then be dropped.
    const std::size_t cuts[] = {
        0, 1, 88 * 10 + 3, 22528 + 12, 22528 + 2048 + 50, appendix.size() - 1};
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        const std::vector<uint8_t> file(appendix.begin(), appendix.begin() + cut);
        EngraveParamTable read{};
        BitmapAreas readAreas;
        readBitmapAppendix(file, 0, read, readAreas);
        EXPECT_LE(readAreas.groups.size(), 2u);
        EXPECT_LE(readAreas.rectangles.size(), 1u);
        EXPECT_TRUE(readAreas.linePoints.empty());
        // Ten whole records, numbers 0 to 9, are present from 880 bytes on, so record 9 must have
        // arrived even though the file breaks off later.
        if (cut >= 88 * 10) {
            EXPECT_EQ(read[9].number, 9);
        }
    }
    EngraveParamTable read{};
    BitmapAreas readAreas;
    // Start offsets past the end and below zero are accepted as calls but give nothing.
    readBitmapAppendix(appendix, static_cast<int64_t>(appendix.size()) + 10, read, readAreas);
    readBitmapAppendix(appendix, -1, read, readAreas);
    EXPECT_TRUE(readAreas.groups.empty());
}

} // namespace
} // namespace brenvox
