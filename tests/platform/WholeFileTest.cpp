// Whole-file reads that refuse what is no file, and replacements that keep the old file when
// the new one cannot be written whole.
#include "platform/WholeFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace brenvox::platform {
namespace {

using test::readFile;
using test::writeFile;

// A full disk: QSaveFile alone reports success for a small file whose buffered write failed and
// leaves the old file empty; the replacement must fail and keep the old bytes, in every mode.
TEST(WholeFile, AReplacementOnAFullDiskFailsAndKeepsTheOldFile) {
    test::FullDisk disk;
    BRENVOX_REQUIRE_FULL_DISK(disk);
    const std::string path = (disk.dir() / "settings").string();
    ASSERT_TRUE(replaceFile(path, QByteArrayView("old contents")));
    disk.fill();
    for (const ReplaceMode mode : {ReplaceMode::DirectWriteFallback, ReplaceMode::Atomic}) {
        for (const qsizetype size : {1, 100, 200000}) {
            SCOPED_TRACE(size);
            const QByteArray bytes(size, 'x');
            EXPECT_FALSE(replaceFile(path, bytes, mode));
            EXPECT_EQ(readFile(path), "old contents");
        }
    }
    // Nothing of the failed attempts stays behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(disk.dir()))
        ++entries;
    EXPECT_EQ(entries, 2); // the file and the filler
    EXPECT_FALSE(replaceFile((disk.dir() / "new").string(), QByteArrayView("x")));
    EXPECT_FALSE(std::filesystem::exists(disk.dir() / "new"));
}

TEST(WholeFile, OnlyRegularFilesAreRead) {
    const std::filesystem::path dir = test::makeTempDir("whole");
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A writer that keeps the pipe open would feed a read for ever.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    for (const std::string& path :
         {std::string("/dev/zero"), fifo, dir.string(), (dir / "missing").string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(readWholeFile(path));
        EXPECT_FALSE(readWholeFile(path, FileAccess::Read, 16));
        EXPECT_NE(probeFile(path, FileAccess::Read), FileProbe::Opened);
    }
    ::close(writer);
    EXPECT_EQ(probeFile((dir / "missing").string(), FileAccess::Read), FileProbe::Missing);
    EXPECT_EQ(probeFile("/dev/zero", FileAccess::Read), FileProbe::Unavailable);
}

TEST(WholeFile, AFileBeyondTheLimitIsRefusedBeforeItIsRead) {
    const std::filesystem::path dir = test::makeTempDir("whole");
    const std::string path = (dir / "sparse.plt").string();
    writeFile(path, "IN;");
    // Sparse: no block is taken, only the length is set.
    std::filesystem::resize_file(path, std::uintmax_t(wholeFileLimitBytes) + 1);
    EXPECT_FALSE(readWholeFile(path));
    // A prefix is still there for whoever asks for one.
    const std::optional<QByteArray> head = readWholeFile(path, FileAccess::Read, 3);
    ASSERT_TRUE(head);
    EXPECT_EQ(*head, QByteArray("IN;"));
    std::filesystem::resize_file(path, std::uintmax_t(wholeFileLimitBytes));
    const std::optional<QByteArray> whole = readWholeFile(path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), wholeFileLimitBytes);
}

// A bitmap document's appendix lies after its picture: only the part after the offset is read,
// however long the file before it.
TEST(WholeFile, ThePartFromAnOffsetIsReadAlone) {
    const std::filesystem::path dir = test::makeTempDir("whole");
    const std::string path = (dir / "picture.carve").string();
    writeFile(path, "BM");
    const auto length = std::uintmax_t(wholeFileLimitBytes) + 10;
    std::filesystem::resize_file(path, length - 4);
    {
        std::ofstream tail(path, std::ios::binary | std::ios::app);
        tail << "tail";
    }
    const auto from = [&](std::uintmax_t offset) { return readFileFrom(path, qint64(offset)); };
    ASSERT_TRUE(from(length - 4));
    EXPECT_EQ(*from(length - 4), QByteArray("tail"));
    EXPECT_EQ(from(length - 6)->size(), 6);
    EXPECT_EQ(*from(length), QByteArray());
    EXPECT_EQ(*from(length + 100), QByteArray());
    EXPECT_FALSE(from(0)); // more than the limit after the offset
    EXPECT_FALSE(readFileFrom((dir / "missing").string(), 0));
    EXPECT_FALSE(readFileFrom(dir.string(), 0));
    EXPECT_FALSE(readFileFrom("/dev/zero", 0));
}

} // namespace
} // namespace brenvox::platform
