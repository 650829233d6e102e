// RegMsg: creation and reset, the pen table and pen list it gives, saving into it.
#include "params/RegMsg.h"

#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace brenvox {
namespace {

namespace fs = std::filesystem;
using namespace regmsg;

// Three double-byte characters, six bytes in all. The tests pass it in as the name for pens that
// have none of their own, and expect it in the file followed by a zero byte.
const QByteArray unnamed("\xCE\xB4\xC3\xFC\xC3\xFB"); // "未命名" in GBK

// RegMsg has values at offsets that are not multiples of their size, such as pen 2's colour record
// at 60279, so they are copied out instead of being read through a cast pointer.
template <class T>
T valueAt(const std::string& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::string recordBytes(const EngraveParamRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The fields RegMsg stores, as bytes, for comparing tables.
std::string storedFields(const EngraveParamRecord& record) {
    EngraveParamRecord copy = record;
    // loadPenTable leaves these members as it finds them, so two tables with equal stored fields
    // may still differ here. Clearing them in a copy makes a plain byte comparison possible.
    copy.number = 0;
    copy.customSpeed = 0;
    copy.useCount = 0;
    std::memset(copy.reserved, 0, sizeof copy.reserved);
    return recordBytes(copy);
}

// A table whose records all differ from each other and from the creation values.
EngraveParamTable variedTable() {
    EngraveParamTable table;
    // The values follow the pen number so that a record read from the wrong place shows up. For
    // pen 5, for example, workMode is 5, sweepDirection 1, outlineSpeed 5.5, dotting 1 and
    // halftone 0.
    for (int pen = 0; pen < engraveParamCount; ++pen) {
        EngraveParamRecord& r = table[pen];
        r.workMode = static_cast<uint8_t>(pen % 13);
        r.sweepDirection = static_cast<uint8_t>(pen % 4);
        r.outlineSpeed = 0.5f + pen;
        r.sweepSpeed = 1.25f * pen;
        r.sweepIncline = pen % 5;
        r.scanPrecision = static_cast<int16_t>(pen * 4);
        r.maxDepth = static_cast<int16_t>(10000 - pen);
        r.minDepth = static_cast<int16_t>(pen);
        r.compensation = -0.6f + 0.001f * pen;
        r.dotting = pen % 2;
        r.dotTime = 0.1f * pen;
        r.dotRange = 2.0f * pen;
        r.halftone = 1 - pen % 2;
        r.halftoneShape = pen % 3;
        r.halftoneSize = 0.01 * pen;
        r.halftoneSpacing = 50.0 - 0.1 * pen;
        r.number = static_cast<int16_t>(pen);
        // This and useCount are not stored in RegMsg; their fixed values let a test see whether
        // loading has touched them.
        r.customSpeed = 3.0f;
        r.useCount = 9;
    }
    return table;
}

// Each test gets a directory of its own, and m_path names a file that does not exist yet. A test
// calls create() for the default file or writes its own bytes first; create() then acts as the
// check or reset of what is there.
class RegMsgTest : public testing::Test {
protected:
    void SetUp() override {
        m_dir = test::makeTempDir("regmsg");
        m_path = (m_dir / "RegMsg").string();
    }
    std::string contents() const { return test::readFile(m_path); }
    void create() { createOrVerifyRegMsg(m_path, unnamed); }

    fs::path m_dir;
    std::string m_path;
};

// Checking bytes instead of members also covers the number, the counters and the reserved area:
// apart from the two doubles at 64 and 72, all 88 bytes must be zero.
TEST(EngraveParamTable, ConstructedRecordsHoldOnlyTheHalftoneDefaults) {
    const EngraveParamTable table;
    for (const EngraveParamRecord& record : table) {
        const std::string bytes = recordBytes(record);
        EXPECT_EQ(valueAt<double>(bytes, 64), 0.8);
        EXPECT_EQ(valueAt<double>(bytes, 72), 0.3);
        EXPECT_EQ(bytes.substr(0, 64), std::string(64, '\0'));
        EXPECT_EQ(bytes.substr(80), std::string(8, '\0'));
    }
}

TEST_F(RegMsgTest, CreationWritesTheWholeDefaultLayout) {
    create();
    const std::string bytes = contents();
    ASSERT_EQ(bytes.size(), 65000u);
    // The sample takes in pen 8, the last with a colour record, pen 9, the first beyond them, and
    // pen 456, whose record ends at 58496, where the unused area begins.
    for (int pen : {0, 1, 8, 9, 456}) {
        SCOPED_TRACE(pen);
        // A pen's record is 16 slots of 8 bytes, each holding one value at its start whatever the
        // type. Slots 0, 1, 5, 14 and 15 have values other than zero; the loop below checks the
        // rest.
        const std::size_t base = 128 * pen;
        EXPECT_EQ(valueAt<uint8_t>(bytes, base), 6);
        EXPECT_EQ(valueAt<uint8_t>(bytes, base + 8), 1);
        EXPECT_EQ(valueAt<int16_t>(bytes, base + 40), 1000);
        EXPECT_EQ(valueAt<double>(bytes, base + 112), 0.8);
        EXPECT_EQ(valueAt<double>(bytes, base + 120), 0.3);
        for (int slot : {2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13})
            EXPECT_EQ(valueAt<uint64_t>(bytes, base + 8 * slot), 0u) << slot;
    }
    // Pen 0's colour record and the unused areas stay zero.
    EXPECT_EQ(bytes.substr(58496, 60000 - 58496), std::string(60000 - 58496, '\0'));
    for (int pen = 1; pen <= 8; ++pen) {
        SCOPED_TRACE(pen);
        // A colour record is 279 bytes: 24 for three channels in 8-byte slots, then 255 for the
        // name. Pen 1 starts at 60000 and pen 8 at 61953.
        const std::size_t base = 59721 + 279 * pen;
        EXPECT_EQ(bytes.substr(base, 24), std::string(24, '\0'));
        EXPECT_EQ(bytes.substr(base + 24, 7), unnamed.toStdString() + '\0');
    }
    EXPECT_EQ(bytes.substr(63000, 32), std::string("\x03", 1) + std::string(31, '\0'));
    EXPECT_EQ(valueAt<int32_t>(bytes, 64000), 1000);
    EXPECT_EQ(valueAt<int32_t>(bytes, 64008), 1200);
    EXPECT_EQ(valueAt<int32_t>(bytes, 64016), 0);
    EXPECT_EQ(valueAt<int32_t>(bytes, 64024), 0);
    // The last 968 bytes complete the file to 65000, the length by which the next check recognises
    // it.
    EXPECT_EQ(bytes.substr(64032), std::string(968, '\0'));
}

TEST_F(RegMsgTest, OnlyAFileOfExactly65000BytesIsLeftAlone) {
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(64999),
                                   std::size_t(65000), std::size_t(65001), std::size_t(70000)}) {
        SCOPED_TRACE(size);
        test::writeFile(m_path, std::string(size, '\xAB'));
        create();
        const std::string bytes = contents();
        ASSERT_EQ(bytes.size(), 65000u);
        // Only the length is examined, not the contents: 65000 bytes of filler pass as a valid
        // file and stay as they are.
        if (size == 65000) {
            EXPECT_EQ(bytes, std::string(65000, '\xAB'));
            continue;
        }
        EXPECT_EQ(valueAt<uint8_t>(bytes, 128 * 200), 6);
        EXPECT_EQ(bytes.substr(60000 + 24, 7), unnamed.toStdString() + '\0');
        EXPECT_EQ(valueAt<uint8_t>(bytes, 63000), 3);
        EXPECT_EQ(valueAt<int32_t>(bytes, 64008), 1200);
        // What the layout does not cover keeps the old bytes; bytes the file lacked are zero.
        const char kept = size > 58496 ? '\xAB' : '\0';
        // The reset writes the default values over the old contents instead of starting from an
        // empty file. Sizes 0 and 1 have nothing at this offset, so zero appears there; the larger
        // files keep their filler.
        EXPECT_EQ(valueAt<char>(bytes, 58496), kept);
        EXPECT_EQ(valueAt<char>(bytes, 59721), kept); // pen 0's colour record
        // This byte lies in pen 1's name field, behind the name and its zero byte. The reset
        // writes just those seven bytes, so the rest of the field keeps its filler.
        EXPECT_EQ(valueAt<char>(bytes, 60000 + 24 + 100), size > 60124 ? '\xAB' : '\0');
        EXPECT_EQ(valueAt<char>(bytes, 64999), size > 64999 ? '\xAB' : '\0');
    }
    fs::remove(m_path);
    fs::create_directory(m_path);
    create();
    EXPECT_TRUE(fs::is_directory(m_path));
}

TEST_F(RegMsgTest, FreshFileGivesTheCreationTableAndKeepsUnstoredFields) {
    create();
    // The table is filled with other values beforehand, so a stored field that loading skips, or
    // an unstored one that it overwrites, shows in the comparison.
    EngraveParamTable table = variedTable();
    ASSERT_TRUE(loadPenTable(m_path, table));
    const EngraveParamTable creation = regMsgCreationTable();
    for (int pen = 0; pen < engraveParamCount; ++pen) {
        SCOPED_TRACE(pen);
        EXPECT_EQ(storedFields(table[pen]), storedFields(creation[pen]));
        EXPECT_EQ(table[pen].number, pen);
        EXPECT_EQ(table[pen].customSpeed, 3.0f);
        EXPECT_EQ(table[pen].useCount, 9);
    }
}

TEST_F(RegMsgTest, LoadingAMissingOrShortFileKeepsWhatItCannotRead) {
    EngraveParamTable table = variedTable();
    // Failure must leave the caller's table as it was, since it may already hold usable values.
    EXPECT_FALSE(loadPenTable(m_path, table));
    EXPECT_EQ(storedFields(table[5]), storedFields(variedTable()[5]));

    // A file that ends inside pen 1's record: pen 0 whole, pen 1 up to slot 2, the rest kept.
    create();
    // The file is cut to 147 bytes, three bytes into slot 2 of pen 1. A short file still counts as
    // loaded; the result is false only when it cannot be opened at all.
    test::writeFile(m_path, contents().substr(0, 128 + 8 * 2 + 3));
    ASSERT_TRUE(loadPenTable(m_path, table));
    EXPECT_EQ(table[0].workMode, 6);
    EXPECT_EQ(table[0].halftoneSpacing, 0.3);
    EXPECT_EQ(table[1].workMode, 6);
    EXPECT_EQ(table[1].sweepDirection, 1);
    // The float at 144 needs four bytes and the file has three, so the value is not assembled from
    // a part: pen 1 keeps its earlier 1.5.
    EXPECT_EQ(table[1].outlineSpeed, variedTable()[1].outlineSpeed);
    EXPECT_EQ(storedFields(table[2]), storedFields(variedTable()[2]));
}

TEST_F(RegMsgTest, SavedTableReadsBackAndEverythingElseIsKept) {
    // An existing file of odd length with marked unused areas and name fields.
    std::string old(65001, '\xCD');
    test::writeFile(m_path, old);
    const EngraveParamTable saved = variedTable();
    // The entry gives colour, pen, order and name, so this one is for pen 2. Its colour is split
    // into channels from the lowest byte up: 0x00030201 becomes 1, 2 and 3.
    ASSERT_TRUE(savePenTable(m_path, saved, {{0x00030201, 2, 1, "ab"}}));
    const std::string bytes = contents();
    // Saving writes into the file in place and does not bring it to 65000 bytes; that is left to
    // createOrVerifyRegMsg.
    ASSERT_EQ(bytes.size(), 65001u);
    EngraveParamTable loaded;
    ASSERT_TRUE(loadPenTable(m_path, loaded));
    for (int pen = 0; pen < engraveParamCount; ++pen)
        EXPECT_EQ(storedFields(loaded[pen]), storedFields(saved[pen])) << pen;
    EXPECT_EQ(loaded[3].number, 0); // not stored
    const std::size_t colour = 59721 + 279 * 2;
    EXPECT_EQ(valueAt<int32_t>(bytes, colour), 1);
    EXPECT_EQ(valueAt<int32_t>(bytes, colour + 8), 2);
    EXPECT_EQ(valueAt<int32_t>(bytes, colour + 16), 3);
    EXPECT_EQ(bytes.substr(colour + 24, 3), std::string("ab\0", 3));
    // The name takes three of the field's 255 bytes, counting its zero byte, and the other 252 are
    // not cleared. Readers must therefore stop at the first zero byte.
    EXPECT_EQ(bytes.substr(colour + 27, 252), std::string(252, '\xCD')); // rest of the name field
    EXPECT_EQ(bytes.substr(58496, 1225), old.substr(58496, 1225));       // unused
    EXPECT_EQ(bytes.substr(59721, 279 * 2), old.substr(59721, 279 * 2)); // pens 0 and 1
    EXPECT_EQ(bytes.substr(colour + 279), old.substr(colour + 279));     // pens 3 to 8 and on
}

TEST_F(RegMsgTest, SavingNeedsAnExistingFileAndExtendsAShortOne) {
    // Saving does not create the file, so a missing one is reported as failure and stays missing.
    EXPECT_FALSE(savePenTable(m_path, variedTable(), {}));
    EXPECT_FALSE(fs::exists(m_path));
    fs::create_directory(m_path);
    EXPECT_FALSE(savePenTable(m_path, variedTable(), {}));
    fs::remove(m_path);

    test::writeFile(m_path, "short");
    ASSERT_TRUE(savePenTable(m_path, variedTable(), {{0, 1, 1, "x"}, {0, 9, 2, "nine"}}));
    EXPECT_EQ(fs::file_size(m_path), 60728u);
    ASSERT_TRUE(savePenTable(m_path, variedTable(), {{0, 8, 1, "eight"}}));
    // The file grows just as far as the last byte written: pen 8's record starts at 61953, and 24
    // bytes of channels plus "eight" with its zero byte end at 61983.
    EXPECT_EQ(fs::file_size(m_path), 59721u + 279 * 8 + 24 + 6);
    const std::string bytes = contents();
    EXPECT_EQ(bytes.substr(59721 + 279 * 8 + 24), std::string("eight\0", 6));
    // Colour records exist only up to pen 8, so the entry for pen 9 is dropped without making the
    // save fail.
    EXPECT_EQ(bytes.find("nine"), std::string::npos);
}

// Pens 1 and 8 return what was saved. Pen 0 has a record too, but creation leaves it zero, hence
// an empty name. Pens 9 and 300 have no record and get colour 0 with the name passed in.
TEST_F(RegMsgTest, PenListTakesColoursUpToPenEightAndNamesTheRest) {
    create();
    ASSERT_TRUE(savePenTable(m_path, regMsgCreationTable(),
                             {{0x00FF8001, 1, 1, "red"}, {0x00102030, 8, 2, "\xBA\xEC"}}));
    LayerRing drawing = test::buildDrawing({{0, {}}, {1, {}}, {8, {}}, {9, {}}, {300, {}}});
    const std::optional<std::vector<PenListEntry>> list =
        buildPenList(m_path, drawing.head(), unnamed);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 5u);
    const std::pair<uint32_t, std::string> expected[] = {{0, ""},
                                                         {0x00FF8001, "red"},
                                                         {0x00102030, "\xBA\xEC"},
                                                         {0, unnamed.toStdString()},
                                                         {0, unnamed.toStdString()}};
    const int pens[] = {0, 1, 8, 9, 300};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*list)[i].pen, pens[i]);
        // The order is the place in the drawing, counted from 1, and not the saved one: pen 8 was
        // saved with order 2 but is third here.
        EXPECT_EQ((*list)[i].order, i + 1);
        EXPECT_EQ((*list)[i].colour, expected[i].first);
        EXPECT_EQ((*list)[i].name, expected[i].second);
    }
    // An empty drawing gives an empty list, while a file that cannot be read gives no list at all.
    // Callers have to tell the two apart.
    EXPECT_TRUE(buildPenList(m_path, nullptr, unnamed)->empty());
    EXPECT_FALSE(buildPenList((m_dir / "none").string(), drawing.head(), unnamed));
}

TEST_F(RegMsgTest, PenListSurvivesOddColourRecords) {
    create();
    std::string bytes = contents();
    const std::size_t pen3 = 59721 + 279 * 3;
    // Each channel is a full 32-bit integer in the file, but only its low byte counts: 0x1FF gives
    // FF, -1 gives FF and 0x100 gives 00. With the first channel lowest, that makes 0x0000FFFF.
    const int32_t channels[3] = {0x1FF, -1, 0x100};
    std::memcpy(bytes.data() + pen3, &channels[0], 4);
    std::memcpy(bytes.data() + pen3 + 8, &channels[1], 4);
    std::memcpy(bytes.data() + pen3 + 16, &channels[2], 4);
    // This fills the name field to its last byte, so reading has to stop at the end of the field.
    // Going on to look for a zero byte would run into pen 4's record.
    std::memset(bytes.data() + pen3 + 24, 'n', 255); // a name without its zero byte
    test::writeFile(m_path, bytes);
    LayerRing drawing = test::buildDrawing({{3, {}}, {5, {}}});
    std::optional<std::vector<PenListEntry>> list = buildPenList(m_path, drawing.head(), unnamed);
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[0].colour, 0x0000FFFFu); // each channel keeps its low byte
    EXPECT_EQ((*list)[0].name, std::string(255, 'n'));

    // A file that ends inside pen 5's name: the bytes it lacks read as zero.
    test::writeFile(m_path, bytes.substr(0, 59721 + 279 * 5 + 27));
    list = buildPenList(m_path, drawing.head(), unnamed);
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[1].colour, 0u);
    // Three bytes of the name remain, which is one and a half characters. Reading returns them as
    // they are; cutting at whole characters happens only when saving.
    EXPECT_EQ((*list)[1].name, unnamed.left(3).toStdString());
}

// The field has 255 bytes and the zero byte needs one, so at most 254 are left for the name. The
// even name fills them with 127 characters. The odd one stops at 253, 1 + 126 * 2, because byte
// 254 would be the first half of a character.
TEST_F(RegMsgTest, LongNamesAreCutToWholeCharactersWithinTheField) {
    create();
    const std::string wide = "\xBA\xEC"; // one double-byte character
    std::string evenName;
    for (int i = 0; i < 130; ++i)
        evenName += wide; // 260 bytes
    const std::string oddName = "a" + evenName;
    ASSERT_TRUE(
        savePenTable(m_path, regMsgCreationTable(),
                     {{0, 1, 1, evenName}, {0, 2, 2, oddName}, {0, 3, 3, std::string(300, 'z')}}));
    LayerRing drawing = test::buildDrawing({{1, {}}, {2, {}}, {3, {}}, {4, {}}});
    const std::vector<PenListEntry> list = *buildPenList(m_path, drawing.head(), unnamed);
    EXPECT_EQ(list[0].name, evenName.substr(0, 254));
    EXPECT_EQ(list[1].name, oddName.substr(0, 253));
    EXPECT_EQ(list[2].name, std::string(254, 'z'));
    EXPECT_EQ(list[3].name, unnamed.toStdString()); // the neighbour record is intact
}

TEST_F(RegMsgTest, DataCoordinatePositionFromTheFirstByteOfItsSlot) {
    EXPECT_EQ(readDataCoordinatePosition(m_path), 3);
    create();
    std::string bytes = contents();
    EXPECT_EQ(readDataCoordinatePosition(m_path), 3);
    // Values from 1 to 9 are accepted as stored; the samples just outside, 0 and 10, and the
    // largest byte, 255, all give the default of 3.
    const std::pair<uint8_t, int> cases[] = {{1, 1}, {7, 7}, {9, 9}, {0, 3}, {10, 3}, {255, 3}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(int(stored));
        bytes[63000] = static_cast<char>(stored);
        test::writeFile(m_path, bytes);
        EXPECT_EQ(readDataCoordinatePosition(m_path), expected);
    }
    bytes[63000] = 5;
    // One byte at 63000 is enough: a file of 63001 bytes still yields 5. Cut one byte shorter, it
    // yields the default, as a missing file does.
    test::writeFile(m_path, bytes.substr(0, 63001));
    EXPECT_EQ(readDataCoordinatePosition(m_path), 5);
    test::writeFile(m_path, bytes.substr(0, 63000));
    EXPECT_EQ(readDataCoordinatePosition(m_path), 3);
}

} // namespace
} // namespace brenvox
