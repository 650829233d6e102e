// The plot file (HPGL) writer.
#include "PlotWriter.h"

#include "model/Ring.h"
#include "platform/MessageService.h"
#include "texts/TextTable.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace brenvox {

namespace {

constexpr char header[] =
    "IN;\nVS32,1;\nVS32,2;\nVS32,3;\nVS32,4;\nVS32,5;\nVS32,6;\nVS32,7;\nVS32,8;\n"
    "WU0;\nPW0.350,1;\nPW0.350,2;\nPW0.350,3;\nPW0.350,4;\nPW0.350,5;\n"
    "PW0.350,6;\nPW0.350,7;\nPW0.350,8;\n";
static_assert(sizeof(header) - 1 == 161);

void appendPoint(std::string& text, const char* command, const PointRecord& point,
                 double yReference, double scale) {
    char line[160];
    const int length = std::snprintf(line, sizeof line, "%s%.8f %.8f;\n", command, point.x * scale,
                                     (yReference - point.y) * scale);
    // A coordinate near the largest double prints about 320 digits and does not fit the buffer;
    // such a drawing is garbage already, so the line is cut rather than overrun.
    text.append(line, static_cast<std::size_t>(std::clamp(length, 0, int(sizeof line) - 1)));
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
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly)) {
        platform::showMessage(interfaceText(3, 8)); // "文件不能保存!"
        return false;
    }
    const std::string text = plotText(head, sourceResolution, targetResolution);
    file.write(text.data(), static_cast<qint64>(text.size()));
    return true;
}

} // namespace brenvox
