// The start-up steps in an empty or prepared program directory.
#include "params/Startup.h"
#include "params/InterfaceSettings.h"
#include "params/RegMsg.h"
#include "platform/MessageService.h"
#include "texts/LanguageFile.h"
#include "texts/TextTable.h"

#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace brenvox {
namespace {

namespace fs = std::filesystem;

// The first-start test compares only the number of names, so an extra file fails it too. The
// language file isn't among them: start-up reads it but doesn't create it.
const char* const allFiles[] = {"che1.txt", "che2.txt",     "eng.txt",
                                "jan.txt",  "InterfaceMsg", "RegMsg"};

// Each test runs start-up in a program directory of its own.
class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        m_home = test::makeTempDir("home");
        // The old value is copied into a string before setenv() runs, because the pointer from
        // getenv() may not survive the change.
        m_previousHome = std::getenv("BRENVOX_HOME");
        setenv("BRENVOX_HOME", m_home.c_str(), 1);
    }
    void TearDown() override {
        setenv("BRENVOX_HOME", m_previousHome.c_str(), 1);
        // Start-up loads into the text table shared by the whole process, so a test's texts would
        // otherwise leak into the next one.
        textTable().fillBuiltIn();
    }
    // Maps each file name to its full contents, so comparing two snapshots shows added, missing
    // and changed files at once. It doesn't look into subdirectories.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(m_home))
            files[entry.path().filename().string()] = test::readFile(entry.path());
        return files;
    }
    // The language file is just the number's four bytes in the machine's own byte order, with no
    // text around it.
    void setLanguage(int32_t number) {
        test::writeFile(m_home / "language",
                        std::string(reinterpret_cast<const char*>(&number), sizeof number));
    }

    fs::path m_home;
    std::string m_previousHome;
};

// Compares every entry of the shared table with a freshly filled one, so a single text taken from
// a file is enough to make it false.
bool tableIsBuiltIn(TextLanguage language = TextLanguage::Chinese) {
    TextTable builtIn;
    builtIn.fillBuiltIn(language);
    for (int segment = 0; segment < TextTable::segmentCount; ++segment) {
        for (int entry = 0; entry < TextTable::segmentSize(segment); ++entry) {
            if (textTable().text(segment, entry) != builtIn.text(segment, entry))
                return false;
        }
    }
    return true;
}

TEST_F(StartupTest, FirstStartCreatesEveryFileAndSecondChangesNone) {
    const StartupSettings settings = runStartup();
    EXPECT_EQ(settings.programDirectory, m_home.string());
    // Without a language file the number is 0, which selects che1.txt.
    EXPECT_EQ(settings.languageNumber, 0);
    EXPECT_EQ(settings.languageFilePath, (m_home / "che1.txt").string());
    EXPECT_EQ(settings.regMsgPath, (m_home / "RegMsg").string());

    const std::map<std::string, std::string> first = snapshot();
    ASSERT_EQ(first.size(), std::size(allFiles));
    // The Chinese files hold the built-in texts, eng.txt and jan.txt their own language's.
    const std::pair<const char*, TextLanguage> files[] = {{"che1.txt", TextLanguage::Chinese},
                                                          {"che2.txt", TextLanguage::Chinese},
                                                          {"eng.txt", TextLanguage::English},
                                                          {"jan.txt", TextLanguage::Japanese}};
    for (const auto& [name, language] : files) {
        SCOPED_TRACE(name);
        TextTable texts;
        texts.fillBuiltIn(language);
        const std::string& bytes = first.at(name);
        EXPECT_EQ(bytes, languageFileBytes(texts).toStdString());
        // Lines end in a bare line feed, 25 + 350 = 375 of them; a carriage return anywhere would
        // fail the next check.
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 25 + 350);
        EXPECT_EQ(bytes.find('\r'), std::string::npos);
        EXPECT_NE(bytes.find("segment5;\n"), std::string::npos);
    }
    EXPECT_NE(first.at("che1.txt").find("No8;[\xCE\xB4\xC3\xFC\xC3\xFB];\n"), std::string::npos);
    EXPECT_NE(first.at("eng.txt").find("No8;[Unnamed];\n"), std::string::npos);
    const InterfaceSettings defaults;
    // The file is the raw memory image of a default InterfaceSettings, so a change to that
    // struct's layout changes the file format.
    EXPECT_EQ(first.at("InterfaceMsg"),
              std::string(reinterpret_cast<const char*>(&defaults), sizeof defaults));
    ASSERT_EQ(first.at("RegMsg").size(), 65000u);
    EngraveParamTable table;
    ASSERT_TRUE(loadPenTable(settings.regMsgPath, table));
    EXPECT_EQ(table[456].scanPrecision, 1000);
    // The offset is 59721 + 279 * 1 + 24, the name in pen 1's colour record. It holds the same
    // bytes as entry 8 of segment 5 above, closed by a zero.
    EXPECT_EQ(first.at("RegMsg").substr(60024, 7), std::string("\xCE\xB4\xC3\xFC\xC3\xFB\0", 7));
    EXPECT_TRUE(tableIsBuiltIn());

    const auto mtime = fs::last_write_time(m_home / "RegMsg");
    runStartup();
    EXPECT_EQ(snapshot(), first);
    // Equal contents wouldn't reveal a file rewritten with the same bytes; the unchanged write
    // time does.
    EXPECT_EQ(fs::last_write_time(m_home / "RegMsg"), mtime);
}

TEST_F(StartupTest, LanguageTwoWithoutFilesWritesAllFourAndLoadsEng) {
    setLanguage(2);
    const StartupSettings settings = runStartup();
    EXPECT_EQ(settings.languageNumber, 2);
    EXPECT_EQ(settings.languageFilePath, (m_home / "eng.txt").string());
    for (const char* name : {"che1.txt", "che2.txt", "eng.txt", "jan.txt"})
        EXPECT_TRUE(fs::is_regular_file(m_home / name)) << name;
    // The written "eng.txt" holds the English texts, so that is what shows.
    EXPECT_TRUE(tableIsBuiltIn(TextLanguage::English));
    EXPECT_EQ(interfaceText(22, 0), QStringLiteral("&File"));
}

TEST_F(StartupTest, LanguageThreeWithoutFilesShowsTheJapaneseTexts) {
    setLanguage(3);
    runStartup();
    EXPECT_TRUE(tableIsBuiltIn(TextLanguage::Japanese));
    EXPECT_EQ(interfaceText(22, 0), QString::fromUtf8("ファイル(&F)"));
    EXPECT_EQ(interfaceText(14, 29), QString::fromUtf8("とじる"));
}

TEST_F(StartupTest, ChosenFileIsTheOneLoaded) {
    test::writeFile(m_home / "che1.txt", "segment22;\nNo0;[che1];\n");
    test::writeFile(m_home / "eng.txt", "segment22;\nNo0;[&File];\nNo2;[&Open...\tCtrl+O];\n");
    // 7 has no file of its own and falls back to che1.txt like 0. For 3 the file doesn't exist at
    // first, so the text comes from the jan.txt that start-up writes itself.
    const std::pair<int32_t, QString> cases[] = {
        {2, "&File"}, {0, "che1"}, {7, "che1"}, {3, QString::fromUtf8("ファイル(&F)")}};
    for (const auto& [number, expected] : cases) {
        SCOPED_TRACE(number);
        setLanguage(number);
        runStartup();
        EXPECT_EQ(interfaceText(22, 0), expected);
    }
    setLanguage(2);
    runStartup();
    EXPECT_EQ(interfaceText(22, 2), "&Open...\tCtrl+O");
    // An entry the file lacks keeps the built-in Chinese text, even with the English file chosen.
    EXPECT_EQ(interfaceText(22, 1), QString::fromUtf8("新建(&N)\tCtrl+N")); // not in the file
    // The incomplete file is used as it is; start-up doesn't add the missing entries to it.
    EXPECT_EQ(test::readFile(m_home / "eng.txt"),
              "segment22;\nNo0;[&File];\nNo2;[&Open...\tCtrl+O];\n");
}

TEST_F(StartupTest, TranslatedUnnamedTextNamesNewColourRecordsAndHighPens) {
    test::writeFile(m_home / "che1.txt", "segment5;\nNo8;[Unnamed];\n");
    const StartupSettings settings = runStartup();
    const std::string bytes = test::readFile(m_home / "RegMsg");
    for (int pen = 1; pen <= 8; ++pen)
        EXPECT_EQ(bytes.substr(59721 + 279 * pen + 24, 8), std::string("Unnamed\0", 8)) << pen;

    // Pen 2 is among the eight records checked above and 12 is not, yet both must come out with
    // the translated name. The text passed to buildPenList() is the one just loaded from che1.txt.
    LayerRing drawing = test::buildDrawing({{2, {}}, {12, {}}});
    const std::optional<std::vector<PenListEntry>> list =
        buildPenList(settings.regMsgPath, drawing.head(), textTable().text(5, 8));
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[0].name, "Unnamed");
    EXPECT_EQ((*list)[1].name, "Unnamed");

    // An existing RegMsg keeps the names it was created with.
    test::writeFile(m_home / "che1.txt", "segment5;\nNo8;[Other];\n");
    runStartup();
    EXPECT_EQ(test::readFile(m_home / "RegMsg"), bytes);
}

TEST_F(StartupTest, SettingsFilesOfWrongLengthAreCompleted) {
    test::writeFile(m_home / "InterfaceMsg", std::string(111, '\x01'));
    // One byte short of the full 65000, which is enough for start-up to write the file again.
    test::writeFile(m_home / "RegMsg", std::string(64999, '\x01'));
    runStartup();
    const InterfaceSettings defaults;
    EXPECT_EQ(test::readFile(m_home / "InterfaceMsg"),
              std::string(reinterpret_cast<const char*>(&defaults), sizeof defaults));
    const std::string regMsg = test::readFile(m_home / "RegMsg");
    ASSERT_EQ(regMsg.size(), 65000u);
    EXPECT_EQ(regMsg[0], 6);
    // InterfaceMsg is replaced by the defaults throughout, but RegMsg is only partly rewritten:
    // its first byte is new, while the old byte at 59721, ahead of the colour records, survives.
    EXPECT_EQ(regMsg[59721], '\x01');
}

TEST_F(StartupTest, UnusableFilesAreLeftAndStartUpGoesOnSilently) {
    // The recorder has to exist before runStartup(), so that any message raised there would be
    // caught.
    const platform::RecordingMessageService messages;
    // A directory under a file's name makes both reading and writing that file fail, whatever
    // rights the test runs with.
    fs::create_directory(m_home / "che1.txt");
    fs::create_directory(m_home / "RegMsg");
    fs::create_directory(m_home / "InterfaceMsg");
    fs::create_directory(m_home / "language");
    runStartup();
    EXPECT_TRUE(fs::is_directory(m_home / "che1.txt"));
    EXPECT_TRUE(fs::is_directory(m_home / "InterfaceMsg"));
    EXPECT_TRUE(fs::is_directory(m_home / "RegMsg"));
    // One file that can't be written doesn't stop the others, and with che1.txt unreadable the
    // built-in texts stay in use.
    EXPECT_TRUE(fs::is_regular_file(m_home / "che2.txt"));
    EXPECT_TRUE(tableIsBuiltIn());
    EXPECT_TRUE(messages.texts().isEmpty());
}

} // namespace
} // namespace brenvox
