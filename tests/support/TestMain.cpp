// Test main: every test program runs with a fresh program directory of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string pattern = (std::filesystem::temp_directory_path() / "brenvox-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 2;
    setenv("BRENVOX_HOME", pattern.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
