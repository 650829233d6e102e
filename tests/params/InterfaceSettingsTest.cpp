// InterfaceMsg: defaults, files of every length and kind, rewriting, the start-up check.
#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace brenvox {
namespace {

namespace fs = std::filesystem;

// Copies the record as it lies in memory, which is also its form in the file. Comparing these
// strings covers reserved bytes as well as named fields, so a change to any byte is noticed.
std::string bytesOf(const InterfaceSettings& settings) {
    return std::string(reinterpret_cast<const char*>(&settings), sizeof settings);
}

// Copying with memcpy avoids any alignment demand on the offset. The caller must make sure that
// offset plus the size of T stays within the string, as nothing is checked here.
template <class T>
T valueAt(const std::string& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The offsets are the file format, so moving or resizing a field breaks existing files. The
// integers, the float at 24 and the doubles at 80 and 96 together account for all 112 bytes
// without a gap.
TEST(InterfaceSettings, DefaultsSitAtTheirOffsets) {
    const std::string bytes = bytesOf(InterfaceSettings{});
    // This is an ASSERT because the reads below would run past the string if the record were
    // shorter.
    ASSERT_EQ(bytes.size(), 112u);
    const std::pair<std::size_t, int32_t> ints[] = {
        {0, 0},  {4, 0},  {8, 1},     {12, 3},    {16, 0},    {20, 0},  {28, 1016}, {32, 1016},
        {36, 0}, {40, 0}, {44, 1200}, {48, 1000}, {52, 0},    {56, 0},  {60, 0},    {64, 0},
        {68, 0}, {72, 0}, {76, 0},    {88, 1000}, {92, 3000}, {104, 0}, {108, 0}};
    for (const auto& [offset, value] : ints) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(valueAt<int32_t>(bytes, offset), value);
    }
    EXPECT_EQ(valueAt<float>(bytes, 24), 0.0f);
    EXPECT_EQ(valueAt<double>(bytes, 80), 0.0);
    EXPECT_EQ(valueAt<double>(bytes, 96), 2.0);
}

// A record whose every byte differs from the defaults, reserved bytes included.
InterfaceSettings unusualSettings() {
    InterfaceSettings settings;
    // The fill sets the reserved bytes too, which assigning the fields one by one would miss. The
    // cast to void pointer keeps compilers from warning about overwriting a type with member
    // initialisers.
    std::memset(static_cast<void*>(&settings), 0x5A, sizeof settings);
    settings.port = 7;
    settings.frameSpeed = 12.5;
    return settings;
}

// A short file is not merged with the defaults: 111 of 112 bytes still give the complete default
// record. In a longer file the extra bytes are ignored.
TEST(InterfaceSettings, ReadTakesTheFirst112BytesOnlyFromFilesThatHoldThem) {
    const fs::path dir = test::makeTempDir("ifm");
    const std::string path = (dir / "InterfaceMsg").string();
    const std::string record = bytesOf(unusualSettings());
    const std::string defaults = bytesOf(InterfaceSettings{});
    struct Case {
        const char* name;
        std::string contents;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", "", defaults},
        {"one byte", "\x02", defaults},
        {"111 bytes", record.substr(0, 111), defaults},
        {"112 bytes", record, record},
        {"longer", record + std::string(500, '\x7F'), record},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(path, c.contents);
        // The access mode must not affect the result for a file that can be both read and written.
        // The opened flag reports only that the file could be opened, so it is true even for an
        // empty one.
        for (SettingsAccess access : {SettingsAccess::ReadOnly, SettingsAccess::ReadWrite}) {
            const InterfaceSettingsRead read = readInterfaceSettings(path, access);
            EXPECT_TRUE(read.opened);
            EXPECT_EQ(bytesOf(read.settings), c.expected);
        }
    }
}

TEST(InterfaceSettings, FilesThatDoNotOpenGiveDefaultsAndNoRewrite) {
    const fs::path dir = test::makeTempDir("ifm");
    const std::string defaults = bytesOf(InterfaceSettings{});
    const InterfaceSettingsRead missing = readInterfaceSettings((dir / "InterfaceMsg").string());
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(bytesOf(missing.settings), defaults);

    fs::create_directory(dir / "dir");
    const InterfaceSettingsRead directory = readInterfaceSettings((dir / "dir").string());
    EXPECT_FALSE(directory.opened);
    EXPECT_EQ(bytesOf(directory.settings), defaults);
    // The rewrite must fail without replacing the directory, which the next line confirms.
    EXPECT_FALSE(rewriteInterfaceSettings((dir / "dir").string(), InterfaceSettings{}));
    EXPECT_TRUE(fs::is_directory(dir / "dir"));

    if (geteuid() != 0) { // permissions do not bind the superuser
        const fs::path readOnly = dir / "readonly";
        test::writeFile(readOnly, bytesOf(unusualSettings()));
        // With only the owner's read permission left, the same file opens for ReadOnly but not for
        // ReadWrite. The second read then returns the defaults, although the contents could have
        // been read.
        fs::permissions(readOnly, fs::perms::owner_read, fs::perm_options::replace);
        EXPECT_TRUE(readInterfaceSettings(readOnly.string(), SettingsAccess::ReadOnly).opened);
        const InterfaceSettingsRead forWriting =
            readInterfaceSettings(readOnly.string(), SettingsAccess::ReadWrite);
        EXPECT_FALSE(forWriting.opened);
        EXPECT_EQ(bytesOf(forWriting.settings), defaults);
    }
}

TEST(InterfaceSettings, RewriteLeavesExactlyTheRecordAndKeepsOtherFields) {
    const fs::path dir = test::makeTempDir("ifm");
    const std::string path = (dir / "InterfaceMsg").string();
    // The file starts with 152 bytes, so a rewrite that only overwrote the beginning would leave
    // the 40 extra ones behind.
    test::writeFile(path, bytesOf(unusualSettings()) + std::string(40, '\x11'));

    InterfaceSettingsRead read = readInterfaceSettings(path, SettingsAccess::ReadWrite);
    ASSERT_TRUE(read.opened);
    // One field is changed between read and rewrite, the way a caller is expected to do it. The
    // byte comparison below then shows that nothing else in the record moved.
    read.settings.dxfText = 1;
    EXPECT_TRUE(rewriteInterfaceSettings(path, read.settings));

    InterfaceSettings expected = unusualSettings();
    expected.dxfText = 1;
    EXPECT_EQ(test::readFile(path), bytesOf(expected));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Unlike the rewrite, the start-up check never trims: 113 bytes stay 113, while a file of 111
// bytes is replaced by the defaults as a whole, losing what it held.
TEST(InterfaceSettings, StartUpCheckCompletesShortFilesOnly) {
    const fs::path dir = test::makeTempDir("ifm");
    const std::string path = (dir / "InterfaceMsg").string();
    const std::string defaults = bytesOf(InterfaceSettings{});
    const std::string record = bytesOf(unusualSettings());
    struct Case {
        const char* name;
        std::optional<std::string> contents;
        std::string expected;
    };
    const Case cases[] = {
        {"missing", std::nullopt, defaults},
        {"empty", "", defaults},
        {"111 bytes", record.substr(0, 111), defaults},
        {"112 bytes", record, record},
        {"113 bytes", record + "x", record + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        if (c.contents)
            test::writeFile(path, *c.contents);
        createOrVerifyInterfaceMsg(path);
        EXPECT_EQ(test::readFile(path), c.expected);
        // The second call meets the file the first one left and must change nothing, so the check
        // can run at each start.
        createOrVerifyInterfaceMsg(path);
        EXPECT_EQ(test::readFile(path), c.expected);
    }
    fs::remove(path);
    fs::create_directory(path);
    // A directory under that name can be neither read nor completed; the call has to return and
    // leave it in place.
    createOrVerifyInterfaceMsg(path);
    EXPECT_TRUE(fs::is_directory(path));
}

// The number is a signed little-endian value taken without a range check, so four FF bytes give
// -1. With fewer than four bytes the result is 0, even though the three-byte case begins with 02.
// The explicit lengths are needed because a string built from a plain literal would stop at the
// first zero byte.
TEST(LanguageNumber, ReadsTheFirstFourBytes) {
    const fs::path dir = test::makeTempDir("lang");
    const std::string path = (dir / "language").string();
    EXPECT_EQ(readLanguageNumber(path), 0);
    const std::pair<std::string, int32_t> cases[] = {
        {std::string("\x02\x00\x00\x00", 4), 2},
        {std::string("\x03\x00\x00\x00\xFF\xFF", 6), 3},
        {std::string("\xFF\xFF\xFF\xFF", 4), -1},
        {std::string("\x02\x00\x00", 3), 0},
        {"", 0},
    };
    for (const auto& [contents, expected] : cases) {
        SCOPED_TRACE(contents.size());
        test::writeFile(path, contents);
        EXPECT_EQ(readLanguageNumber(path), expected);
    }
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_EQ(readLanguageNumber(path), 0);
}

} // namespace
} // namespace brenvox
