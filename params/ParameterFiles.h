// The settings files beside the program: their paths and the language number.
#pragma once

#include <cstdint>
#include <string>

namespace brenvox {

// Full paths of the settings files in the program directory.
std::string interfaceMsgPath();
std::string regMsgPath();
std::string languageNumberPath();

// The int32 stored in the `language` file; 0 when the file cannot be opened or holds fewer
// than 4 bytes. Any other value is returned as it is (languageFileName maps it).
int32_t readLanguageNumber(const std::string& path);

} // namespace brenvox
