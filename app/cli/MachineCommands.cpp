// The machine commands.
#include "MachineCommands.h"

#include "JsonWriter.h"
#include "OpenCommand.h"
#include "ProvisionalOutput.h"

#include "app/BrenvoxDoc.h"
#include "machine/DriverLibrary.h"
#include "machine/OutputJobFilling.h"
#include "machine/OutputProgress.h"
#include "machine/OutputStart.h"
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
    std::optional<int> position;
    bool mirror = false;
    bool shortestPath = false;
    std::string out;
};

enum class Extra { None, ProcessFlags };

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
        } else if (extra == Extra::ProcessFlags && argument == "--anchor-current") {
            flags.anchorCurrent = true;
        } else if (extra == Extra::ProcessFlags && argument == "--mirror") {
            flags.mirror = true;
        } else if (extra == Extra::ProcessFlags && argument == "--shortest-path") {
            flags.shortestPath = true;
        } else if (extra == Extra::ProcessFlags && argument == "--position") {
            if (!next(value))
                return false;
            flags.position = parseInteger(value);
            if (!flags.position || *flags.position < 1 || *flags.position > 9) {
                error = "--position takes 1 to 9, not \"" + value + "\"";
                return false;
            }
        } else if (extra == Extra::ProcessFlags && argument == "--out") {
            if (!next(flags.out))
                return false;
        } else if (argument.size() > 1 && argument.front() == '-') {
            error = "unknown option " + argument;
            return false;
        } else {
            positional.push_back(argument);
        }
    }
    return true;
}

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

ExitStatus reportProgress(const OutputProgress& progress, const std::string& file) {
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
    if (!writeStandardOutput(json.text()))
        return ExitStatus::Failed;
    if (progress.finishCode() != 0) {
        std::fprintf(stderr, "brenvox-cli: the driver library did not complete the job\n");
        return ExitStatus::Failed;
    }
    return ExitStatus::Success;
}

bool openDocument(const std::vector<std::string>& arguments, OpenFlags& openFlags,
                  std::vector<std::string>& rest, std::string& error) {
    return takeOpenFlags(arguments, openFlags, rest, error);
}

} // namespace

std::string_view layoutFlagsUsage() {
    return "[--rows N] [--columns N] [--row-spacing MM] [--column-spacing MM] [--feed-count N] "
           "[--feed-length MM] [--closure MM] [--port N]";
}

ExitStatus runProcess(std::span<const std::string> arguments, std::string& error) {
    OpenFlags openFlags;
    std::vector<std::string> rest, positional;
    LayoutFlags flags;
    if (!openDocument({arguments.begin(), arguments.end()}, openFlags, rest, error) ||
        !takeLayoutFlags(rest, Extra::ProcessFlags, flags, positional, error))
        return ExitStatus::BadUsage;
    if (positional.size() != 1 || flags.out.empty()) {
        error = "process takes a FILE and --out OUT.out";
        return ExitStatus::BadUsage;
    }

    CBrenvoxDoc document;
    {
        const FlagDialogs dialogs(openFlags);
        if (!platform::openDocumentFile(document, positional.front()))
            return ExitStatus::Failed;
    }
    const InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
    const DataCoordinatePosition position =
        flags.position.value_or(document.dataCoordinatePosition());
    const auto machineMirror =
        static_cast<MachineMirror>((settings.mirrorX ? 1 : 0) | (settings.mirrorY ? 2 : 0));
    const bool mirror = flags.mirror || settings.mirror != 0;
    ProvisionalOutput output = provisionalOutput(document, position, machineMirror,
                                                 mirror ? OutputMirror::On : OutputMirror::Off);
    if (output.placement.status != PlacementStatus::Placed) {
        std::fprintf(stderr, "brenvox-cli: the drawing gives no output\n");
        return ExitStatus::Failed;
    }

    OutputJob job = zeroJob();
    fillOutputJob(dialogTexts(flags, drawingSizeMm(document), settings), job);
    job.widthMm = output.placement.widthMm;
    job.heightMm = output.placement.heightMm;
    job.offsetXMm = output.placement.offsetXMm;
    job.offsetYMm = output.placement.offsetYMm;
    job.anchorMode = flags.anchorCurrent || settings.anchorAtCurrentPoint ? 1 : 0;
    job.target = MOTRASK_TARGET_FILE;
    if (!chooseJobFile(job, flags.out))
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
    context.layers = output.layers.head();
    context.shortestPath = flags.shortestPath || settings.pathOrder == 1 ? 1 : 0;
    context.dataCoordinatePosition = output.placement.machinePosition;
    context.window = run.window();
    if (startOutput(OutputChoice::ToFile, context) != OutputStartResult::Sent)
        return ExitStatus::Failed;
    const OutputProgress& progress = run.wait();
    library.release(DriverLibrary::StopFirst::Yes);
    return reportProgress(progress, flags.out);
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
    library.release(DriverLibrary::StopFirst::Yes);
    return reportProgress(progress, {});
}

ExitStatus runFrame(std::span<const std::string> arguments, std::string& error) {
    OpenFlags openFlags;
    std::vector<std::string> rest, positional;
    LayoutFlags flags;
    if (!openDocument({arguments.begin(), arguments.end()}, openFlags, rest, error) ||
        !takeLayoutFlags(rest, Extra::None, flags, positional, error))
        return ExitStatus::BadUsage;
    if (positional.size() != 1) {
        error = "frame takes one FILE";
        return ExitStatus::BadUsage;
    }
    CBrenvoxDoc document;
    {
        const FlagDialogs dialogs(openFlags);
        if (!platform::openDocumentFile(document, positional.front()))
            return ExitStatus::Failed;
    }
    const InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
    const DrawingSizeMm size = drawingSizeMm(document);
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
