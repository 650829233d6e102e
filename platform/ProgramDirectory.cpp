// The program directory.
#include "ProgramDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace brenvox::platform {

std::string programDirectory() {
    if (const char* home = std::getenv("BRENVOX_HOME"); home && *home) {
        std::string directory = home;
        while (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\'))
            directory.pop_back();
        return directory;
    }
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path(error).string();
    return executable.parent_path().string();
}

std::string joinPath(const std::string& directory, const std::string& name) {
    std::string joined = directory;
    if (!joined.empty() && (joined.back() == '/' || joined.back() == '\\'))
        joined.pop_back();
    joined += '/';
    joined += name;
    return joined;
}

std::string programFile(const std::string& name) {
    return joinPath(programDirectory(), name);
}

} // namespace brenvox::platform
