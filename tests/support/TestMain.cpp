// Test main: every test program runs with a fresh program directory and runtime folder of its
// own (the runtime folder holds the sockets of the windows the program notifies, so that test
// programs running side by side never hear each other's messages).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string pattern = (std::filesystem::temp_directory_path() / "brenvox-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 2;
    setenv("BRENVOX_HOME", pattern.c_str(), 1);
    const std::string runtime = pattern + "/runtime";
    if (mkdir(runtime.c_str(), 0700) != 0)
        return 2;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
