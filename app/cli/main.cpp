// brenvox-cli: the system without windows, one verb per command.
#include "MachineCommands.h"
#include "OpenCommand.h"
#include "OpenFlags.h"
#include "ProcessCommand.h"
#include "RenderCommand.h"
#include "SaveCommand.h"

#include "params/Startup.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace brenvox::cli;

// One row of the table that drives the whole program: `run` picks the function by `name`, and the
// usage and help texts are printed from the same rows, so a new verb needs a row here and a
// summary in printHelp.
struct Verb {
    std::string_view name;
    // The usage line after the name, open flags written as "{open}", the processing options
    // as "{process}".
    std::string_view arguments;
    // Receives the arguments after the verb's name. On BadUsage it leaves the reason in `error`,
    // which is printed above the usage lines; with other results `error` is not read.
    ExitStatus (*run)(std::span<const std::string> arguments, std::string& error);
};

// Every verb that opens a file takes the open flags.
constexpr Verb verbs[] = {
    {"open", "FILE {open}", runOpen},
    {"save", "FILE OUT {open} [--target-resolution N]", runSave},
    {"process",
     "FILE {open} {process} (--json | [--rows N] [--columns N] [--row-spacing MM] "
     "[--column-spacing MM] [--feed-count N] [--feed-length MM] [--closure MM] [--port N] "
     "[--anchor-current] --out OUT.out)",
     runProcessVerb},
    {"render", "FILE OUT.png [--size WxH] {open}", runRender},
    {"send", "OUT.out [--port N]", runSend},
    {"frame",
     "FILE {open} [--rows N] [--columns N] [--row-spacing MM] [--column-spacing MM] [--feed-count "
     "N] [--feed-length MM] [--closure MM] [--port N]",
     runFrame},
};

// Builds the line from the table row and then fills in the markers, so the shared options are
// worded in one place for all verbs that take them.
std::string usageLine(const Verb& verb) {
    std::string line = "  brenvox-cli " + std::string(verb.name) + " ";
    line += verb.arguments;
    const auto expand = [&line](std::string_view marker, std::string_view text) {
        // Replaces the first occurrence and leaves a line without the marker alone: "send" has
        // neither marker and comes out unchanged.
        const std::size_t at = line.find(marker);
        if (at != std::string::npos)
            line.replace(at, marker.size(), text);
    };
    expand("{open}", openFlagsUsage());
    expand("{process}", processOptionsUsage());
    return line;
}

ExitStatus badUsage(const std::string& reason) {
    // An empty reason prints the usage alone, as when the program is started without arguments.
    if (!reason.empty())
        std::fprintf(stderr, "brenvox-cli: %s\n", reason.c_str());
    // Goes to standard error, so a script that reads a verb's standard output, such as the JSON of
    // "open", never finds usage text in it.
    std::fprintf(stderr, "Usage:\n");
    for (const Verb& verb : verbs)
        std::fprintf(stderr, "%s\n", usageLine(verb).c_str());
    std::fprintf(stderr, "Exit status: 0 success, 1 the operation failed, 2 bad usage.\n");
    return ExitStatus::BadUsage;
}

// --help: what each verb does, its usage, and where the settings are; to standard output.
void printHelp() {
    // Matched to `verbs` by position, so both lists must keep the same order.
    static constexpr std::string_view summaries[] = {
        "open a drawing and print the document as JSON",
        "open a drawing and save it as a .carve document or a .plt plot file",
        "process a drawing for the machine: print the layers (--json) or write an .out file",
        "draw what the drawing window shows into a PNG picture",
        "send an .out file to the machine and print its progress",
        "trace the frame of the job's area on the machine",
    };
    // Catches a verb added without a summary, or the reverse. It compares the lengths alone: two
    // swapped summaries would still compile.
    static_assert(std::size(summaries) == std::size(verbs));
    std::printf("brenvox-cli: the Brenvox engraving system without windows.\n\nCommands:\n");
    // The names and summaries are copied into strings because a string_view does not promise the
    // ending zero that %s needs. Names are padded to 8 characters, so "open" is followed by four
    // spaces and the separating one.
    for (std::size_t i = 0; i < std::size(verbs); ++i)
        std::printf("  %-8s %s\n", std::string(verbs[i].name).c_str(),
                    std::string(summaries[i]).c_str());
    std::printf("\nUsage:\n");
    for (const Verb& verb : verbs)
        std::printf("%s\n", usageLine(verb).c_str());
    std::printf(
        "\nExamples:\n"
        "  brenvox-cli open house.plt --plot-resolution 1016\n"
        "  brenvox-cli process house.plt --plot-resolution 1016 --out house.out\n"
        "  brenvox-cli send house.out\n"
        "\nThe settings and language files are in the program directory: BRENVOX_HOME when set,\n"
        "else the program's folder, or ~/.local/share/Brenvox for an installed program.\n"
        "Messages go to standard error as \"Message: TEXT\".\n"
        "Exit status: 0 success, 1 the operation failed, 2 bad usage.\n");
}

ExitStatus run(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return badUsage("");
    // Verbs are compared before --help and must match exactly, case included. "open --help"
    // therefore reaches runOpen with "--help" as its argument and not the general help.
    for (const Verb& verb : verbs) {
        if (arguments.front() != verb.name)
            continue;
        std::string error;
        // Drops the verb's name: for "save a.plt b.carve" the function sees two arguments. The
        // list is known not to be empty here, which subspan(1) relies on.
        const ExitStatus status =
            verb.run(std::span<const std::string>(arguments).subspan(1), error);
        return status == ExitStatus::BadUsage ? badUsage(error) : status;
    }
    if (arguments.front() == "--help" || arguments.front() == "-h") {
        printHelp();
        return ExitStatus::Success;
    }
    return badUsage("unknown command " + arguments.front());
}

} // namespace

int main(int argc, char** argv) {
    // The same first steps as the desktop program: texts, language files, settings files.
    brenvox::runStartup();
    // Leaves out the program's own name, so a start without arguments gives an empty list. The
    // verbs get views into this vector, which lives until they have returned.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return static_cast<int>(run(arguments));
}
