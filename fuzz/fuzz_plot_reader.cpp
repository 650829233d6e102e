// Fuzz target: the plot reader on any bytes.
#include "formats/PlotReader.h"
#include "model/Ring.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brenvox::PenLayer* head = nullptr;
    brenvox::PlotReader().readPlotData({reinterpret_cast<const char*>(data), size}, head);
    brenvox::LayerRing ring(head);
    return 0;
}
