// Fuzz target: DXF bytes through the reader library and the importer.
#include "formats/DxfImporter.h"

#include "Plodrex.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The importer opens files by name, as the document does.
    static const std::string path = [] {
        std::string name = "/tmp/fuzz_dxf_" + std::to_string(getpid()) + ".dxf";
        return name;
    }();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    brenvox::DxfImporter importer;
    if (importer.open(path)) {
        importer.convert({brenvox::DxfAnnotations::Take, brenvox::DxfTexts::Take});
        importer.convert({brenvox::DxfAnnotations::Skip, brenvox::DxfTexts::Skip});
    }
    importer.close();
    std::remove(path.c_str());
    return 0;
}
