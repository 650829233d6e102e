// Paths of the settings files and the language number.
#include "ParameterFiles.h"

#include "platform/ByteOrder.h"
#include "platform/ProgramDirectory.h"
#include "platform/WholeFile.h"

#include <span>

namespace brenvox {

// Builds the paths of three settings files beside the program and reads the language number.
std::string interfaceMsgPath() {
    return platform::programFile("InterfaceMsg");
}

std::string regMsgPath() {
    return platform::programFile("RegMsg");
}

std::string languageNumberPath() {
    return platform::programFile("language");
}

int32_t readLanguageNumber(const std::string& path) {
    const std::optional<QByteArray> bytes =
        platform::readWholeFile(path, platform::FileAccess::Read, sizeof(int32_t));
    if (!bytes)
        return 0;
    // The bytes are taken as little-endian whatever the host's order, so 02 00 00 00 gives 2. Too
    // few bytes yield no value, which becomes 0.
    return platform::readLe<int32_t>(
               std::as_bytes(
                   std::span(bytes->constData(), static_cast<std::size_t>(bytes->size()))),
               0)
        .value_or(0);
}

} // namespace brenvox
