// The file utility: ranges, new files, deletion, and the exception for files that cannot open.
#include "model/FileUtility.h"
#include "platform/FileException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace brenvox {
namespace {

TEST(FileUtility, WritesReadsRangesAndDeletes) {
    const std::string path = (test::makeTempDir() / "Settings").string();
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(fileSize(path), 0u);
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_TRUE(writeNewFile(path, bytes));
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(fileSize(path), 10u);

    std::vector<uint8_t> buffer(4, 0);
    EXPECT_EQ(readFileRange(path, 3, buffer), 4u);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{4, 5, 6, 7}));
    // Past the end: only what is there.
    buffer.assign(4, 0);
    EXPECT_EQ(readFileRange(path, 8, buffer), 2u);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{9, 10, 0, 0}));
    // At the very end nothing; beyond it the reading starts at the beginning.
    EXPECT_EQ(readFileRange(path, 10, buffer), 0u);
    buffer.assign(4, 0);
    EXPECT_EQ(readFileRange(path, 11, buffer), 4u);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 3, 4}));

    // A new file replaces the old contents entirely.
    EXPECT_TRUE(writeNewFile(path, std::vector<uint8_t>{42}));
    EXPECT_EQ(fileSize(path), 1u);

    EXPECT_TRUE(deleteFile(path));
    EXPECT_FALSE(fileExists(path));
    EXPECT_FALSE(deleteFile(path));
}

TEST(FileUtility, OpenFailuresThrowTheFileException) {
    const std::string missing = (test::makeTempDir() / "missing" / "RegMsg").string();
    std::vector<uint8_t> buffer(4);
    EXPECT_THROW(readFileRange(missing, 0, buffer), platform::FileException);
    try {
        writeNewFile(missing, buffer);
        ADD_FAILURE() << "no exception";
    } catch (const platform::FileException& error) {
        EXPECT_EQ(error.path(), missing);
        EXPECT_NE(error.error(), 0);
    }
}

} // namespace
} // namespace brenvox
