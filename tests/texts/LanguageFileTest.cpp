// Language files: the complete file the table writes, the byte scan that reads one, and the
// rule that an existing file is never touched.
#include "texts/LanguageFile.h"
#include "texts/TextTable.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QList>

#include <filesystem>
#include <map>

namespace brenvox {
namespace {

namespace fs = std::filesystem;

TextTable builtInTable() {
    TextTable table;
    table.fillBuiltIn();
    return table;
}

// Every entry whose text differs from the built-in table, as (segment, entry) -> text.
std::map<std::pair<int, int>, QByteArray> changedEntries(const TextTable& table) {
    const TextTable builtIn = builtInTable();
    std::map<std::pair<int, int>, QByteArray> changed;
    for (int segment = 0; segment < TextTable::segmentCount; ++segment) {
        for (int entry = 0; entry < TextTable::segmentSize(segment); ++entry) {
            if (table.text(segment, entry) != builtIn.text(segment, entry))
                changed[{segment, entry}] = table.text(segment, entry);
        }
    }
    return changed;
}

TEST(LanguageFile, NumbersChooseFiles) {
    EXPECT_STREQ(languageFileName(0), "che1.txt");
    EXPECT_STREQ(languageFileName(1), "che2.txt");
    EXPECT_STREQ(languageFileName(2), "eng.txt");
    EXPECT_STREQ(languageFileName(3), "jan.txt");
    EXPECT_STREQ(languageFileName(4), "che1.txt");
    EXPECT_STREQ(languageFileName(-1), "che1.txt");
}

TEST(LanguageFile, CompleteFileHoldsEverySegmentAndEntryInOrder) {
    const QByteArray bytes = languageFileBytes(builtInTable());
    EXPECT_TRUE(
        bytes.startsWith("segment0;\nNo0;[\xCA\xF4\xD0\xD4\xC9\xE8\xD6\xC3];\nsegment1;\n"));
    EXPECT_TRUE(bytes.contains("segment5;\n"));
    EXPECT_TRUE(bytes.contains("No8;[\xCE\xB4\xC3\xFC\xC3\xFB];\nNo9;["));
    EXPECT_TRUE(bytes.contains("No10;[];\n")); // empty texts are written too
    EXPECT_TRUE(bytes.endsWith("No12;[];\n"));
    EXPECT_FALSE(bytes.contains('\r'));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 25 + 350 + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    int segmentLines = 0;
    int entryLines = 0;
    for (const QByteArray& line : lines) {
        segmentLines += line.startsWith("segment") ? 1 : 0;
        entryLines += line.startsWith("No") && line.endsWith("];") ? 1 : 0;
    }
    EXPECT_EQ(segmentLines, 25);
    EXPECT_EQ(entryLines, 350);
}

TEST(LanguageFile, WrittenFileReadsBackAsTheTable) {
    TextTable source = builtInTable();
    // Every entry gets a text of its own, so that a line read into the wrong entry shows.
    for (int segment = 0; segment < TextTable::segmentCount; ++segment) {
        for (int entry = 0; entry < TextTable::segmentSize(segment); ++entry)
            source.setText(segment, entry,
                           "t" + QByteArray::number(segment) + "." + QByteArray::number(entry) +
                               source.text(segment, entry));
    }
    TextTable loaded = builtInTable();
    loadLanguageBytes(loaded, languageFileBytes(source));
    EXPECT_EQ(changedEntries(loaded), changedEntries(source));

    // The built-in texts survive their own file unchanged.
    TextTable again = builtInTable();
    loadLanguageBytes(again, languageFileBytes(builtInTable()));
    EXPECT_TRUE(changedEntries(again).empty());
}

struct ScanCase {
    const char* name;
    QByteArray bytes;
    std::map<std::pair<int, int>, QByteArray> expected; // the entries that change, and to what
};

void PrintTo(const ScanCase& scanCase, std::ostream* out) {
    *out << scanCase.name;
}

std::string caseName(const testing::TestParamInfo<ScanCase>& info) {
    return info.param.name;
}

QByteArray repeated(const QByteArray& piece, int times) {
    QByteArray bytes;
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

class LanguageScanTest : public testing::TestWithParam<ScanCase> {};

TEST_P(LanguageScanTest, ChangesExactlyTheExpectedEntries) {
    TextTable table = builtInTable();
    loadLanguageBytes(table, GetParam().bytes);
    EXPECT_EQ(changedEntries(table), GetParam().expected);
}

const ScanCase scanCases[] = {
    {"OneEntry", "segment3;\nNo0;[abc];\n", {{{3, 0}, "abc"}}},
    {"EmptyTextKeepsBuiltIn", "segment3;\nNo0;[];\nNo1;[x];\n", {{{3, 1}, "x"}}},
    {"ClosingBracketEndsText", "segment3;\nNo1;[ab]cd];\n", {{{3, 1}, "ab"}}},
    // 0x81 0x5D is one GBK character whose second byte is "]".
    {"DoubleByteWithBracketTrailEndsText",
     "segment3;\nNo1;[\xB0\xA1\x81]\xB0\xA1];\n",
     {{{3, 1}, "\xB0\xA1\x81"}}},
    {"EntryNumberBeyondSegmentIgnored",
     "segment4;\nNo99;[x];\nNo4;[y];\nNo3;[z];\n",
     {{{4, 3}, "z"}}},
    {"SingleEntrySegmentTakesAnyNumber",
     "segment0;\nNo7;[t];\nsegment2;\nNo100;[g];\n",
     {{{0, 0}, "t"}, {{2, 0}, "g"}}},
    {"SegmentTwentyAllEntries",
     "segment20;\nNo0;[a];\nNo62;[Y];\nNo64;[z];\nNo65;[no];\n",
     {{{20, 0}, "a"}, {{20, 62}, "Y"}, {{20, 64}, "z"}}},
    {"ThreeDigitEntryNumbersRead",
     "segment20;\nNo064;[z];\nNo123;[n];\nNo6;[s];\n",
     {{{20, 64}, "z"}, {{20, 6}, "s"}}},
    {"SegmentOutsideTableIgnored", "segment25;\nNo0;[x];\nsegment999;\nNo0;[y];\n", {}},
    {"SegmentWithoutDigitsSkipped", "segment;\nNo;[x];\nsegment3;\nNo2;[y];\n", {{{3, 2}, "y"}}},
    {"EntryWithoutBracketsSkipped", "segment3;\nNo0;[abc\nNo1;d];\nNo2;[e];\n", {{{3, 2}, "e"}}},
    {"LaterLineWins", "segment3;\nNo0;[a];\nNo0;[b];\n", {{{3, 0}, "b"}}},
    {"LineSetsOnlyItsOwnSegment",
     "segment6;\nNo22;[z];\nsegment7;\nNo1;[w];\n",
     {{{6, 22}, "z"}, {{7, 1}, "w"}}},
    // "No" and a digit inside a text start an entry there: the text loses its "]" and the new
    // entry has no "[".
    {"TextWithNoAndDigitBreaksEntries", "segment3;\nNo0;[aNo5x];\nNo1;[b];\n", {{{3, 1}, "b"}}},
    {"TextWithNoAndLetterIsKept", "segment3;\nNo0;[Now];\n", {{{3, 0}, "Now"}}},
    // The word "segment" inside a text starts a segment there; the rest is read as segment 1.
    {"TextWithSegmentBreaksEntries", "segment3;\nNo0;[a segment b];\nNo1;[c];\n", {}},
    // The last byte of the file closes the scan, so a file must not end in the "]".
    {"LastByteIsNotScanned", "segment3;\nNo0;[abc]", {}},
    {"WithoutFinalLineFeed", "segment3;\nNo0;[abc];", {{{3, 0}, "abc"}}},
    {"SegmentWordAtEndIgnored", "segment3;\nNo0;[a];\nsegment", {{{3, 0}, "a"}}},
    {"NumbersAtEndOfFile", "segment3;\nNo0;[a];\nNo1", {{{3, 0}, "a"}}},
    {"TruncatedSegment", "segment3", {}},
    {"Empty", "", {}},
    {"OnlyBrackets", "[]]][[", {}},
    {"CarriageReturnsStayInTexts", "segment3;\r\nNo0;[a\r];\r\n", {{{3, 0}, "a\r"}}},
    // Only the first 99 segments are read; the 100th one is passed over.
    {"SegmentsBeyondNinetyNineIgnored",
     repeated("segment3;\nNo0;[a];\n", 99) + "segment3;\nNo0;[last];\nNo1;[b];\n",
     {{{3, 0}, "a"}}},
    // Only the first 199 entries of a segment are read, and the 199th ends where the 200th
    // starts.
    {"EntriesBeyondOneNinetyNineIgnored",
     "segment3;\n" + repeated("No0;[a];\n", 198) + "No2;[c\nNo1;[b];\n",
     {{{3, 0}, "a"}}},
};

INSTANTIATE_TEST_SUITE_P(Quirks, LanguageScanTest, testing::ValuesIn(scanCases), caseName);

TEST(LanguageFile, MissingOrCutFileIsWrittenOtherExistingOnesNeverTouched) {
    const fs::path dir = test::makeTempDir("lang");
    const std::string path = (dir / "che1.txt").string();
    const TextTable table = builtInTable();
    EXPECT_EQ(writeLanguageFileIfMissing(path, table), LanguageFileWrite::Written);
    EXPECT_EQ(test::readFile(path), languageFileBytes(table).toStdString());

    test::writeFile(path, "segment3;\nNo0;[mine];\n");
    EXPECT_EQ(writeLanguageFileIfMissing(path, table), LanguageFileWrite::Existed);
    EXPECT_EQ(test::readFile(path), "segment3;\nNo0;[mine];\n");

    // What a full disk left of an earlier start is written again; the operator's files stay.
    const std::string complete = languageFileBytes(table).toStdString();
    struct Case {
        const char* name;
        std::string bytes;
        LanguageFileWrite result;
    };
    for (const Case& c :
         {Case{"empty", "", LanguageFileWrite::Written},
          Case{"one block", complete.substr(0, 4096), LanguageFileWrite::Written},
          Case{"all but the last byte", complete.substr(0, complete.size() - 1),
               LanguageFileWrite::Written},
          Case{"complete", complete, LanguageFileWrite::Existed},
          Case{"cut and edited", complete.substr(0, 4095) + "X", LanguageFileWrite::Existed},
          Case{"longer", complete + "segment25;\n", LanguageFileWrite::Existed}}) {
        SCOPED_TRACE(c.name);
        test::writeFile(dir / "cut.txt", c.bytes);
        EXPECT_EQ(writeLanguageFileIfMissing((dir / "cut.txt").string(), table), c.result);
        EXPECT_EQ(test::readFile(dir / "cut.txt"),
                  c.result == LanguageFileWrite::Written ? complete : c.bytes);
    }

    fs::create_directory(dir / "eng.txt");
    EXPECT_EQ(writeLanguageFileIfMissing((dir / "eng.txt").string(), table),
              LanguageFileWrite::Failed);
    EXPECT_TRUE(fs::is_directory(dir / "eng.txt"));
    EXPECT_EQ(writeLanguageFileIfMissing((dir / "no" / "jan.txt").string(), table),
              LanguageFileWrite::Failed);
}

TEST(LanguageFile, WritesTheMissingOnesOfFour) {
    const fs::path dir = test::makeTempDir("lang");
    test::writeFile(dir / "jan.txt", "kept");
    writeMissingLanguageFiles(dir.string() + "/", builtInTable());
    const std::string complete = languageFileBytes(builtInTable()).toStdString();
    TextTable english;
    english.fillBuiltIn(TextLanguage::English);
    EXPECT_EQ(test::readFile(dir / "che1.txt"), complete);
    EXPECT_EQ(test::readFile(dir / "che2.txt"), complete);
    EXPECT_EQ(test::readFile(dir / "eng.txt"), languageFileBytes(english).toStdString());
    EXPECT_EQ(test::readFile(dir / "jan.txt"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
}

// The program's own files of every language read back as exactly the texts written: no text
// holds a byte sequence the scan would take for a segment, an entry number or the end of a text.
TEST(LanguageFile, EveryLanguageReadsBackExactly) {
    for (const TextLanguage language :
         {TextLanguage::Chinese, TextLanguage::English, TextLanguage::Japanese}) {
        SCOPED_TRACE(static_cast<int>(language));
        TextTable written;
        written.fillBuiltIn(language);
        // The scan leaves an entry whose text is empty as it was: start from other texts.
        TextTable read;
        read.fillBuiltIn(language == TextLanguage::English ? TextLanguage::Japanese
                                                           : TextLanguage::English);
        loadLanguageBytes(read, languageFileBytes(written));
        for (int segment = 0; segment < TextTable::segmentCount; ++segment) {
            for (int entry = 0; entry < TextTable::segmentSize(segment); ++entry) {
                if (!written.text(segment, entry).isEmpty()) {
                    EXPECT_EQ(read.text(segment, entry), written.text(segment, entry))
                        << segment << "," << entry;
                }
            }
        }
    }
}

TEST(LanguageFile, LoadingAFileThatCannotBeOpenedKeepsTheTable) {
    const fs::path dir = test::makeTempDir("lang");
    TextTable table = builtInTable();
    EXPECT_FALSE(loadLanguageFile(table, (dir / "missing.txt").string()));
    fs::create_directory(dir / "dir.txt");
    EXPECT_FALSE(loadLanguageFile(table, (dir / "dir.txt").string()));
    EXPECT_TRUE(changedEntries(table).empty());

    test::writeFile(dir / "eng.txt", "segment5;\nNo8;[Unnamed];\n");
    EXPECT_TRUE(loadLanguageFile(table, (dir / "eng.txt").string()));
    EXPECT_EQ(changedEntries(table),
              (std::map<std::pair<int, int>, QByteArray>{{{5, 8}, "Unnamed"}}));
}

} // namespace
} // namespace brenvox
