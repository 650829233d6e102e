// The plot file (HPGL) writer.
#include "PlotWriter.h"

#include "model/Ring.h"
#include "platform/MessageService.h"
#include "platform/WholeFile.h"
#include "texts/TextTable.h"

#include <algorithm>
#include <charconv>

namespace brenvox {

namespace {

constexpr char header[] =
    "IN;\nVS32,1;\nVS32,2;\nVS32,3;\nVS32,4;\nVS32,5;\nVS32,6;\nVS32,7;\nVS32,8;\n"
    "WU0;\nPW0.350,1;\nPW0.350,2;\nPW0.350,3;\nPW0.350,4;\nPW0.350,5;\n"
    "PW0.350,6;\nPW0.350,7;\nPW0.350,8;\n";
static_assert(sizeof(header) - 1 == 161);

// A coordinate with eight decimals and a point, whatever the C library's locale says (the
// desktop program's locale may write decimal commas, which no plot reader reads).
void appendNumber(std::string& text, double value) {
    // A coordinate near the largest double has about 310 digits before the point; such a
    // drawing is garbage already, so the number is cut rather than overrun.
    char number[400];
    const std::to_chars_result result =
        std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 8);
    if (result.ec == std::errc())
        text.append(number, result.ptr);
    else
        text += "0.00000000";
}

void appendPoint(std::string& text, const char* command, const PointRecord& point,
                 double yReference, double scale) {
    text += command;
    appendNumber(text, point.x * scale);
    text += ' ';
    appendNumber(text, (yReference - point.y) * scale);
    text += ";\n";
}

} // namespace

std::string plotText(const PenLayer* head, int sourceResolution, int targetResolution) {
    if (!head)
        return {};
    double yReference = 0.0;
    for (const PenLayer& layer : ringOf(head)) {
        for (const Path& path : ringOf(layer.paths))
            yReference = std::max(yReference, path.boxMax.y);
    }
    const double scale = sourceResolution > 0 ? double(targetResolution) / sourceResolution : 1.0;

    std::string text = header;
    for (const PenLayer& layer : ringOf(head)) {
        text += "SP" + std::to_string(layer.pen) + ";\n";
        for (const Path& path : ringOf(layer.paths)) {
            text += "LT;\n";
            const char* command = "PU";
            for (const PathPoint& point : ringOf(path.points)) {
                appendPoint(text, command, point.start, yReference, scale);
                command = "PD";
            }
            if (path.points)
                appendPoint(text, "PD", path.points->prev->end, yReference, scale);
        }
    }
    text += "SP0;";
    return text;
}

bool writePlotFile(const PenLayer* head, const std::string& path, int sourceResolution,
                   int targetResolution) {
    if (platform::probeFile(path, platform::FileAccess::Write) != platform::FileProbe::Opened) {
        platform::showMessage(interfaceText(3, 8)); // "文件不能保存!"
        return false;
    }
    const std::string text = plotText(head, sourceResolution, targetResolution);
    if (!platform::replaceFile(path, QByteArrayView(text.data(), qsizetype(text.size())),
                               platform::ReplaceMode::Atomic)) {
        platform::showMessage(interfaceText(3, 8));
        return false;
    }
    return true;
}

} // namespace brenvox
