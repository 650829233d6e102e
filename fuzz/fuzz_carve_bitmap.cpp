// Fuzz target: opening a bitmap .carve document, a valid small BMP picture followed by any
// bytes as its appendix.
#include "document/BrenvoxDoc.h"
#include "formats/Picture.h"
#include "platform/MessageService.h"
#include "platform/ProgramDirectory.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// An 8-bit picture of 6 x 3 pixels, black and white stripes, in a bitmap document's format.
std::vector<uint8_t> smallPicture() {
    brenvox::Picture picture;
    picture.width = 6;
    picture.height = 3;
    picture.bitsPerPixel = 8;
    picture.rowLength = 8;
    picture.pixelDataSize = picture.rowLength * picture.height;
    picture.colours = 256;
    picture.fileSize = picture.pixelDataSize + 1078;
    picture.xPelsPerMeter = picture.yPelsPerMeter = 11811; // 300 dots per inch
    std::vector<uint8_t> pixels(static_cast<std::size_t>(picture.pixelDataSize));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i / 2) % 2 ? 255 : 0;
    return brenvox::encodeBmp(picture, pixels, brenvox::greyPalette());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> picture = smallPicture();
    const std::string path = brenvox::platform::programFile("fuzz-document.carve");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(picture.data(), 1, picture.size(), file);
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    brenvox::platform::RecordingMessageService messages;
    brenvox::CBrenvoxDoc document;
    document.OnOpenDocument(path);
    std::remove(path.c_str());
    return 0;
}
