// Reading plot files: the interpreter's drawing, then the reader's own finishing.
#include "PlotReader.h"

#include "PlotInterpreter.h"
#include "model/RingOps.h"
#include "platform/WholeFile.h"

#include <optional>

namespace brenvox {

namespace {

// Paths that never received a point hold no stretch; no drawing operation accepts such a path,
// so they go wherever they are, not only at a layer's head.
void removePathsWithoutStretches(PenLayer* head) {
    for (PenLayer& layer : ringOf(head))
        ringEraseIf(layer.paths, [](const Path& path) { return path.points == nullptr; });
}

} // namespace

LayerRing PlotReader::readPlotFile(const std::string& path) const {
    const std::optional<QByteArray> bytes = platform::readWholeFile(path);
    if (!bytes)
        return {};
    return readPlotData(std::span<const char>(bytes->constData(), std::size_t(bytes->size())));
}

LayerRing PlotReader::readPlotData(std::span<const char> bytes) const {
    LayerRing layers =
        interpretPlotText(bytes, isPlotText(bytes) ? DefaultPen::One : DefaultPen::None);
    removePathsWithoutStretches(layers.head());
    pruneEmptyLayers(layers.headRef());
    dropIsolatedPositions(layers.head());
    return layers;
}

bool PlotReader::isPlotFile(const std::string& path) {
    const std::optional<QByteArray> bytes = platform::readWholeFile(path);
    return bytes &&
           isPlotText(std::span<const char>(bytes->constData(), std::size_t(bytes->size())));
}

bool PlotReader::isPlotText(std::span<const char> bytes) {
    return startsAsPlotText(bytes);
}

DrawingSize PlotReader::normaliseDrawing(PenLayer* head) const {
    return brenvox::normaliseDrawing(head, m_offsetX, m_offsetY);
}

} // namespace brenvox
