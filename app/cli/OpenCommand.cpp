// The open command.
#include "OpenCommand.h"

#include "DocumentJson.h"

#include "model/MemoryCheck.h"

#include <cstdio>

namespace brenvox::cli {

namespace {

// The drawing is left to the end of the process, which returns its memory at once: freeing a
// large drawing record by record (and the allocator sorting the freed records afterwards) takes
// a tenth of the command's time and serves nothing when the process ends next.
void leaveDrawingToExit(CBrenvoxDoc& document) {
    // A build checked by a sanitizer frees it as usual, so that a leak is still reported.
    if constexpr (!BRENVOX_MEMORY_CHECKED) {
        PenLayer* const head = document.outputJob().layers.release();
        static_cast<void>(head);
    }
}

} // namespace

bool writeStandardOutput(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

ExitStatus runOpen(std::span<const std::string> arguments, std::string& error) {
    OpenFlags flags;
    std::vector<std::string> positional;
    if (!takeOpenFlags(arguments, flags, positional, error))
        return ExitStatus::BadUsage;
    std::string file;
    if (!takeSingleFile(positional, "open", file, error))
        return ExitStatus::BadUsage;

    const FlagDialogs dialogs(flags);
    CBrenvoxDoc document;
    if (!platform::openDocumentFile(document, file))
        return ExitStatus::Failed;
    // Streamed: a large drawing's text never lies in memory whole.
    JsonWriter json(stdout);
    writeDocumentJson(json, document);
    const bool written = json.finish();
    leaveDrawingToExit(document);
    return written ? ExitStatus::Success : ExitStatus::Failed;
}

} // namespace brenvox::cli
