// Fuzz target: read BMP bytes and convert the picture to black and white.
#include "formats/Picture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brenvox::Picture picture;
    brenvox::PictureBuffers buffers;
    if (!brenvox::readBmpBytes({data, size}, picture, buffers))
        return 0;
    brenvox::Picture converted;
    std::vector<uint8_t> pixels;
    brenvox::toBlackAndWhite(picture, buffers.palette, buffers.pixels, converted, pixels);
    return 0;
}
