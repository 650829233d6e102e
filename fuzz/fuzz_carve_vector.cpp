// Fuzz target: opening a vector .carve document, a valid plot text followed by any bytes as its
// appendix.
#include "document/BrenvoxDoc.h"
#include "platform/MessageService.h"
#include "platform/ProgramDirectory.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Two pens, one path each; "SP0;" ends the plot text, so the reader never sees the appendix.
constexpr char plotText[] =
    "IN;\nSP1;\nLT;\nPU0.00000000 50.00000000;\nPD100.00000000 50.00000000;\n"
    "PD100.00000000 0.00000000;\nSP3;\nLT;\nPU10.00000000 40.00000000;\n"
    "PD20.00000000 20.00000000;\nSP0;";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = brenvox::platform::programFile("fuzz-document.carve");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(plotText, 1, sizeof plotText - 1, file);
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    brenvox::platform::RecordingMessageService messages;
    brenvox::CBrenvoxDoc document;
    document.OnOpenDocument(path);
    std::remove(path.c_str());
    return 0;
}
