// Fuzz target: the plot reader on bytes that always start as plot text, so that every command
// (scaling, arcs, outlines, polygons, encoded polylines, labels, escapes) runs with pen 1 drawing
// from the first byte on.
#include "formats/PlotReader.h"
#include "model/Ring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text = {'I', 'N', ';'};
    text.insert(text.end(), data, data + size);
    const brenvox::LayerRing ring = brenvox::PlotReader().readPlotData(text);
    return 0;
}
