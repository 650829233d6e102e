// The process command.
#include "ProcessCommand.h"

#include "OpenCommand.h"
#include "OutputJson.h"

#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"

namespace brenvox::cli {

namespace {

// The value after an option, or nothing (with the reason) when the arguments end.
const std::string* valueOf(std::span<const std::string> arguments, std::size_t& i,
                           std::string& error) {
    // An option standing last has no value: for i = 4 of 5 arguments, i + 1 is 5 and the call
    // fails.
    if (i + 1 >= arguments.size()) {
        error = arguments[i] + " needs a value";
        return nullptr;
    }
    // i belongs to the caller's loop, so moving it here keeps the value from being read as an
    // argument of its own. The pointer goes into arguments and is good only as long as those
    // strings are.
    return &arguments[++i];
}

// Sets one axis and leaves the other as it was, by treating the enum as a bit set; adding an axis
// twice changes nothing.
void addMirror(MachineMirror& mirror, MachineMirror axis) {
    mirror = static_cast<MachineMirror>(static_cast<int>(mirror) | static_cast<int>(axis));
}

void removeMirror(MachineMirror& mirror, MachineMirror axis) {
    mirror = static_cast<MachineMirror>(static_cast<int>(mirror) & ~static_cast<int>(axis));
}

} // namespace

std::string_view processOptionsUsage() {
    return "[--range all|group] [--item N] [--include-groups] [--order original|shortest|inner] "
           "[--position 1..9] [--mirror|--no-mirror] [--mirror-x|--no-mirror-x] "
           "[--mirror-y|--no-mirror-y]";
}

// Works in two passes: takeOpenFlags removes the open flags, then the loop goes through what is
// left. Flags act in the order given, so with --mirror --no-mirror the later one wins. On false,
// options may already hold part of the flags and is not to be used.
bool takeProcessOptions(std::span<const std::string> arguments, ProcessOptions& options,
                        std::vector<std::string>& remaining, std::string& error) {
    std::vector<std::string> rest;
    if (!takeOpenFlags(arguments, options.open, rest, error))
        return false;
    // The dialog's own starting choices, which the flags then change.
    options.choices = startingChoices(readInterfaceSettings(interfaceMsgPath()).settings);
    ProcessingChoices& choices = options.choices;
    const std::span<const std::string> all(rest);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string& argument = all[i];
        if (argument == "--range") {
            const std::string* value = valueOf(all, i, error);
            if (!value)
                return false;
            if (*value == "all") {
                choices.range = OutputRange::All;
            } else if (*value == "group") {
                choices.range = OutputRange::ByGroup;
            } else {
                error = "--range takes all or group, not \"" + *value + "\"";
                return false;
            }
        } else if (argument == "--item") {
            const std::string* value = valueOf(all, i, error);
            if (!value)
                return false;
            const std::optional<int> item = parseInteger(*value);
            // No upper limit is checked here, as the document is not open yet while the flags are
            // read.
            if (!item || *item < 0) {
                error = "--item takes a list line from 0, not \"" + *value + "\"";
                return false;
            }
            choices.listSelection = *item;
        } else if (argument == "--include-groups") {
            choices.includeGroups = IncludeGroups::Yes;
        } else if (argument == "--order") {
            const std::string* value = valueOf(all, i, error);
            if (!value)
                return false;
            if (*value == "original") {
                choices.pathOrder = PathOrder::Original;
            } else if (*value == "shortest") {
                choices.pathOrder = PathOrder::Shortest;
            } else if (*value == "inner") {
                choices.pathOrder = PathOrder::InnerToOuter;
            } else {
                error = "--order takes original, shortest or inner, not \"" + *value + "\"";
                return false;
            }
        } else if (argument == "--position") {
            const std::string* value = valueOf(all, i, error);
            if (!value)
                return false;
            const std::optional<int> position = parseInteger(*value);
            if (!position || !validDataCoordinatePosition(*position)) {
                error = "--position takes 1 to 9, not \"" + *value + "\"";
                return false;
            }
            options.position = *position;
        } else if (argument == "--mirror") {
            choices.mirror = OutputMirror::On;
        } else if (argument == "--mirror-x") {
            addMirror(choices.machineMirror, MachineMirror::X);
        } else if (argument == "--mirror-y") {
            addMirror(choices.machineMirror, MachineMirror::Y);
        } else if (argument == "--no-mirror") {
            choices.mirror = OutputMirror::Off;
        } else if (argument == "--no-mirror-x") {
            // Needed because the starting choices taken from the settings may already have the
            // axis on.
            removeMirror(choices.machineMirror, MachineMirror::X);
        } else if (argument == "--no-mirror-y") {
            removeMirror(choices.machineMirror, MachineMirror::Y);
        } else if (argument == "--json") {
            options.json = true;
        } else {
            // Unknown words are not an error here; runProcess later has takeSingleFile reject
            // those that look like options.
            remaining.push_back(argument);
        }
    }
    return true;
}

// Fills processed in the order its parts depend on each other: document, held drawing, result. On
// Failed the document has been replaced, the drawing is null and result still holds what it held
// before, so callers must check the status first.
ExitStatus processFile(const ProcessOptions& options, ProcessedDocument& processed) {
    // A reused processed may still hold a drawing made from the old document, which has to go
    // before the next line destroys that document.
    processed.drawing.reset();
    processed.document = std::make_unique<CBrenvoxDoc>();
    CBrenvoxDoc& document = *processed.document;
    {
        // The inner block ends the flag answers with the opening: the former dialog service is
        // back before the processing runs, also when the opening fails.
        const FlagDialogs dialogs(options.open);
        if (!platform::openDocumentFile(document, options.file))
            return ExitStatus::Failed;
    }
    // As the view's first update does before the dialog can be opened.
    processed.drawing = std::make_unique<HeldDrawing>(document);
    ProcessingChoices choices = options.choices;
    // Decided after the opening, because without --position the value comes from the document.
    // With --position 5 it is 5 whatever the document says.
    choices.position = options.position.value_or(document.dataCoordinatePosition());
    // The command line never stops a run.
    StopRequest never;
    processed.result = runProcessing(document, processed.drawing->params(), choices, never);
    return ExitStatus::Success;
}

ExitStatus runProcess(std::span<const std::string> arguments, std::string& error) {
    ProcessOptions options;
    std::vector<std::string> positional;
    if (!takeProcessOptions(arguments, options, positional, error))
        return ExitStatus::BadUsage;
    if (!takeSingleFile(positional, "process", options.file, error))
        return ExitStatus::BadUsage;
    // The usage checks come before processFile, so a BadUsage result means that no drawing was
    // opened.
    if (!options.json) {
        error = "process needs --json";
        return ExitStatus::BadUsage;
    }

    ProcessedDocument processed;
    const ExitStatus status = processFile(options, processed);
    if (status != ExitStatus::Success)
        return status;
    // Streamed: the paths of a large job never lie in memory a second time as text.
    JsonWriter json(stdout);
    // The layers belong to the document, so processed must outlive the writing.
    writeOutputJson(json, processed.document->outputJob().layers.head(), processed.result.job);
    return json.finish() ? ExitStatus::Success : ExitStatus::Failed;
}

} // namespace brenvox::cli
