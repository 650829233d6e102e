// Runs a fuzz entry point over every file below the folders it is given (missing folders are
// passed over), so that seeds and third-party files are read by every test run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    std::string home = (std::filesystem::temp_directory_path() / "brenvox-fuzz-XXXXXX").string();
    if (!mkdtemp(home.data()))
        return 2;
    setenv("BRENVOX_HOME", home.c_str(), 1);
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!std::filesystem::is_directory(argv[i], error))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i])) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++files;
        }
    }
    std::filesystem::remove_all(home);
    std::printf("%d inputs read\n", files);
    return files > 0 ? 0 : 1;
}
