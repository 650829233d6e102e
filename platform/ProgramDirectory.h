// The folder that holds the program's settings and language files.
#pragma once

#include <string>

namespace brenvox::platform {

// The directory named by BRENVOX_HOME when it is set and not empty; otherwise the directory of
// the running executable when the program may write there and it is not an installed copy (a
// build folder, with the libraries beside the program); otherwise the user's data folder
// "Brenvox" ($XDG_DATA_HOME, or ~/.local/share), created when missing. An installed copy is
// one whose libraries sit in the installed library folder beside its bin folder: it keeps
// its settings per user even when run by someone who could write into /usr/bin.
// No trailing separator.
std::string programDirectory();

// What the choice depends on, so that it can be made without touching the real environment.
struct ProgramDirectorySources {
    std::string brenvoxHome;         // BRENVOX_HOME, empty when unset
    std::string executableDirectory; // may be empty when it cannot be found
    bool executableDirectoryWritable = true;
    bool installed = false; // the installed layout: bin/ and lib/brenvox/
    std::string dataHome;   // XDG_DATA_HOME, empty when unset
    std::string userHome;   // HOME
};

// The directory programDirectory() takes for these sources (it creates nothing).
std::string chooseProgramDirectory(const ProgramDirectorySources& sources);

// The directory of the running executable; empty when it cannot be found.
std::string executableDirectory();

// `directory` joined with `name` by "/"; a trailing "/" or "\" of the directory is trimmed first.
std::string joinPath(const std::string& directory, const std::string& name);

// The file `name` in the program directory.
std::string programFile(const std::string& name);

} // namespace brenvox::platform
