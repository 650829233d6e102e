// Fuzz target: read BMP bytes and convert the picture to black and white, in two steps and in
// one pass, which must agree.
#include "formats/Picture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Runs both routes over the same bytes and aborts on a disagreement, which the fuzzer reports as a
// crash; input that both routes reject passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brenvox::Picture picture;
    brenvox::PictureBuffers buffers;
    const bool read = brenvox::readBmpBytes({data, size}, picture, buffers);
    brenvox::Picture converted;
    std::vector<uint8_t> pixels;
    // A failed read skips the conversion and counts as failure of the two-step route, so the
    // one-pass route must then fail too.
    const bool convertedInTwoSteps =
        read &&
        brenvox::toBlackAndWhite(picture, buffers.palette, buffers.pixels, converted, pixels);
    brenvox::Picture readInOnePass;
    brenvox::Picture convertedInOnePass;
    std::vector<uint8_t> onePassPixels;
    const bool onePass = brenvox::readBlackAndWhiteBmpBytes({data, size}, readInOnePass,
                                                            convertedInOnePass, onePassPixels);
    // The flags are compared first, so wherever onePass guards a later test both routes have
    // succeeded; what a failed route leaves in its outputs is not compared.
    if (onePass != convertedInTwoSteps || (onePass && onePassPixels != pixels) ||
        (onePass && (convertedInOnePass.width != converted.width ||
                     convertedInOnePass.height != converted.height ||
                     convertedInOnePass.fileSize != converted.fileSize ||
                     readInOnePass.fileSize != picture.fileSize)))
        std::abort();
    return 0;
}
