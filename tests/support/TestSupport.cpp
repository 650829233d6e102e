// Helpers for tests.
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace brenvox::test {

// Gives tests their data paths, scratch directories and bytewise file access, plus two special
// surroundings: a disk that can be filled and a locale with a decimal comma. Scratch directories
// and a locally built locale lie under BRENVOX_HOME, so homeDir() throws if that is not set. A
// failed mount or an unavailable locale is kept as a reason and does not throw.
std::string dataPath(std::string_view name) {
    return std::string(BRENVOX_TEST_DATA_DIR) + "/" + std::string(name);
}

std::filesystem::path corpusDir() {
    std::error_code error;
    // weakly_canonical() accepts a path that does not exist, so the directory test below is still
    // needed.
    const std::filesystem::path dir = std::filesystem::weakly_canonical(BRENVOX_CORPUS_DIR, error);
    if (error || !std::filesystem::is_directory(dir))
        return {};
    return dir;
}

std::vector<std::filesystem::path> corpusFiles(std::string_view sub) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path root = corpusDir();
    // An absent corpus or subfolder gives an empty list and not an error.
    if (root.empty() || !std::filesystem::is_directory(root / sub))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / sub)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::filesystem::path homeDir() {
    const char* home = std::getenv("BRENVOX_HOME");
    if (!home)
        throw std::runtime_error("BRENVOX_HOME is not set by the test main");
    return home;
}

std::filesystem::path makeTempDir(std::string_view prefix) {
    // One counter serves all prefixes, so "setup0" may be followed by "fulldisk1". Being atomic,
    // it gives each call its own number across threads.
    static std::atomic<int> counter{0};
    const std::filesystem::path dir =
        homeDir() / (std::string(prefix) + std::to_string(counter.fetch_add(1)));
    std::filesystem::create_directories(dir);
    return dir;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FullDisk::FullDisk()
    : m_dir(makeTempDir("fulldisk")) {
    // Mounting needs privileges that a test run may lack, so failure is an expected outcome here.
    // The small size limit keeps filling quick.
    if (::mount("tmpfs", m_dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") ==
        0) {
        m_mounted = true;
    } else {
        m_reason = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
    }
}

FullDisk::~FullDisk() {
    // MNT_DETACH removes the mount point at once even if something still holds a file open there.
    if (m_mounted)
        ::umount2(m_dir.c_str(), MNT_DETACH);
}

void FullDisk::fill() {
    const int fd = ::open((m_dir / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create the filler");
    static const char block[4096] = {};
    // The size stays the same while writes succeed, even partly. Each ENOSPC halves it, from 4096
    // to 2048 and on down to 1, then 0, so the loop ends only when not even one byte fits.
    for (std::size_t size = sizeof block; size > 0;) {
        if (::write(fd, block, size) < 0) {
            if (errno != ENOSPC) {
                ::close(fd);
                throw std::runtime_error("filling failed");
            }
            size /= 2; // the last partial page
        }
    }
    ::close(fd);
}

DecimalCommaLocale::DecimalCommaLocale() {
    static constexpr char name[] = "de_DE.UTF-8";
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale() call may overwrite the string it returned.
    m_previous = previous ? previous : "C";
    if (std::setlocale(LC_ALL, name)) {
        m_active = true;
        return;
    }
    // Built once per program directory (a test program's cases share it).
    const std::filesystem::path folder = homeDir() / "locales";
    std::filesystem::create_directories(folder);
    if (!std::filesystem::exists(folder / name)) {
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (folder / name).string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            m_reason = "de_DE.UTF-8 is not installed and localedef could not build it";
            return;
        }
    }
    // glibc searches LOCPATH for locale folders, so it must be set before setlocale() is tried
    // again. The stored path also tells environment() that the locale was built here.
    m_locPath = folder.string();
    ::setenv("LOCPATH", m_locPath.c_str(), 1);
    if (std::setlocale(LC_ALL, name)) {
        m_active = true;
        return;
    }
    m_reason = "de_DE.UTF-8 built by localedef does not load";
}

DecimalCommaLocale::~DecimalCommaLocale() {
    std::setlocale(LC_ALL, m_previous.c_str());
}

std::vector<std::string> DecimalCommaLocale::environment() const {
    std::vector<std::string> entries{"LC_ALL=de_DE.UTF-8"};
    // An installed locale needs only LC_ALL; one built here would not be found by another process
    // without LOCPATH.
    if (!m_locPath.empty())
        entries.push_back("LOCPATH=" + m_locPath);
    return entries;
}

} // namespace brenvox::test
