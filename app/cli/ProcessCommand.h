// The process command: open a file, run the data processing of the engraving output dialog and
// print the output layers.
#pragma once

#include "OpenFlags.h"

#include "document/BrenvoxDoc.h"
#include "output/HeldDrawing.h"
#include "output/ProcessingRun.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brenvox::cli {

// The usage text of the processing options.
std::string_view processOptionsUsage();

// What `process` is asked for.
struct ProcessOptions {
    OpenFlags open;
    std::string file;
    ProcessingChoices choices;
    // --position; without it the document's own data-coordinate position.
    std::optional<DataCoordinatePosition> position;
    bool json = false; // --json
};

// Takes the open flags and the processing options (--range all|group, --item N,
// --include-groups, --order original|shortest|inner, --position 1..9, --mirror, --mirror-x,
// --mirror-y and their --no- forms, --json) out of `arguments`, starting from the choices the
// engraving output dialog starts from (InterfaceMsg in the program directory); every other argument
// is left in `remaining`, in order, for the caller (the FILE and what other forms of the command
// add). False with a reason in `error` for a malformed or out-of-range value.
bool takeProcessOptions(std::span<const std::string> arguments, ProcessOptions& options,
                        std::vector<std::string>& remaining, std::string& error);

// A processed document: the document, its drawing held as a view would hold it, and the run's
// result. The output layers are `document->outputJob().layers`.
struct ProcessedDocument {
    std::unique_ptr<CBrenvoxDoc> document;
    std::unique_ptr<HeldDrawing> drawing; // goes before the document
    ProcessingResult result;
};

// Opens `options.file` with the open flags answering its questions, takes its drawing over and
// runs the processing with the choices. Failed (after the opening's messages) when the file
// cannot be opened; Success otherwise, also when the run produced no layer.
ExitStatus processFile(const ProcessOptions& options, ProcessedDocument& processed);

// `process FILE [open flags] [processing options] --json`: prints the output JSON.
ExitStatus runProcess(std::span<const std::string> arguments, std::string& error);

} // namespace brenvox::cli
