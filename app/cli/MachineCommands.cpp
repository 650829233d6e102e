// The machine commands.
#include "MachineCommands.h"

#include "JsonWriter.h"
#include "OpenCommand.h"
#include "ProcessCommand.h"

#include "document/BrenvoxDoc.h"
#include "machine/JobTimeEstimate.h"
#include "machine/MachineJob.h"
#include "machine/MachineRun.h"
#include "output/ProcessingRun.h"
#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "platform/InterruptCleanup.h"
#include "platform/MessageService.h"
#include "platform/NumberLocale.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace brenvox::cli {

namespace {

// What the layout flags set; a flag not given leaves the dialog's opening default.
struct LayoutFlags {
    std::map<std::string, std::string> texts; // flag name to its text as typed
    std::optional<int> port;                  // 1 to 8
    bool anchorCurrent = false;
    std::optional<std::string> out;
};

enum class Extra { None, OutFlags };

// Takes the layout flags (and for process its own) out of the arguments.
bool takeLayoutFlags(const std::vector<std::string>& arguments, Extra extra, LayoutFlags& flags,
                     std::vector<std::string>& positional, std::string& error) {
    static const char* const textFlags[] = {"--rows",           "--columns",    "--row-spacing",
                                            "--column-spacing", "--feed-count", "--feed-length",
                                            "--closure"};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto next = [&](std::string& value) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            value = arguments[++i];
            return true;
        };
        std::string value;
        if (std::find(std::begin(textFlags), std::end(textFlags), argument) !=
            std::end(textFlags)) {
            if (!next(value))
                return false;
            flags.texts[argument] = value;
        } else if (argument == "--port") {
            if (!next(value))
                return false;
            flags.port = parseInteger(value);
            if (!flags.port || *flags.port < 1 || *flags.port > 8) {
                error = "--port takes 1 to 8 (COM1 to COM8), not \"" + value + "\"";
                return false;
            }
        } else if (extra == Extra::OutFlags && argument == "--anchor-current") {
            flags.anchorCurrent = true;
        } else if (extra == Extra::OutFlags && argument == "--out") {
            if (!next(value))
                return false;
            flags.out = value;
        } else if (argument.size() > 1 && argument.front() == '-') {
            error = "unknown option " + argument;
            return false;
        } else {
            positional.push_back(argument);
        }
    }
    return true;
}

// The layout flags over the texts the dialog opens with, the feed length following rows x row
// spacing as the dialog's edits make it when only those were typed.
OutputDialogTexts layoutTexts(const LayoutFlags& flags, const ProcessedOutput& output,
                              const InterfaceSettings& settings) {
    OutputDialogTexts texts =
        openingDialogTexts(output.drawingWidthMm, output.drawingHeightMm, settings);
    auto take = [&](const char* flag, std::string& field) {
        if (const auto found = flags.texts.find(flag); found != flags.texts.end())
            field = found->second;
    };
    take("--rows", texts.rows);
    take("--columns", texts.columns);
    take("--row-spacing", texts.rowSpacing);
    take("--column-spacing", texts.columnSpacing);
    take("--feed-count", texts.feedCount);
    take("--closure", texts.closureCompensation);
    if (flags.texts.contains("--rows") || flags.texts.contains("--row-spacing"))
        texts.feedLength = feedLengthText(texts.rows, texts.rowSpacing);
    take("--feed-length", texts.feedLength);
    if (flags.port)
        texts.portSelection = *flags.port - 1;
    return texts;
}

// The waiting for the driver library runs an event loop, which needs an application object.
std::unique_ptr<QCoreApplication> ensureApplication() {
    if (QCoreApplication::instance())
        return nullptr;
    static int argc = 1;
    static char name[] = "brenvox-cli";
    static char* argv[] = {name, nullptr};
    auto application = std::make_unique<QCoreApplication>(argc, argv);
    // The application object took the user's decimal comma; the G-code keeps its points.
    platform::keepNumbersLocaleIndependent();
    return application;
}

// Prints the progress at the end, with the estimate of the job's machine time when there is
// one and the machine time the library reports. A job the library did not complete prints no
// progress (no "完成" at 100), only why it failed.
ExitStatus reportProgress(const MachineRunResult& run, const std::string& file,
                          std::optional<double> estimateSeconds = std::nullopt) {
    if (run.status != MachineRunStatus::Completed) {
        std::fprintf(stderr, "brenvox-cli: the driver library did not complete the job: %s\n",
                     run.failure.empty() ? "no reason given" : run.failure.c_str());
        return ExitStatus::Failed;
    }
    const OutputProgress& progress = run.progress;
    JsonWriter json;
    json.beginObject();
    if (!file.empty()) {
        json.field("file", file);
    }
    json.field("total", progress.total());
    json.field("progress", int64_t{progress.bar()});
    json.field("status", progress.status().toStdString());
    if (estimateSeconds)
        json.field("estimateSeconds", *estimateSeconds);
    if (run.machineSeconds)
        json.field("machineSeconds", *run.machineSeconds);
    json.endObject();
    json.newline();
    return writeStandardOutput(json.text()) ? ExitStatus::Success : ExitStatus::Failed;
}

// What the processing left, for the job; `withRun` false for the frame, which traces the
// drawing as the dialog opens it.
ProcessedOutput processedOutput(const ProcessedDocument& processed, const ProcessOptions& options,
                                bool withRun) {
    return processedOutputOf(*processed.document, processed.drawing->params(), options.choices,
                             withRun ? &processed.result : nullptr);
}

// Fails with the refusal's message for the files the job cannot name.
bool built(const JobBuild& build, const std::string& outFile) {
    if (build)
        return true;
    if (build.refusal() == JobRefusal::NoOutput)
        std::fprintf(stderr, "brenvox-cli: the drawing gives no output\n");
    else
        platform::showMessage(QString::fromStdString(jobRefusalMessage(build.refusal(), outFile)));
    return false;
}

// Opens and processes FILE with the processing options, leaving the layout flags (and for
// process the --out flags) in `flags`.
ExitStatus openAndProcess(std::span<const std::string> arguments, Extra extra,
                          ProcessOptions& options, LayoutFlags& flags, ProcessedDocument& processed,
                          std::string& error) {
    std::vector<std::string> rest, positional;
    if (!takeProcessOptions(arguments, options, rest, error) ||
        !takeLayoutFlags(rest, extra, flags, positional, error))
        return ExitStatus::BadUsage;
    if (positional.size() != 1) {
        error = "one FILE is needed";
        return ExitStatus::BadUsage;
    }
    options.file = positional.front();
    return processFile(options, processed);
}

} // namespace

std::string_view layoutFlagsUsage() {
    return "[--rows N] [--columns N] [--row-spacing MM] [--column-spacing MM] [--feed-count N] "
           "[--feed-length MM] [--closure MM] [--port N]";
}

ExitStatus runProcessVerb(std::span<const std::string> arguments, std::string& error) {
    const bool toFile = std::find(arguments.begin(), arguments.end(), "--out") != arguments.end();
    return toFile ? runProcessToOut(arguments, error) : runProcess(arguments, error);
}

ExitStatus runProcessToOut(std::span<const std::string> arguments, std::string& error) {
    ProcessOptions options;
    LayoutFlags flags;
    ProcessedDocument processed;
    const ExitStatus opened =
        openAndProcess(arguments, Extra::OutFlags, options, flags, processed, error);
    if (opened == ExitStatus::BadUsage && error == "one FILE is needed")
        error = "process takes one FILE and --out OUT.out";
    if (opened == ExitStatus::Success && options.json) {
        error = "--json and --out exclude each other";
        return ExitStatus::BadUsage;
    }
    if (opened != ExitStatus::Success)
        return opened;

    // "开始输出": the dialog's texts into the job, then "输出到文件" with the chosen file.
    const InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
    const ProcessedOutput output = processedOutput(processed, options, true);
    JobChoices choices;
    choices.layout = layoutTexts(flags, output, settings);
    choices.anchorMode = flags.anchorCurrent || settings.anchorAtCurrentPoint
                             ? MOTRASK_ANCHOR_CURRENT
                             : MOTRASK_ANCHOR_STORED;
    choices.outFile = *flags.out;
    JobBuild build = buildMachineJob(OutputChoice::ToFile, output, choices);
    if (!built(build, choices.outFile))
        return ExitStatus::Failed;
    const auto application = ensureApplication();
    // An interrupted run leaves no part of the file behind, a killed one's part is taken now.
    const char* const filePath = build.job().record.filePath;
    const std::string target(filePath, strnlen(filePath, sizeof build.job().record.filePath));
    platform::removeStaleOutputTemporaries(target);
    const platform::InterruptCleanup cleanup(platform::outputTemporaryPath(target));
    const MachineRunResult run = runMachineJob(build.job(), settings);
    if (run.status == MachineRunStatus::LibraryMissing ||
        run.status == MachineRunStatus::NothingSent)
        return ExitStatus::Failed;
    const JobTimeEstimate estimate =
        estimateJobTime(build.job(), run.motion ? machineMotionOf(*run.motion) : MachineMotion());
    return reportProgress(run, *flags.out, estimate.seconds());
}

ExitStatus runSend(std::span<const std::string> arguments, std::string& error) {
    LayoutFlags flags;
    std::vector<std::string> positional;
    if (!takeLayoutFlags({arguments.begin(), arguments.end()}, Extra::None, flags, positional,
                         error))
        return ExitStatus::BadUsage;
    if (positional.size() != 1 || !flags.texts.empty()) {
        error = "send takes an OUT.out and --port N";
        return ExitStatus::BadUsage;
    }
    const InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
    JobChoices choices;
    choices.layout.portSelection = flags.port.value_or(std::clamp(settings.port, 1, 8)) - 1;
    choices.outFile = positional.front();
    JobBuild build = buildMachineJob(OutputChoice::FromFile, {}, choices);
    if (!built(build, choices.outFile))
        return ExitStatus::Failed;
    const auto application = ensureApplication();
    // The progress as it comes, on standard error (standard output keeps the JSON at the end):
    // a line whenever the bar or the time left the machine reports changes.
    int shownBar = -1;
    std::optional<int64_t> shownLeft;
    const auto show = [&](const OutputProgress& progress) {
        if (progress.finished() ||
            (progress.bar() == shownBar && progress.secondsLeft() == shownLeft))
            return;
        shownBar = progress.bar();
        shownLeft = progress.secondsLeft();
        if (shownLeft)
            std::fprintf(stderr, "brenvox-cli: sent %d%%, %lld s left\n", shownBar,
                         static_cast<long long>(*shownLeft));
        else
            std::fprintf(stderr, "brenvox-cli: sent %d%%\n", shownBar);
    };
    const MachineRunResult run =
        runMachineJob(build.job(), settings, DriverLibrary::defaultName, sleepPause, show);
    if (run.status == MachineRunStatus::LibraryMissing)
        return ExitStatus::Failed;
    if (run.status == MachineRunStatus::NothingSent) {
        std::fprintf(stderr, "brenvox-cli: nothing sent: %s is empty or cannot be read\n",
                     choices.outFile.c_str());
        return ExitStatus::Failed;
    }
    return reportProgress(run, {});
}

ExitStatus runFrame(std::span<const std::string> arguments, std::string& error) {
    ProcessOptions options;
    LayoutFlags flags;
    ProcessedDocument processed;
    std::vector<std::string> rest;
    OpenFlags openFlags;
    // The frame takes the open flags and the layout flags, no processing options.
    if (!takeOpenFlags(arguments, openFlags, rest, error))
        return ExitStatus::BadUsage;
    for (const std::string& argument : rest) {
        if (argument == "--json" || argument == "--range" || argument == "--order") {
            error = "unknown option " + argument;
            return ExitStatus::BadUsage;
        }
    }
    const ExitStatus opened =
        openAndProcess(arguments, Extra::None, options, flags, processed, error);
    if (opened == ExitStatus::BadUsage && error == "one FILE is needed")
        error = "frame takes one FILE";
    if (opened != ExitStatus::Success)
        return opened;

    const InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
    const ProcessedOutput output = processedOutput(processed, options, false);
    JobChoices choices;
    choices.layout = layoutTexts(flags, output, settings);
    JobBuild build = buildMachineJob(OutputChoice::Frame, output, choices);
    if (!built(build, {}))
        return ExitStatus::Failed;
    if (runMachineJob(build.job(), settings).status != MachineRunStatus::Completed)
        return ExitStatus::Failed;
    const FrameSize frame = frameSizeMm(build.job().record);
    JsonWriter json;
    json.beginObject();
    json.field("width", frame.widthMm);
    json.field("height", frame.heightMm);
    json.field("port", build.job().record.port);
    json.endObject();
    json.newline();
    return writeStandardOutput(json.text()) ? ExitStatus::Success : ExitStatus::Failed;
}

} // namespace brenvox::cli
