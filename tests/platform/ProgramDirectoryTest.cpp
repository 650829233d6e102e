// Where the settings and language files go: beside a program the user may write to, in the
// user's data folder for a program installed in a system folder, or where BRENVOX_HOME says.
#include "platform/ProgramDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace brenvox::platform {
namespace {

TEST(ProgramDirectory, ChoiceFollowsTheEnvironmentAndTheProgramFolder) {
    struct Case {
        const char* what;
        ProgramDirectorySources sources;
        std::string expected;
    };
    const Case cases[] = {
        {"BRENVOX_HOME wins, trailing separators trimmed",
         {"/tmp/home//", "/usr/bin", false, false, "/data", "/home/u"},
         "/tmp/home"},
        {"a writable program folder is kept",
         {"", "/opt/brenvox", true, false, "/data", "/home/u"},
         "/opt/brenvox"},
        {"an installed program uses XDG_DATA_HOME",
         {"", "/usr/bin", false, true, "/data/", "/home/u"},
         "/data/Brenvox"},
        {"so does an installed program its user may write to",
         {"", "/usr/bin", true, true, "/data/", "/home/u"},
         "/data/Brenvox"},
        {"and a build folder its user may not write to",
         {"", "/build/bin", false, false, "/data/", "/home/u"},
         "/data/Brenvox"},
        {"without XDG_DATA_HOME, ~/.local/share",
         {"", "/usr/bin", false, true, "", "/home/u"},
         "/home/u/.local/share/Brenvox"},
        {"a relative XDG_DATA_HOME is ignored",
         {"", "/usr/bin", false, true, "data", "/home/u/"},
         "/home/u/.local/share/Brenvox"},
        {"with no home at all the program folder stays",
         {"", "/usr/bin", false, true, "", ""},
         "/usr/bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseProgramDirectory(c.sources), c.expected) << c.what;
}

TEST(ProgramDirectory, UsesBrenvoxHomeFromTheEnvironment) {
    // The test support points BRENVOX_HOME at a fresh folder for every test.
    const char* home = std::getenv("BRENVOX_HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(programDirectory(), std::filesystem::path(home).lexically_normal().string());
    EXPECT_EQ(programFile("language"), programDirectory() + "/language");
    EXPECT_FALSE(executableDirectory().empty());
}

} // namespace
} // namespace brenvox::platform
