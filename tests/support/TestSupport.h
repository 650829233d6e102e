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
std::string readFile(const std::filesystem::path& path);

} // namespace brenvox::test
