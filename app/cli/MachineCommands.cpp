// The machine commands.
#include "MachineCommands.h"

#include "JsonWriter.h"
#include "OpenCommand.h"
#include "ProcessCommand.h"

#include "app/BrenvoxDoc.h"
#include "machine/DriverLibrary.h"
#include "machine/OutputJobFilling.h"
#include "machine/OutputProgress.h"
#include "machine/OutputStart.h"
#include "output/OutputSource.h"
#include "output/ProcessingRun.h"
#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "platform/WindowMessages.h"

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

// The drawing's size in millimetres as the engraving output dialog takes it when it opens.
struct DrawingSizeMm {
    double width = 0.0;
    double height = 0.0;
};

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The dialog's texts: the opening defaults for the drawing's size and InterfaceMsg, then the
// flags as typed, with the feed length following rows x row spacing when only those were typed.
OutputDialogTexts dialogTexts(const LayoutFlags& flags, const DrawingSizeMm& size,
                              const InterfaceSettings& settings) {
    OutputDialogTexts texts;
    texts.rowSpacing = std::to_string(static_cast<int>(size.height + 1));
    texts.columnSpacing = std::to_string(static_cast<int>(size.width + 1));
    texts.feedLength = formatted("%.2f", dialogInteger(texts.rowSpacing));
    texts.closureCompensation =
        formatted("%.2f", std::clamp(settings.closureCompensation, -1.0, 1.0));
    texts.portSelection = std::clamp(settings.port - 1, 0, 7);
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
        texts.feedLength = formatted("%.2f", static_cast<double>(dialogInteger(texts.rows)) *
                                                 dialogInteger(texts.rowSpacing));
    take("--feed-length", texts.feedLength);
    if (flags.port)
        texts.portSelection = *flags.port - 1;
    return texts;
}

OutputJob zeroJob() {
    OutputJob job;
    std::memset(&job, 0, sizeof job);
    return job;
}

// Runs one output through the library and the event loop until the library reports finished.
class OutputRun {
public:
    OutputRun() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "brenvox-cli";
            static char* argv[] = {name, nullptr};
            m_application = std::make_unique<QCoreApplication>(argc, argv);
        }
        m_window = std::make_unique<platform::WindowMessageReceiver>(
            [this](const platform::WindowMessage& message) {
                if (message.message == outputProgressMessage)
                    m_progress.apply(message.first, message.second);
            });
        m_progress.start();
    }
    uint32_t window() const { return m_window->id(); }
    const OutputProgress& wait() {
        while (!m_progress.finished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        return m_progress;
    }

private:
    std::unique_ptr<QCoreApplication> m_application;
    std::unique_ptr<platform::WindowMessageReceiver> m_window;
    OutputProgress m_progress;
};

// A job that did not complete prints no progress (no "完成" at 100), only why it failed.
ExitStatus reportProgress(const OutputProgress& progress, const std::string& file,
                          const DriverLibrary& library) {
    if (progress.finishCode() != 0) {
        const std::string why = library.jobFailure();
        std::fprintf(stderr, "brenvox-cli: the driver library did not complete the job: %s\n",
                     why.empty() ? "no reason given" : why.c_str());
        return ExitStatus::Failed;
    }
    JsonWriter json;
    json.beginObject();
    if (!file.empty()) {
        json.key("file");
        json.value(file);
    }
    json.key("total");
    json.value(progress.total());
    json.key("progress");
    json.value(int64_t{progress.bar()});
    json.key("status");
    json.value(progress.status().toStdString());
    json.endObject();
    json.newline();
    return writeStandardOutput(json.text()) ? ExitStatus::Success : ExitStatus::Failed;
}

DrawingSizeMm drawingSizeMm(const ProcessedDocument& processed) {
    const OutputSource source = outputSourceOf(*processed.document, processed.drawing->params());
    const DrawingBox box = outputDrawingBox(source);
    return {(box.maxX - box.minX) / outputUnitsPerMmX(source),
            (box.maxY - box.minY) / outputUnitsPerMmY(source)};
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
    const OutputJobFields& fields = processed.result.job;
    if (processed.result.status != RunStatus::Done || fields.placement != PlacementStatus::Placed) {
        std::fprintf(stderr, "brenvox-cli: the drawing gives no output\n");
        return ExitStatus::Failed;
    }

    // "开始输出": the dialog's texts into the job, then "输出到文件" with the chosen file.
    const InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
    OutputJob job = zeroJob();
    fillOutputJob(dialogTexts(flags, drawingSizeMm(processed), settings), job);
    job.widthMm = fields.widthMm;
    job.heightMm = fields.heightMm;
    job.offsetXMm = fields.offsetXMm;
    job.offsetYMm = fields.offsetYMm;
    job.anchorMode = flags.anchorCurrent || settings.anchorAtCurrentPoint ? 1 : 0;
    job.target = MOTRASK_TARGET_FILE;
    if (!chooseJobFile(job, *flags.out))
        return ExitStatus::Failed;

    DriverLibrary library;
    if (library.load(DriverFunctionSet::Output) != DriverLoadStatus::Loaded)
        return ExitStatus::Failed;
    OutputRun run;
    DriverControl control = makeDriverControl();
    OutputStartContext context;
    context.library = &library;
    context.control = &control;
    context.job = &job;
    context.layers = processed.document->outputJob().layers.head();
    context.shortestPath = options.choices.pathOrder == PathOrder::Shortest ? 1 : 0;
    context.dataCoordinatePosition = fields.machinePosition;
    context.window = run.window();
    if (startOutput(OutputChoice::ToFile, context) != OutputStartResult::Sent)
        return ExitStatus::Failed;
    const OutputProgress& progress = run.wait();
    const ExitStatus status = reportProgress(progress, *flags.out, library);
    library.release(DriverLibrary::StopFirst::Yes);
    return status;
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
    OutputJob job = zeroJob();
    job.port = flags.port.value_or(std::clamp(settings.port, 1, 8));
    if (!chooseJobFile(job, positional.front()))
        return ExitStatus::Failed;

    DriverLibrary library;
    if (library.load(DriverFunctionSet::Output) != DriverLoadStatus::Loaded)
        return ExitStatus::Failed;
    OutputRun run;
    DriverControl control = makeDriverControl();
    std::optional<FileJob> fileJob;
    OutputStartContext context;
    context.library = &library;
    context.control = &control;
    context.job = &job;
    context.window = run.window();
    context.fileJob = &fileJob;
    if (startOutput(OutputChoice::FromFile, context) != OutputStartResult::Sent) {
        std::fprintf(stderr, "brenvox-cli: nothing sent: %s is empty or cannot be read\n",
                     positional.front().c_str());
        return ExitStatus::Failed;
    }
    const OutputProgress& progress = run.wait();
    const ExitStatus status = reportProgress(progress, {}, library);
    library.release(DriverLibrary::StopFirst::Yes);
    return status;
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
    const DrawingSizeMm size = drawingSizeMm(processed);
    OutputJob job = zeroJob();
    fillOutputJob(dialogTexts(flags, size, settings), job);
    job.widthMm = size.width;
    job.heightMm = size.height;

    DriverLibrary library;
    if (library.load(DriverFunctionSet::Output) != DriverLoadStatus::Loaded)
        return ExitStatus::Failed;
    DriverControl control = makeDriverControl();
    OutputStartContext context;
    context.library = &library;
    context.control = &control;
    context.job = &job;
    context.settings = &settings;
    if (startOutput(OutputChoice::Frame, context) != OutputStartResult::Sent)
        return ExitStatus::Failed;
    library.release(DriverLibrary::StopFirst::Yes);
    const FrameSize frame = frameSizeMm(job);
    JsonWriter json;
    json.beginObject();
    json.key("width");
    json.value(frame.widthMm);
    json.key("height");
    json.value(frame.heightMm);
    json.key("port");
    json.value(job.port);
    json.endObject();
    json.newline();
    return writeStandardOutput(json.text()) ? ExitStatus::Success : ExitStatus::Failed;
}

} // namespace brenvox::cli
