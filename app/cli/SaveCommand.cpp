// The save command.
#include "SaveCommand.h"

#include "SaveFileAnswer.h"

#include "document/BrenvoxDoc.h"
#include "model/AsciiCase.h"

#include <cstdio>

namespace brenvox::cli {

// Checks the whole command line, opens FILE under one set of dialog answers, then saves under a
// second set. The save goes through the document's own OnFileSave, which asks for a file name;
// SaveFileAnswer replies with OUT, so no path is passed directly.
ExitStatus runSave(std::span<const std::string> arguments, std::string& error) {
    OpenFlags flags;
    std::vector<std::string> rest;
    if (!takeOpenFlags(arguments, flags, rest, error))
        return ExitStatus::BadUsage;
    std::optional<int> targetResolution;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--target-resolution") {
            if (i + 1 >= rest.size()) {
                error = "--target-resolution needs a number";
                return ExitStatus::BadUsage;
            }
            // The index moves to the value before it is read, so the message below names the value
            // and not the option: "--target-resolution abc" reports "abc".
            targetResolution = parseInteger(rest[++i]);
            if (!targetResolution) {
                error = "--target-resolution takes an integer, not \"" + rest[i] + "\"";
                return ExitStatus::BadUsage;
            }
        } else if (rest[i].size() > 1 && rest[i].front() == '-') {
            error = "unknown option " + rest[i];
            return ExitStatus::BadUsage;
        } else {
            positional.push_back(rest[i]);
        }
    }
    if (positional.size() != 2) {
        error = "save takes a FILE and an OUT";
        return ExitStatus::BadUsage;
    }
    const std::string& out = positional[1];
    // Tested before the opening, so a wrong ending costs no work and raises no dialogs.
    // "HOUSE.PLT" passes as well as "house.plt".
    if (!endsWithIgnoringAsciiCase(out, ".carve") && !endsWithIgnoringAsciiCase(out, ".plt")) {
        error = "OUT must end in .carve or .plt";
        return ExitStatus::BadUsage;
    }

    CBrenvoxDoc document;
    {
        // The block ends the life of these answers before the saving ones are made, so the two
        // sets never overlap and each is removed before the next is installed.
        const FlagDialogs openingDialogs(flags);
        if (!platform::openDocumentFile(document, positional[0]))
            return ExitStatus::Failed;
    }

    // Saving as a plot file asks the same resolution question, answered with the target.
    OpenFlags savingFlags = flags;
    // Overwritten even when no target was given. Otherwise the resolution meant for reading a plot
    // file would silently answer the question about writing one.
    savingFlags.plotResolution = targetResolution;
    const FlagDialogs savingDialogs(savingFlags);
    // Must stay alive across OnFileSave, because it answers the file dialog only while it exists.
    const SaveFileAnswer fileDialog(out);
    const SaveResult result = document.OnFileSave();
    // Looked at before the result: a mismatch cancels the dialog, and here the reason can still be
    // told apart from other unsuccessful saves.
    if (!fileDialog.filterMismatch().isEmpty()) {
        std::fprintf(stderr, "brenvox-cli: this document saves only as %s\n",
                     fileDialog.filterMismatch().toStdString().c_str());
        return ExitStatus::Failed;
    }
    return result == SaveResult::Saved ? ExitStatus::Success : ExitStatus::Failed;
}

} // namespace brenvox::cli
