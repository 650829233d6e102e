// The folder beside the program that holds its settings and language files.
#pragma once

#include <string>

namespace brenvox::platform {

// The directory named by BRENVOX_HOME when it is set and not empty, otherwise the directory of
// the running executable. No trailing separator.
std::string programDirectory();

// `directory` joined with `name` by "/"; a trailing "/" or "\" of the directory is trimmed first.
std::string joinPath(const std::string& directory, const std::string& name);

// The file `name` in the program directory.
std::string programFile(const std::string& name);

} // namespace brenvox::platform
