// Fuzz target: the whole opening of a plot file, clean-up included, with a scripted answer to
// the resolution question. The first byte chooses the file name's extension and the answer.
#include "document/DrawingOpening.h"
#include "platform/MessageService.h"
#include "platform/ProgramDirectory.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t choice = size > 0 ? data[0] : 0;
    const std::string path =
        brenvox::platform::programFile((choice & 1) ? "fuzz-opening.carve" : "fuzz-opening.plt");
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 1)
            std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    } else {
        return 0;
    }
    static const std::optional<int> answers[] = {1000, 1016, std::nullopt, 1};
    brenvox::OpeningOptions options;
    options.askPlotResolution = [answer = answers[(choice >> 1) % 4]] { return answer; };
    brenvox::platform::RecordingMessageService messages;
    brenvox::DrawingOpening opening;
    brenvox::openDrawingFile(path, options, opening);
    std::remove(path.c_str());
    return 0;
}
