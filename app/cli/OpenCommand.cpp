// The open command.
#include "OpenCommand.h"

#include "DocumentJson.h"

#include <cstdio>

namespace brenvox::cli {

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
    return json.finish() ? ExitStatus::Success : ExitStatus::Failed;
}

} // namespace brenvox::cli
