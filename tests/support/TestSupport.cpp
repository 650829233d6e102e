// Helpers for tests.
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace brenvox::test {

std::string dataPath(std::string_view name) {
    return std::string(BRENVOX_TEST_DATA_DIR) + "/" + std::string(name);
}

std::filesystem::path corpusDir() {
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::weakly_canonical(BRENVOX_CORPUS_DIR, error);
    if (error || !std::filesystem::is_directory(dir))
        return {};
    return dir;
}

std::vector<std::filesystem::path> corpusFiles(std::string_view sub) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path root = corpusDir();
    if (root.empty() || !std::filesystem::is_directory(root / sub))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / sub)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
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

} // namespace brenvox::test
