// The built-in texts: every segment's size, GBK bytes, lossless decoding, lookups outside.
#include "texts/TextTable.h"
#include "texts/BuiltInTexts.h"
#include "texts/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace brenvox {
namespace {

TEST(TextTable, SegmentSizesAddUpToTheTable) {
    EXPECT_EQ(std::accumulate(TextTable::SegmentSizes.begin(), TextTable::SegmentSizes.end(), 0),
              TextTable::entryCount);
    EXPECT_EQ(TextTable::segmentSize(20), 65);
    EXPECT_EQ(TextTable::segmentSize(-1), 0);
    EXPECT_EQ(TextTable::segmentSize(25), 0);
    for (int segment = 0; segment < TextTable::segmentCount; ++segment) {
        SCOPED_TRACE(segment);
        const int size = TextTable::segmentSize(segment);
        // An entry that exists gives a non-null pointer, even for an empty text, and the index one
        // past the end gives null. Checking both sides ties the length of each built-in segment to
        // SegmentSizes: segment 20 must have entry 64 and no entry 65.
        EXPECT_NE(builtInText(segment, size - 1), nullptr);
        EXPECT_EQ(builtInText(segment, size), nullptr);
    }
}

TEST(TextTable, BuiltInTextsAreGbkAndDecodeBackExactly) {
    TextTable table;
    // Before fillBuiltIn() the entry exists but is empty, so the text found below comes from the
    // fill.
    EXPECT_TRUE(table.text(5, 8).isEmpty());
    table.fillBuiltIn();
    // "未命名" in code page 936.
    EXPECT_EQ(table.text(5, 8), QByteArray("\xCE\xB4\xC3\xFC\xC3\xFB"));
    EXPECT_EQ(table.text(14, 26), QByteArray("Doc"));
    // The tab stays in the stored text; it parts the caption from its shortcut.
    EXPECT_EQ(table.unicodeText(17, 0), QString::fromUtf8("取消 块区\tShift_D"));
    EXPECT_EQ(table.unicodeText(20, 62), QString::fromUtf8("Y镜像"));
    EXPECT_EQ(table.unicodeText(3, 0), QString::fromUtf8("文件不存在!"));
    // Counts empty texts over the whole table, 33 in the end. Emptying or filling a built-in text
    // changes the sum below, which lists the segments in rising order.
    int empty = 0;
    for (int segment = 0; segment < TextTable::segmentCount; ++segment) {
        for (int entry = 0; entry < TextTable::segmentSize(segment); ++entry) {
            SCOPED_TRACE(testing::Message() << segment << "," << entry);
            const QString original = QString::fromUtf8(builtInText(segment, entry));
            // Compares with the UTF-8 source, so a character lost on the way to GBK and back shows
            // here; the next check pins the stored bytes themselves.
            EXPECT_EQ(table.unicodeText(segment, entry), original);
            EXPECT_EQ(table.text(segment, entry), toGbk(original));
            empty += table.text(segment, entry).isEmpty() ? 1 : 0;
        }
    }
    // The empty entries of segments 3, 12, 17 to 24.
    EXPECT_EQ(empty, 5 + 1 + 3 + 1 + 3 + 3 + 9 + 2 + 2 + 4);
}

// The English and Japanese texts stand where the Chinese ones do: empty where those are, with
// the same shortcut after a tab, and GBK holds every character of them.
TEST(TextTable, TranslatedTextsMatchTheChineseOnesAndFitGbk) {
    for (const TextLanguage language : {TextLanguage::English, TextLanguage::Japanese}) {
        TextTable table;
        table.fillBuiltIn(language);
        for (int segment = 0; segment < TextTable::segmentCount; ++segment) {
            for (int entry = 0; entry < TextTable::segmentSize(segment); ++entry) {
                SCOPED_TRACE(testing::Message()
                             << static_cast<int>(language) << " " << segment << "," << entry);
                const QString chinese = QString::fromUtf8(builtInText(segment, entry));
                const QString text = QString::fromUtf8(builtInText(language, segment, entry));
                EXPECT_EQ(text.isEmpty(), chinese.isEmpty());
                // section() from field 1 gives what follows the first tab: "Shift_D" for segment
                // 17, entry 0, and an empty string when there is no tab. A shortcut missing from
                // one language therefore fails too.
                EXPECT_EQ(text.section(QLatin1Char('\t'), 1),
                          chinese.section(QLatin1Char('\t'), 1));
                // The table holds GBK bytes, so a character outside that code page would not come
                // back equal to the UTF-8 source.
                EXPECT_EQ(table.unicodeText(segment, entry), text);
                if (language == TextLanguage::English) {
                    // Code units below 128 are single bytes in GBK. An empty text passes, as
                    // all_of is true for an empty range.
                    EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                                            [](QChar c) { return c.unicode() < 128; }));
                }
            }
        }
        // Valid segments are 0 to 24, so 25 is the first one past the table.
        EXPECT_EQ(builtInText(language, 25, 0), nullptr);
    }
    EXPECT_STREQ(builtInText(TextLanguage::English, 22, 0), "&File");
    EXPECT_STREQ(builtInText(TextLanguage::Japanese, 3, 7), "領域を選択してください!");
    // The overload without a language gives the Chinese texts.
    EXPECT_STREQ(builtInText(TextLanguage::Chinese, 3, 7), builtInText(3, 7));
}

TEST(TextTable, EntriesOutsideTheSegmentsHaveNoText) {
    TextTable table;
    table.fillBuiltIn();
    // Indexes just past an end, such as entry 65 of the 65 in segment 20, as well as a segment
    // past the table and negative numbers. Reading one gives an empty text and writing one is
    // refused with false.
    for (const auto& [segment, entry] : std::vector<std::pair<int, int>>{
             {0, 1}, {3, 15}, {20, 65}, {24, 13}, {25, 0}, {-1, 0}, {4, -1}}) {
        SCOPED_TRACE(testing::Message() << segment << "," << entry);
        EXPECT_TRUE(table.text(segment, entry).isEmpty());
        EXPECT_FALSE(table.setText(segment, entry, "x"));
    }
    // The last entry of the last segment is still writable, which shows that the limit refuses 13
    // but not 12.
    EXPECT_TRUE(table.setText(24, 12, "last"));
    EXPECT_EQ(table.text(24, 12), QByteArray("last"));
}

TEST(TextTable, ProcessTableStartsWithTheBuiltInTexts) {
    // Neither call takes a table: both read the one the process shares, so a test that changes it
    // and leaves it changed can break this one. interfaceText() gives decoded text, textTable()
    // the GBK bytes.
    EXPECT_EQ(interfaceText(3, 2), QString::fromUtf8("文件数据有错!"));
    EXPECT_EQ(textTable().text(5, 8), QByteArray("\xCE\xB4\xC3\xFC\xC3\xFB"));
}

TEST(CodePage, IncompleteCharactersDoNotFail) {
    // A lead byte without its second byte, as a cut text may end, is dropped.
    EXPECT_EQ(fromGbk(QByteArray("a\x81")), QString("a"));
    // With only a lead byte nothing is left, and the result equals an empty string.
    EXPECT_EQ(fromGbk(QByteArray("\x81")), QString());
    EXPECT_EQ(fromGbk(QByteArray()), QString());
    // One-byte and two-byte characters mixed in one text must survive the round trip.
    EXPECT_EQ(fromGbk(toGbk(QString::fromUtf8("关于Dozaz(&A)"))),
              QString::fromUtf8("关于Dozaz(&A)"));
}

} // namespace
} // namespace brenvox
