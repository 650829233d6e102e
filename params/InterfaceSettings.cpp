// Reading, rewriting and creating InterfaceMsg.
#include "InterfaceSettings.h"

#include "platform/WholeFile.h"

#include <cstring>

namespace brenvox {

namespace {

// Moves the 112-byte record between memory and disk as raw bytes, with no field-by-field
// conversion. Reading copies the bytes over a default-built struct; creating and rewriting hand
// replaceFile a view of a struct's bytes. The view borrows that struct, so the struct must outlive
// the call; a temporary argument lives until the full expression ends.
QByteArrayView bytesOf(const InterfaceSettings& settings) {
    return QByteArrayView(reinterpret_cast<const char*>(&settings), sizeof settings);
}

} // namespace

InterfaceSettingsRead readInterfaceSettings(const std::string& path, SettingsAccess access) {
    InterfaceSettingsRead result;
    const std::optional<QByteArray> bytes = platform::readWholeFile(
        path,
        access == SettingsAccess::ReadWrite ? platform::FileAccess::ReadWrite
                                            : platform::FileAccess::Read,
        interfaceSettingsSize);
    if (!bytes)
        return result;
    result.opened = true;
    // Nothing but a full record is copied. A file of 40 bytes fails this test, so the member
    // defaults stay in place although opened is already true.
    if (static_cast<std::size_t>(bytes->size()) == interfaceSettingsSize)
        std::memcpy(&result.settings, bytes->constData(), interfaceSettingsSize);
    return result;
}

bool rewriteInterfaceSettings(const std::string& path, const InterfaceSettings& settings) {
    return platform::replaceFile(path, bytesOf(settings));
}

void createOrVerifyInterfaceMsg(const std::string& path) {
    switch (platform::probeFile(path, platform::FileAccess::ReadWrite)) {
    case platform::FileProbe::Unavailable:
        return;
    case platform::FileProbe::Missing:
        platform::replaceFile(path, bytesOf(InterfaceSettings{}));
        return;
    case platform::FileProbe::Opened:
        break;
    }
    const std::optional<QByteArray> bytes =
        platform::readWholeFile(path, platform::FileAccess::ReadWrite, interfaceSettingsSize);
    // The defaults go over the whole of a short file, so the file becomes exactly them.
    if (bytes && static_cast<std::size_t>(bytes->size()) < interfaceSettingsSize)
        platform::replaceFile(path, bytesOf(InterfaceSettings{}));
}

} // namespace brenvox
