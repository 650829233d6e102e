// Fuzz target: RegMsg and InterfaceMsg of any length and content, read as documents and
// dialogs read them and checked as start-up checks them.
#include "params/InterfaceSettings.h"
#include "params/RegMsg.h"

#include "model/Ring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The program directory when one is set (the regression run sets and removes one), otherwise a
// folder of our own.
const std::string& scratchDirectory() {
    static const std::string directory = [] {
        if (const char* home = std::getenv("BRENVOX_HOME"); home && *home)
            return std::string(home);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brenvox-fuzz-settings-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return directory;
}

void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brenvox;
    const std::string regMsg = scratchDirectory() + "/RegMsg";
    const std::string interfaceMsg = scratchDirectory() + "/InterfaceMsg";
    writeBytes(regMsg, data, size);
    writeBytes(interfaceMsg, data, size);

    readDataCoordinatePosition(regMsg);
    EngraveParamTable table;
    loadPenTable(regMsg, table);
    PenLayer* layers = nullptr;
    for (uint16_t pen : {0, 4, 8, 9, 456}) {
        auto* layer = new PenLayer;
        layer->pen = pen;
        ringAppend(layers, layer);
    }
    const LayerRing drawing(layers);
    buildPenList(regMsg, drawing.head(), "unnamed");
    createOrVerifyRegMsg(regMsg, "unnamed");

    readInterfaceSettings(interfaceMsg, SettingsAccess::ReadWrite);
    createOrVerifyInterfaceMsg(interfaceMsg);
    return 0;
}
