// Fuzz target: the plot reader on any bytes.
#include "formats/PlotReader.h"
#include "model/Ring.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const brenvox::LayerRing ring =
        brenvox::PlotReader().readPlotData({reinterpret_cast<const char*>(data), size});
    return 0;
}
