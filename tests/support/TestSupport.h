// Helpers for tests: fixture and corpus paths, temporary folders, whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brenvox::test {

// A file under tests/data/.
std::string dataPath(std::string_view name);

// The folder of third-party files beside the repository (../shared/corpus), or empty when the
// checkout has none.
std::filesystem::path corpusDir();

// Every regular file below corpusDir()/sub, sorted; empty when there is no corpus.
std::vector<std::filesystem::path> corpusFiles(std::string_view sub);

// The program directory every test runs with: a fresh folder that the test main created and
// named in BRENVOX_HOME.
std::filesystem::path homeDir();

// A fresh folder below the program directory.
std::filesystem::path makeTempDir(std::string_view prefix = "tmp");

void writeFile(const std::filesystem::path& path, std::string_view bytes);

// A tiny file system (a 256 KiB tmpfs) mounted on a fresh folder for the life of the object,
// for what the program does on a full disk. Mounting needs the right to mount (root in the
// test container); without it mounted() is false, reason() says why and the test skips.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }
    const std::filesystem::path& dir() const { return m_dir; }
    // Takes every free block with one filler file, so that the next write of any size fails.
    void fill();

private:
    std::filesystem::path m_dir;
    std::string m_reason;
    bool m_mounted = false;
};

// Switches every locale category of the process to de_DE.UTF-8 (decimal commas) for the life
// of the object, as a German user's environment does, and restores the previous ones after.
// When the system lacks that locale it is built with localedef below the program directory
// and LOCPATH names that folder (for this process and the programs it starts). active() is
// false when neither works; reason() then says why.
class DecimalCommaLocale {
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return m_active; }
    const std::string& reason() const { return m_reason; }
    // "LC_ALL=de_DE.UTF-8" and, when the locale was built here, "LOCPATH=...": the environment
    // that gives a program started by the test the same locale.
    std::vector<std::string> environment() const;

private:
    std::string m_previous;
    std::string m_locPath;
    std::string m_reason;
    bool m_active = false;
};

// Skips the test unless `disk` is mounted.
#define BRENVOX_REQUIRE_FULL_DISK(disk)                                                            \
    if (!(disk).mounted())                                                                         \
    GTEST_SKIP() << "no tiny file system to fill: " << (disk).reason()
std::string readFile(const std::filesystem::path& path);

} // namespace brenvox::test
