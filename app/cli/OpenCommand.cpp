// The open command.
#include "OpenCommand.h"

#include "DocumentJson.h"

#include <cstdio>

namespace brenvox::cli {

ExitStatus runOpen(std::span<const std::string> arguments, std::string& error) {
    OpenFlags flags;
    std::vector<std::string> positional;
    if (!takeOpenFlags(arguments, flags, positional, error))
        return ExitStatus::BadUsage;
    for (const std::string& argument : positional) {
        if (argument.size() > 1 && argument.front() == '-') {
            error = "unknown option " + argument;
            return ExitStatus::BadUsage;
        }
    }
    if (positional.size() != 1) {
        error = positional.empty() ? "open needs a FILE" : "open takes one FILE";
        return ExitStatus::BadUsage;
    }

    const FlagDialogs dialogs(flags);
    DrawingOpening document;
    if (!openDrawingFile(positional.front(), OpeningOptions{}, document))
        return ExitStatus::Failed;
    const std::string json = documentJson(document);
    if (std::fwrite(json.data(), 1, json.size(), stdout) != json.size() || std::fflush(stdout) != 0)
        return ExitStatus::Failed;
    return ExitStatus::Success;
}

} // namespace brenvox::cli
