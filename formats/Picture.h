// Raster pictures: the picture record, the BMP reader and writer, the conversion to black and
// white, and painting a picture.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QPainter;

namespace brenvox {

// 256 palette entries of blue, green, red and a zero byte, as BMP files store them.
using Palette = std::array<uint8_t, 1024>;

// A raster picture's description, as read from or to be written to a BMP file.
//
// The pixels live in a separate buffer: `height` rows of `rowLength` bytes, the bottom row first,
// every row padded to a multiple of 4 bytes; within a byte the leftmost pixel takes the most
// significant bits. A bitmap document's picture is converted: 8 bits per pixel, every pixel 0
// (black) or 255 (white), 256 palette colours, `fileSize` = `pixelDataSize` + 1078.
struct Picture {
    std::string fileName;  // the file it was read from or is to be written to
    int32_t rowLength = 0; // bytes per stored row
    int32_t width = 0;     // pixels
    int32_t height = 0;    // pixels, always positive: top-down files are turned over on reading
    int32_t bitsPerPixel = 0;
    // The size of the BMP file in bytes as its header gives it, but never less than the end of
    // its pixel data; bytes beyond it in a file are an appendix.
    int64_t fileSize = 0;
    int32_t xPelsPerMeter = 0; // horizontal resolution, never 0 (40000 stands in for it)
    int32_t yPelsPerMeter = 0;
    int32_t colours = 0;       // palette entries in use, at most 256
    int32_t pixelDataSize = 0; // rowLength * height
};

// The pixel buffer and palette that go with a picture.
struct PictureBuffers {
    std::vector<uint8_t> pixels;
    Palette palette{};
};

// Limits of the pictures the reader accepts. A converted picture takes one byte per pixel.
inline constexpr int64_t maxConvertedPictureBytes = int64_t(1) << 30;

// Bytes per row of `width` pixels at `bitsPerPixel`, padded to a multiple of 4: 0 for a width
// below 1 or a depth outside 1 to 32.
int64_t pictureRowLength(int64_t width, int32_t bitsPerPixel);

// Reads the BMP file at `path` into `picture`, its pixels and its palette (entries beyond the
// picture's colours are zero). Pictures of 1, 8, 24 and 32 bits per pixel without compression
// (32-bit pictures also with bit fields that place each colour in a byte of its own) are read;
// rows of top-down files are turned over so that the bottom row comes first.
//
// Returns true on success. Returns false:
// - after the message (3, 0) "文件不存在!" when the file cannot be opened;
// - silently for a file of 58 bytes or less, or one that does not start with "BM";
// - after the message (3, 1) "非合法位图!" for any other depth, a compression, a header smaller
//   than 40 bytes, a width or height of 0 or beyond the limits, or pixel data or palette that
//   the file does not hold.
bool readBmp(const std::string& path, Picture& picture, PictureBuffers& buffers);

// The same reading from bytes in memory; `picture.fileName` is left as it is.
bool readBmpBytes(std::span<const uint8_t> bytes, Picture& picture, PictureBuffers& buffers);

// readBmp and toBlackAndWhite in one pass, with the same results, messages and failures:
// `read` is described as readBmp describes the file's picture and `result` as toBlackAndWhite
// describes the converted one, whose pixels go to `resultPixels`. The file's rows are read and
// converted a piece at a time, so only the converted picture is held whole. `read.fileName` is
// left as it is by the bytes variant.
bool readBlackAndWhiteBmp(const std::string& path, Picture& read, Picture& result,
                          std::vector<uint8_t>& resultPixels);
bool readBlackAndWhiteBmpBytes(std::span<const uint8_t> bytes, Picture& read, Picture& result,
                               std::vector<uint8_t>& resultPixels);

// Converts a picture read by readBmp into the black-and-white picture of a bitmap document
// (8 bits per pixel, 0 or 255; 1-bit pictures keep their colours, the others are thresholded at
// grey 128 with grey = 0.3 red + 0.59 green + 0.11 blue). The padding bytes of each result row
// are 255. Returns false, leaving the result untouched, for a depth other than 1, 8, 24 or 32
// or source pixels shorter than the picture says.
bool toBlackAndWhite(const Picture& source, const Palette& sourcePalette,
                     std::span<const uint8_t> sourcePixels, Picture& result,
                     std::vector<uint8_t>& resultPixels);

// The palette a bitmap document supplies: entry i is grey i for i = 0 to 254, entry 255 white.
Palette greyPalette();

// The BMP file of a picture: a 54-byte header, `colours` palette entries and the pixel data.
// Empty when the picture is not consistent (fileSize = pixelDataSize + colours * 4 + 54,
// pixelDataSize = rowLength * height with the row length its width and depth give, at most 256
// colours, pixels holding pixelDataSize bytes).
std::vector<uint8_t> encodeBmp(const Picture& picture, std::span<const uint8_t> pixels,
                               const Palette& palette);

// Writes the picture as a BMP file at `picture.fileName`, replacing a file there. Returns true
// when written; false silently for an inconsistent picture (see encodeBmp), and after the
// message "无法创建该文件!" when the file cannot be written, or "内存分配失败" when the file's
// bytes cannot be allocated.
bool writeBmp(const Picture& picture, std::span<const uint8_t> pixels, const Palette& palette);

// How drawPicture combines the picture with what is already painted.
enum class RasterOperation {
    SourceCopy,    // the picture replaces the destination
    SourceAnd,     // destination AND picture
    SourcePaint,   // destination OR picture
    SourceInvert,  // destination XOR picture
    NotSourceCopy, // the inverted picture replaces the destination
};

// A rectangle given by two corners; right and bottom are exclusive.
struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Paints the source rectangle of the picture stretched onto the destination rectangle of the
// painter's device, with the picture's palette, nearest-neighbour sampling (no smoothing) and
// the raster operation. Source rows are counted from the bottom of the stored picture: the
// source rectangle (sx1, sy1, sx2, sy2) covers stored rows sy1 to sy2 - 1, and its top edge
// is stored row sy2 - 1. A destination width or height of the opposite sign to the source's
// mirrors the picture.
//
// Returns the number of source rows drawn; 0 when there are no pixels, the picture's depth is
// not 1, 8, 24 or 32, the buffer is shorter than the picture or either rectangle is empty.
// The painter's device should be a QImage: the raster operations other than SourceCopy need
// its paint engine.
int drawPicture(QPainter& painter, const Picture& picture, PixelRect source, PixelRect target,
                std::span<const uint8_t> pixels, const Palette& palette, RasterOperation operation);

} // namespace brenvox
