// Fuzz target: the DST reader and the normalisation of what it read, on arbitrary bytes.
#include "formats/StitchReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const brenvox::StitchReader reader;
    brenvox::LayerRing layers;
    if (reader.readDst({data, size}, layers))
        reader.normaliseStitches(layers.head());
    return 0;
}
