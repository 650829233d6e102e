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
    CBrenvoxDoc document;
    if (!platform::openDocumentFile(document, positional.front()))
        return ExitStatus::Failed;
    return writeStandardOutput(documentJson(document)) ? ExitStatus::Success : ExitStatus::Failed;
}

} // namespace brenvox::cli
