// The program directory.
#include "ProgramDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace brenvox::platform {

namespace {

// Choosing the program folder is split in two: one function collects the environment, the
// executable's location and its write access into a plain struct, and another decides from that
// struct alone. The collecting side then creates the folder if the choice fell outside the
// executable's directory. An unset variable and an empty one both arrive as an empty string, so
// the decision tests only for emptiness.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string withoutTrailingSeparators(std::string directory) {
    // Stops at one character so that the root "/" survives; "/opt/b//" becomes "/opt/b".
    while (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\'))
        directory.pop_back();
    return directory;
}

} // namespace

std::string executableDirectory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty result makes programDirectory() fall back to the current directory.
    if (error)
        return {};
    return executable.parent_path().string();
}

std::string chooseProgramDirectory(const ProgramDirectorySources& sources) {
    if (!sources.brenvoxHome.empty())
        return withoutTrailingSeparators(sources.brenvoxHome);
    if (sources.executableDirectoryWritable && !sources.installed &&
        !sources.executableDirectory.empty())
        return sources.executableDirectory;
    // A relative XDG_DATA_HOME is ignored, as the desktop's base directory rules say.
    std::string data = sources.dataHome;
    // With no usable data home and a user home of "/home/u", the result is
    // "/home/u/.local/share/Brenvox".
    if (data.empty() || data.front() != '/')
        data =
            sources.userHome.empty() ? std::string() : joinPath(sources.userHome, ".local/share");
    // Neither a data home nor a user home is known, so the executable's directory is taken even if
    // it is not writable or is an installed copy.
    if (data.empty())
        return sources.executableDirectory.empty() ? std::string(".") : sources.executableDirectory;
    return joinPath(withoutTrailingSeparators(data), "Brenvox");
}

std::string programDirectory() {
    ProgramDirectorySources sources;
    sources.brenvoxHome = environment("BRENVOX_HOME");
    // The override wins over everything else, so the other sources are not looked up, and the
    // folder it names is not created here.
    if (!sources.brenvoxHome.empty())
        return chooseProgramDirectory(sources);
    sources.executableDirectory = executableDirectory();
    if (sources.executableDirectory.empty()) {
        std::error_code error;
        sources.executableDirectory = std::filesystem::current_path(error).string();
    }
    sources.executableDirectoryWritable = !sources.executableDirectory.empty() &&
                                          access(sources.executableDirectory.c_str(), W_OK) == 0;
#ifdef BRENVOX_INSTALLED_LIBRARY_FOLDER
    std::error_code error;
    sources.installed = std::filesystem::exists(
        joinPath(joinPath(sources.executableDirectory, BRENVOX_INSTALLED_LIBRARY_FOLDER),
                 "libMotrask.so"),
        error);
#endif
    sources.dataHome = environment("XDG_DATA_HOME");
    sources.userHome = environment("HOME");
    const std::string directory = chooseProgramDirectory(sources);
    // Equal paths mean the executable's own directory was chosen, and there is nothing to create.
    if (directory != sources.executableDirectory) {
        // The user's data folder is made at the first start; a failure shows later, when the
        // settings files cannot be written.
        std::error_code error;
        std::filesystem::create_directories(directory, error);
    }
    return directory;
}

std::string joinPath(const std::string& directory, const std::string& name) {
    std::string joined = directory;
    // Trims one separator at most, and "/" with "a" gives "/a". An empty directory also yields
    // "/a", a path from the root and not a relative one.
    if (!joined.empty() && (joined.back() == '/' || joined.back() == '\\'))
        joined.pop_back();
    joined += '/';
    joined += name;
    return joined;
}

std::string programFile(const std::string& name) {
    // The folder is worked out anew on each call, so a changed environment takes effect at once,
    // and a call may create the data folder.
    return joinPath(programDirectory(), name);
}

} // namespace brenvox::platform
