// The render command.
#include "RenderCommand.h"

#include "platform/WholeFile.h"
#include "view/ViewDrawing.h"

#include <QBuffer>
#include <QImageWriter>
#include <QString>

#include <cstdio>

namespace brenvox::cli {

namespace {

// "WxH" with both numbers from 1 to 20000.
bool parseSize(const std::string& text, QSize& size) {
    // Splits at the first x of either case: "850x600" gives x = 3, so the width is read from "850"
    // and the height from "600".
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    const std::optional<int> width = parseInteger(std::string_view(text).substr(0, x));
    const std::optional<int> height = parseInteger(std::string_view(text).substr(x + 1));
    constexpr int largest = 20000;
    // The empty results are tested first, because reading the value of an empty optional is
    // undefined. Both limits are inclusive: 1 and 20000 pass, 0 and 20001 do not.
    if (!width || !height || *width < 1 || *height < 1 || *width > largest || *height > largest)
        return false;
    // Written only after both numbers passed, so a refused text leaves the caller's size as it
    // was.
    size = QSize(*width, *height);
    return true;
}

} // namespace

// All arguments are checked before the document is opened, so a usage mistake never touches a
// file. Usage mistakes go into `error` with BadUsage for main to print; failures after that return
// Failed and leave `error` empty.
ExitStatus runRender(std::span<const std::string> arguments, std::string& error) {
    OpenFlags flags;
    std::vector<std::string> rest;
    if (!takeOpenFlags(arguments, flags, rest, error))
        return ExitStatus::BadUsage;
    QSize client(850, 600);
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--size") {
            if (i + 1 >= rest.size() || !parseSize(rest[i + 1], client)) {
                error = "--size needs WxH, two numbers from 1 to 20000";
                return ExitStatus::BadUsage;
            }
            // Steps over the value just read, or the next round would take "850x600" for a file
            // name.
            ++i;
        } else if (rest[i].size() > 1 && rest[i].front() == '-') {
            error = "unknown option " + rest[i];
            return ExitStatus::BadUsage;
        } else {
            // A lone "-" also lands here, since an option needs at least one character after the
            // dash.
            positional.push_back(rest[i]);
        }
    }
    if (positional.size() != 2) {
        error = "render needs FILE and OUT.png";
        return ExitStatus::BadUsage;
    }

    // Made before the document and alive until the function returns, so it covers both the opening
    // and the first update.
    const FlagDialogs dialogs(flags);
    CBrenvoxDoc document;
    if (!platform::openDocumentFile(document, positional[0]))
        return ExitStatus::Failed;
    const QImage image = renderAfterFirstUpdate(document, client);
    // Encoded whole first, then put in place in one step: a full disk keeps the old picture.
    QByteArray png;
    // The buffer writes into `png` through a pointer, so `png` must be declared first and outlive
    // it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        std::fprintf(stderr, "brenvox-cli: cannot write %s: %s\n", positional[1].c_str(),
                     writer.errorString().toLocal8Bit().constData());
        return ExitStatus::Failed;
    }
    if (!platform::replaceFile(positional[1], png, platform::ReplaceMode::Atomic)) {
        std::fprintf(stderr, "brenvox-cli: cannot write %s whole (disk full or not writable)\n",
                     positional[1].c_str());
        return ExitStatus::Failed;
    }
    return ExitStatus::Success;
}

} // namespace brenvox::cli
