// Reading, converting and writing BMP pictures.
#include "Picture.h"

#include "platform/ByteOrder.h"
#include "platform/MessageService.h"
#include "platform/WholeFile.h"
#include "texts/TextTable.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace brenvox {

namespace {

// Offsets of the BMP header fields.
constexpr std::size_t signatureOffset = 0;
constexpr std::size_t fileSizeOffset = 2;
constexpr std::size_t pixelOffsetOffset = 10;
constexpr std::size_t headerSizeOffset = 14;
constexpr std::size_t widthOffset = 18;
constexpr std::size_t heightOffset = 22;
constexpr std::size_t bitsPerPixelOffset = 28;
constexpr std::size_t compressionOffset = 30;
constexpr std::size_t xPelsOffset = 38;
constexpr std::size_t yPelsOffset = 42;
constexpr std::size_t colourMasksOffset = 54; // red, green, blue masks of bit-field pictures
constexpr std::size_t colourMasksEnd = 66;

constexpr uint16_t bmpSignature = 19778; // "BM"
constexpr uint32_t fileHeaderSize = 14;
constexpr uint32_t infoHeaderSize = 40;
constexpr uint32_t writtenHeaderEnd = fileHeaderSize + infoHeaderSize; // 54
constexpr uint32_t compressionNone = 0;
constexpr uint32_t compressionBitFields = 3;

// Files this short hold no picture worth a message.
constexpr uint64_t shortestPictureFile = 59;

// A resolution that gives less than one dot per inch (0, negative or absurdly small) is replaced
// by this one, 1016 dots per inch.
constexpr int32_t defaultPelsPerMeter = 40000;
constexpr int32_t smallestPelsPerMeter = 20;

// Where the reader takes its bytes from: a file or a buffer in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t length() const = 0;
    // Fills `out` from `offset`; false when the bytes are not all there.
    virtual bool read(uint64_t offset, std::span<uint8_t> out) const = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes)
        : m_bytes(bytes) {}
    uint64_t length() const override { return m_bytes.size(); }
    bool read(uint64_t offset, std::span<uint8_t> out) const override {
        if (offset > m_bytes.size() || m_bytes.size() - offset < out.size())
            return false;
        std::copy_n(m_bytes.data() + offset, out.size(), out.data());
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
};

class FileSource : public ByteSource {
public:
    explicit FileSource(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat status {};
        if (m_fd >= 0 && (::fstat(m_fd, &status) != 0 || S_ISDIR(status.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0)
            m_length = static_cast<uint64_t>(status.st_size);
    }
    ~FileSource() override {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    uint64_t length() const override { return m_length; }
    bool read(uint64_t offset, std::span<uint8_t> out) const override {
        if (offset > m_length || m_length - offset < out.size())
            return false;
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t got = ::pread(m_fd, out.data() + done, out.size() - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int m_fd = -1;
    uint64_t m_length = 0;
};

bool refuse() {
    platform::showMessage(interfaceText(3, 1)); // "非合法位图!"
    return false;
}

// The byte of a 32-bit pixel that a bit-field mask selects, or nothing when the mask is not one
// whole byte.
std::optional<int> maskByte(uint32_t mask) {
    for (int byte = 0; byte < 4; ++byte) {
        if (mask == 0xFFu << (8 * byte))
            return byte;
    }
    return std::nullopt;
}

int32_t usablePelsPerMeter(int32_t value) {
    return value < smallestPelsPerMeter ? defaultPelsPerMeter : value;
}

void turnRowsOver(std::vector<uint8_t>& pixels, std::size_t rowLength, std::size_t rows) {
    std::vector<uint8_t> spare(rowLength);
    for (std::size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels.data() + top * rowLength;
        uint8_t* b = pixels.data() + bottom * rowLength;
        std::memcpy(spare.data(), a, rowLength);
        std::memcpy(a, b, rowLength);
        std::memcpy(b, spare.data(), rowLength);
    }
}

// What the header of an accepted BMP file says about its pixels.
struct BmpLayout {
    Picture picture; // as readBmp fills it, without the file name
    uint64_t pixelOffset = 0;
    bool topDown = false;
    // 32-bit bit-field pictures whose bytes are not in the blue, green, red order of plain
    // ones: the byte of red, green and blue in each pixel.
    bool rearrange = false;
    std::array<int, 3> byteOf = {2, 1, 0};
};

// Reads and checks the header and reads the palette (entries beyond the picture's colours
// zero). False for a file that is refused, after the message where one is due.
bool readLayout(const ByteSource& source, BmpLayout& layout, Palette& palette) {
    const uint64_t length = source.length();
    if (length < shortestPictureFile)
        return false;
    std::array<uint8_t, colourMasksEnd> header{};
    const std::size_t headerBytes = std::min<uint64_t>(length, header.size());
    if (!source.read(0, std::span(header).first(headerBytes)))
        return false;
    const std::span<const uint8_t> fields(header.data(), headerBytes);
    if (platform::readLe<uint16_t>(fields, signatureOffset) != bmpSignature)
        return false;

    // Every field below lies within the first 54 bytes, which a file of 59 bytes holds.
    const uint32_t fileSizeField = *platform::readLe<uint32_t>(fields, fileSizeOffset);
    const uint32_t pixelOffset = *platform::readLe<uint32_t>(fields, pixelOffsetOffset);
    const uint32_t headerSize = *platform::readLe<uint32_t>(fields, headerSizeOffset);
    const int32_t width = *platform::readLe<int32_t>(fields, widthOffset);
    const int32_t storedHeight = *platform::readLe<int32_t>(fields, heightOffset);
    const uint16_t bitsPerPixel = *platform::readLe<uint16_t>(fields, bitsPerPixelOffset);
    const uint32_t compression = *platform::readLe<uint32_t>(fields, compressionOffset);
    const int32_t xPels = *platform::readLe<int32_t>(fields, xPelsOffset);
    const int32_t yPels = *platform::readLe<int32_t>(fields, yPelsOffset);

    // Smaller headers (the old 12- and 16-byte ones) keep other fields at these offsets.
    if (headerSize < infoHeaderSize)
        return refuse();
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return refuse();

    // Bit fields are accepted for 32-bit pictures whose masks each take one whole byte; the
    // bytes are then rearranged into the blue, green, red, zero order of plain pictures.
    uint64_t paletteStart = uint64_t(fileHeaderSize) + headerSize;
    std::array<int, 3> byteOf = {2, 1, 0}; // red, green, blue in a plain pixel
    if (compression == compressionBitFields && bitsPerPixel == 32) {
        if (headerBytes < colourMasksEnd)
            return refuse();
        for (int colour = 0; colour < 3; ++colour) {
            const uint32_t mask =
                *platform::readLe<uint32_t>(fields, colourMasksOffset + 4 * std::size_t(colour));
            const std::optional<int> byte = maskByte(mask);
            if (!byte)
                return refuse();
            byteOf[std::size_t(colour)] = *byte;
        }
        if (byteOf[0] == byteOf[1] || byteOf[0] == byteOf[2] || byteOf[1] == byteOf[2])
            return refuse();
        paletteStart = std::max<uint64_t>(paletteStart, colourMasksEnd);
    } else if (compression != compressionNone) {
        return refuse(); // run-length, embedded and unknown encodings
    }

    // A negative height marks rows stored top row first.
    if (width <= 0 || storedHeight == 0 || storedHeight == std::numeric_limits<int32_t>::min())
        return refuse();
    const bool topDown = storedHeight < 0;
    const int64_t height = topDown ? -int64_t(storedHeight) : storedHeight;
    const int64_t rowLength = pictureRowLength(width, bitsPerPixel);
    if (pictureRowLength(width, 8) > maxConvertedPictureBytes / height)
        return refuse();
    const int64_t pixelDataSize = rowLength * height;
    if (pixelDataSize > std::numeric_limits<int32_t>::max())
        return refuse();

    // The pixel data must follow the header and lie inside the file.
    if (pixelOffset < paletteStart || pixelOffset > length ||
        length - pixelOffset < uint64_t(pixelDataSize))
        return refuse();
    const uint64_t paletteEntries = std::min<uint64_t>((pixelOffset - paletteStart) / 4, 256);

    palette.fill(0);
    if (!source.read(paletteStart, std::span(palette).first(paletteEntries * 4)))
        return refuse();

    Picture& picture = layout.picture;
    picture.rowLength = static_cast<int32_t>(rowLength);
    picture.width = width;
    picture.height = static_cast<int32_t>(height);
    picture.bitsPerPixel = bitsPerPixel;
    // Writers that leave the size field 0 or short must not make the pixels look like an
    // appendix follows them.
    picture.fileSize = std::max<int64_t>(fileSizeField, int64_t(pixelOffset) + pixelDataSize);
    picture.xPelsPerMeter = usablePelsPerMeter(xPels);
    picture.yPelsPerMeter = usablePelsPerMeter(yPels);
    picture.colours = static_cast<int32_t>(paletteEntries);
    picture.pixelDataSize = static_cast<int32_t>(pixelDataSize);
    layout.pixelOffset = pixelOffset;
    layout.topDown = topDown;
    layout.byteOf = byteOf;
    layout.rearrange = byteOf != std::array<int, 3>{2, 1, 0};
    return true;
}

// Puts the bytes of 32-bit bit-field pixels into the blue, green, red, zero order.
void rearrangePixels(std::span<uint8_t> pixels, const std::array<int, 3>& byteOf) {
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        uint8_t* pixel = pixels.data() + i;
        const uint8_t red = pixel[byteOf[0]];
        const uint8_t green = pixel[byteOf[1]];
        const uint8_t blue = pixel[byteOf[2]];
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
        pixel[3] = 0;
    }
}

bool readFrom(const ByteSource& source, Picture& picture, PictureBuffers& buffers) {
    BmpLayout layout;
    if (!readLayout(source, layout, buffers.palette))
        return false;
    const Picture& read = layout.picture;
    buffers.pixels.resize(static_cast<std::size_t>(read.pixelDataSize));
    if (!source.read(layout.pixelOffset, buffers.pixels))
        return refuse();
    if (layout.topDown)
        turnRowsOver(buffers.pixels, std::size_t(read.rowLength), std::size_t(read.height));
    if (layout.rearrange)
        rearrangePixels(buffers.pixels, layout.byteOf);
    const std::string fileName = std::move(picture.fileName);
    picture = read;
    picture.fileName = fileName;
    return true;
}

// Black (0) or white (255) for a colour, thresholded at grey 128, grey being
// 0.3 red + 0.59 green + 0.11 blue; computed in hundredths so that the threshold is exact.
uint8_t blackOrWhite(uint8_t blue, uint8_t green, uint8_t red) {
    const int greyHundredths = 59 * green + 30 * red + 11 * blue;
    return greyHundredths >= 12800 ? 255 : 0;
}

// 255 for every byte from `threshold` on, 0 below, sixteen bytes at a time (the compiler's
// vector types: one comparison gives all ones or all zeros in each byte).
void thresholdRow(const uint8_t* in, uint8_t* out, std::size_t count, uint8_t threshold) {
    using Bytes = uint8_t __attribute__((vector_size(16)));
    const Bytes limit = Bytes{} + threshold;
    std::size_t x = 0;
    for (; x + sizeof(Bytes) <= count; x += sizeof(Bytes)) {
        Bytes values;
        std::memcpy(&values, in + x, sizeof values);
        const Bytes white = reinterpret_cast<Bytes>(values >= limit);
        std::memcpy(out + x, &white, sizeof white);
    }
    for (; x < count; ++x)
        out[x] = in[x] >= threshold ? 255 : 0;
}

// Turns rows of a picture of 1, 8, 24 or 32 bits per pixel into rows of the black-and-white
// picture: `width` bytes of 0 or 255 followed by padding bytes of 255.
class RowConverter {
public:
    RowConverter(int32_t depth, int64_t width, const Palette& palette)
        : m_depth(depth)
        , m_width(width)
        // A 1-bit picture keeps its colours: which bit value is black follows the first
        // palette entry, judged by its blue byte.
        , m_oneIsWhite(palette[0] == 0) {
        if (depth == 8) {
            for (std::size_t i = 0; i < m_lookUp.size(); ++i)
                m_lookUp[i] = blackOrWhite(palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]);
            // Grey palettes, the usual ones, are black below one index and white from there
            // on: a comparison, which goes many pixels at a time, gives the same bytes.
            const auto firstWhite = std::find(m_lookUp.begin(), m_lookUp.end(), uint8_t(255));
            if (std::all_of(m_lookUp.begin(), firstWhite, [](uint8_t v) { return v == 0; }) &&
                std::all_of(firstWhite, m_lookUp.end(), [](uint8_t v) { return v == 255; }))
                m_whiteFrom = int(firstWhite - m_lookUp.begin());
        }
    }

    // `out` holds the converted row with its padding.
    void convert(const uint8_t* in, std::span<uint8_t> out) const {
        const int64_t width = m_width;
        switch (m_depth) {
        case 1:
            for (int64_t x = 0; x < width; ++x) {
                const bool set = (in[x >> 3] >> (7 - (x & 7))) & 1;
                out[std::size_t(x)] = set == m_oneIsWhite ? 255 : 0;
            }
            break;
        case 8:
            if (m_whiteFrom == 256) {
                std::fill(out.begin(), out.begin() + width, uint8_t(0));
            } else if (m_whiteFrom >= 0) {
                thresholdRow(in, out.data(), std::size_t(width), uint8_t(m_whiteFrom));
            } else {
                for (int64_t x = 0; x < width; ++x)
                    out[std::size_t(x)] = m_lookUp[in[x]];
            }
            break;
        default: {
            const int64_t bytesPerPixel = m_depth / 8;
            for (int64_t x = 0; x < width; ++x) {
                const uint8_t* pixel = in + x * bytesPerPixel;
                out[std::size_t(x)] = blackOrWhite(pixel[0], pixel[1], pixel[2]);
            }
            break;
        }
        }
        std::fill(out.begin() + width, out.end(), uint8_t(255));
    }

private:
    int32_t m_depth;
    int64_t m_width;
    bool m_oneIsWhite;
    std::array<uint8_t, 256> m_lookUp{};
    int m_whiteFrom = -1; // 0 to 256 when the look-up is black below that index, white above
};

// The black-and-white picture that toBlackAndWhite makes of a picture read as `source`.
Picture convertedPicture(const Picture& source) {
    const int64_t rowLength = pictureRowLength(source.width, 8);
    Picture result;
    result.fileName = source.fileName;
    result.width = source.width;
    result.height = source.height;
    result.bitsPerPixel = 8;
    result.rowLength = static_cast<int32_t>(rowLength);
    result.pixelDataSize = static_cast<int32_t>(rowLength * source.height);
    result.fileSize = int64_t(result.pixelDataSize) + 1078;
    result.colours = 256;
    result.xPelsPerMeter = source.xPelsPerMeter;
    result.yPelsPerMeter = source.yPelsPerMeter;
    return result;
}

// The file's rows are read a piece at a time into a buffer of about this size and converted
// from there; only the converted picture is held whole.
constexpr std::size_t conversionPieceBytes = std::size_t(1) << 20;

bool readBlackAndWhiteFrom(const ByteSource& source, Picture& read, Picture& result,
                           std::vector<uint8_t>& resultPixels) {
    BmpLayout layout;
    Palette palette{};
    if (!readLayout(source, layout, palette))
        return false;
    const Picture& picture = layout.picture;
    const std::size_t rows = std::size_t(picture.height);
    const std::size_t inLength = std::size_t(picture.rowLength);
    const std::size_t outLength = std::size_t(pictureRowLength(picture.width, 8));
    const RowConverter converter(picture.bitsPerPixel, picture.width, palette);
    const std::size_t rowsAtOnce =
        std::max<std::size_t>(1, conversionPieceBytes / std::max(inLength, outLength));
    std::vector<uint8_t> piece(std::min(rows, rowsAtOnce) * inLength);
    std::vector<uint8_t> converted(std::min(rows, rowsAtOnce) * outLength);
    std::vector<uint8_t> pixels;
    // Appending converted rows touches each byte of the picture once.
    pixels.reserve(rows * outLength);
    // Stored rows go bottom row first; a top-down file holds them from its end backwards.
    for (std::size_t done = 0; done < rows;) {
        const std::size_t count = std::min(rowsAtOnce, rows - done);
        const std::size_t firstFileRow = layout.topDown ? rows - done - count : done;
        const std::span<uint8_t> in = std::span(piece).first(count * inLength);
        if (!source.read(layout.pixelOffset + firstFileRow * inLength, in))
            return refuse();
        if (layout.rearrange)
            rearrangePixels(in, layout.byteOf);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t fileRow = layout.topDown ? count - 1 - i : i;
            converter.convert(in.data() + fileRow * inLength,
                              std::span(converted).subspan(i * outLength, outLength));
        }
        pixels.insert(pixels.end(), converted.begin(),
                      converted.begin() + std::ptrdiff_t(count * outLength));
        done += count;
    }
    const std::string fileName = std::move(read.fileName);
    read = picture;
    read.fileName = fileName;
    result = convertedPicture(read);
    resultPixels = std::move(pixels);
    return true;
}

} // namespace

int64_t pictureRowLength(int64_t width, int32_t bitsPerPixel) {
    if (width < 1 || bitsPerPixel < 1 || bitsPerPixel > 32)
        return 0;
    return (width * bitsPerPixel + 31) / 32 * 4;
}

bool readBmp(const std::string& path, Picture& picture, PictureBuffers& buffers) {
    const FileSource source(path);
    if (!source.isOpen()) {
        platform::showMessage(interfaceText(3, 0)); // "文件不存在!"
        return false;
    }
    if (!readFrom(source, picture, buffers))
        return false;
    picture.fileName = path;
    return true;
}

bool readBmpBytes(std::span<const uint8_t> bytes, Picture& picture, PictureBuffers& buffers) {
    return readFrom(MemorySource(bytes), picture, buffers);
}

bool readBlackAndWhiteBmp(const std::string& path, Picture& read, Picture& result,
                          std::vector<uint8_t>& resultPixels) {
    const FileSource source(path);
    if (!source.isOpen()) {
        platform::showMessage(interfaceText(3, 0)); // "文件不存在!"
        return false;
    }
    if (!readBlackAndWhiteFrom(source, read, result, resultPixels))
        return false;
    read.fileName = path;
    result.fileName = path;
    return true;
}

bool readBlackAndWhiteBmpBytes(std::span<const uint8_t> bytes, Picture& read, Picture& result,
                               std::vector<uint8_t>& resultPixels) {
    return readBlackAndWhiteFrom(MemorySource(bytes), read, result, resultPixels);
}

bool toBlackAndWhite(const Picture& source, const Palette& sourcePalette,
                     std::span<const uint8_t> sourcePixels, Picture& result,
                     std::vector<uint8_t>& resultPixels) {
    const int32_t depth = source.bitsPerPixel;
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32)
        return false;
    if (source.width <= 0 || source.height <= 0)
        return false;
    const int64_t width = source.width;
    const int64_t height = source.height;
    const int64_t sourceRowLength = pictureRowLength(width, depth);
    const int64_t rowLength = pictureRowLength(width, 8);
    if (rowLength > maxConvertedPictureBytes / height ||
        int64_t(sourcePixels.size()) / height < sourceRowLength)
        return false;

    resultPixels.resize(static_cast<std::size_t>(rowLength * height));
    const RowConverter converter(depth, width, sourcePalette);
    for (int64_t row = 0; row < height; ++row)
        converter.convert(
            sourcePixels.data() + row * sourceRowLength,
            std::span(resultPixels).subspan(std::size_t(row * rowLength), std::size_t(rowLength)));
    result = convertedPicture(source);
    return true;
}

Palette greyPalette() {
    Palette palette{};
    for (std::size_t i = 0; i < 256; ++i) {
        const uint8_t grey = static_cast<uint8_t>(i);
        palette[4 * i] = grey;
        palette[4 * i + 1] = grey;
        palette[4 * i + 2] = grey;
        palette[4 * i + 3] = 0;
    }
    return palette;
}

std::vector<uint8_t> encodeBmp(const Picture& picture, std::span<const uint8_t> pixels,
                               const Palette& palette) {
    if (picture.colours < 0 || picture.colours > 256 || picture.height <= 0)
        return {};
    const int64_t paletteBytes = int64_t(picture.colours) * 4;
    const int64_t rowLength = pictureRowLength(picture.width, picture.bitsPerPixel);
    if (rowLength == 0 || picture.rowLength != rowLength ||
        int64_t(picture.pixelDataSize) != rowLength * picture.height ||
        picture.fileSize != int64_t(picture.pixelDataSize) + paletteBytes + writtenHeaderEnd ||
        pixels.size() < std::size_t(picture.pixelDataSize) ||
        picture.fileSize > std::numeric_limits<uint32_t>::max())
        return {};

    std::vector<uint8_t> bytes(static_cast<std::size_t>(picture.fileSize), 0);
    const std::span<uint8_t> out(bytes);
    platform::writeLe<uint16_t>(out, signatureOffset, bmpSignature);
    platform::writeLe<uint32_t>(out, fileSizeOffset, uint32_t(picture.fileSize));
    // bytes 6 to 9: two reserved 16-bit zeros
    platform::writeLe<uint32_t>(out, pixelOffsetOffset, uint32_t(writtenHeaderEnd + paletteBytes));
    platform::writeLe<uint32_t>(out, headerSizeOffset, infoHeaderSize);
    platform::writeLe<int32_t>(out, widthOffset, picture.width);
    platform::writeLe<int32_t>(out, heightOffset, picture.height);
    platform::writeLe<uint16_t>(out, 26, 1); // planes
    platform::writeLe<uint16_t>(out, bitsPerPixelOffset, uint16_t(picture.bitsPerPixel));
    platform::writeLe<uint32_t>(out, compressionOffset, compressionNone);
    platform::writeLe<uint32_t>(out, 34, 0); // image size
    platform::writeLe<int32_t>(out, xPelsOffset, picture.xPelsPerMeter);
    platform::writeLe<int32_t>(out, yPelsOffset, picture.yPelsPerMeter);
    platform::writeLe<uint32_t>(out, 46, uint32_t(picture.colours)); // colours used
    platform::writeLe<uint32_t>(out, 50, 0);                         // important colours
    std::copy_n(palette.data(), paletteBytes, bytes.data() + writtenHeaderEnd);
    std::copy_n(pixels.data(), picture.pixelDataSize,
                bytes.data() + writtenHeaderEnd + paletteBytes);
    return bytes;
}

bool writeBmp(const Picture& picture, std::span<const uint8_t> pixels, const Palette& palette) {
    std::vector<uint8_t> bytes;
    try {
        bytes = encodeBmp(picture, pixels, palette);
    } catch (const std::bad_alloc&) {
        platform::showMessage(QStringLiteral("内存分配失败"));
        return false;
    }
    if (bytes.empty())
        return false;
    // A write that fails half-way, or on a full disk, leaves the old file in place and counts
    // as not created.
    if (!platform::replaceFile(
            picture.fileName,
            QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
            platform::ReplaceMode::Atomic)) {
        platform::showMessage(QStringLiteral("无法创建该文件!"));
        return false;
    }
    return true;
}

} // namespace brenvox
