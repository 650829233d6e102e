// QX_Setup through dlopen of the built library, as the program that calls it binds it.
#include "setuplib/Kestrup.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>

namespace brenvox {
namespace {

namespace fs = std::filesystem;

class Kestrup : public testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves every undefined function at loading, so a missing one fails at the
        // assertion below and not in the middle of a test.
        m_library = dlopen(BRENVOX_KESTRUP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        m_setup = reinterpret_cast<QX_SetupFunction>(dlsym(m_library, "QX_Setup"));
        ASSERT_NE(m_setup, nullptr) << dlerror();
        m_dir = test::makeTempDir("setup");
    }
    void TearDown() override {
        // TearDown() also runs after a failed assertion in SetUp(), when the handle may be null.
        if (m_library)
            dlclose(m_library);
    }

    void* m_library = nullptr;
    QX_SetupFunction m_setup = nullptr;
    fs::path m_dir;
};

TEST_F(Kestrup, WritesThreeLinesWithCarriageReturns) {
    EXPECT_EQ(m_setup("x", m_dir.c_str(), 7, "abc"), 1);
    EXPECT_EQ(test::readFile(m_dir / "startParam.pkp"), "abc\r\n7\r\n&&\r\n");
    // Exactly one entry means that no temporary file stays beside the result.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(Kestrup, TrailingSeparatorGivesTheSameFileAndReplacesIt) {
    // The old content is longer than any of the new ones, so a file overwritten without being cut
    // short would show leftover letters.
    test::writeFile(m_dir / "startParam.pkp", std::string(100, 'o'));
    const std::pair<std::string, int32_t> cases[] = {
        {m_dir.string() + "/", -12}, {m_dir.string() + "\\", 2147483647}, {m_dir.string(), 0}};
    for (const auto& [directory, number] : cases) {
        SCOPED_TRACE(directory);
        EXPECT_EQ(m_setup("C:\\Work\\", directory.c_str(), number, "D:\\Out"), 1);
        EXPECT_EQ(test::readFile(m_dir / "startParam.pkp"),
                  "D:\\Out\r\n" + std::to_string(number) + "\r\n&&\r\n");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(Kestrup, ReportsZeroWhenTheFileCannotBeCreated) {
    EXPECT_EQ(m_setup("x", (m_dir / "missing").c_str(), 1, "a"), 0);
    // A directory that already has the file's name blocks its creation even though the parent is
    // writable.
    fs::create_directory(m_dir / "startParam.pkp");
    EXPECT_EQ(m_setup("x", m_dir.c_str(), 1, "a"), 0);
    EXPECT_EQ(m_setup("x", nullptr, 1, "a"), 0);
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
}

TEST_F(Kestrup, AFullDiskKeepsTheOldFileAndReportsZero) {
    test::FullDisk disk;
    BRENVOX_REQUIRE_FULL_DISK(disk);
    // This write must come before fill(), since it provides the old content that has to survive
    // the failed one.
    ASSERT_EQ(m_setup("x", disk.dir().c_str(), 5, "old"), 1);
    disk.fill();
    EXPECT_EQ(m_setup("x", disk.dir().c_str(), 6, "new"), 0);
    EXPECT_EQ(test::readFile(disk.dir() / "startParam.pkp"), "old\r\n5\r\n&&\r\n");
    // The file, the filler, and no temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.dir()), fs::directory_iterator()), 2);
}

TEST_F(Kestrup, EmptyAndMissingTextsWriteAnEmptyFirstLine) {
    fs::create_directory(m_dir / "a");
    // Null texts count as empty ones, so the first line is only its line ending.
    EXPECT_EQ(m_setup(nullptr, (m_dir / "a").c_str(), 5, nullptr), 1);
    EXPECT_EQ(test::readFile(m_dir / "a" / "startParam.pkp"), "\r\n5\r\n&&\r\n");
    EXPECT_EQ(m_setup("", (m_dir / "a").c_str(), 5, ""), 1);
    EXPECT_EQ(test::readFile(m_dir / "a" / "startParam.pkp"), "\r\n5\r\n&&\r\n");
}

} // namespace
} // namespace brenvox
