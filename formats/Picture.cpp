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

bool readFrom(const ByteSource& source, Picture& picture, PictureBuffers& buffers) {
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
    bool rearrange = false;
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
        rearrange = byteOf != std::array<int, 3>{2, 1, 0};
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

    buffers.palette.fill(0);
    if (!source.read(paletteStart, std::span(buffers.palette).first(paletteEntries * 4)))
        return refuse();
    buffers.pixels.resize(static_cast<std::size_t>(pixelDataSize));
    if (!source.read(pixelOffset, buffers.pixels))
        return refuse();
    if (topDown)
        turnRowsOver(buffers.pixels, std::size_t(rowLength), std::size_t(height));
    if (rearrange) {
        for (std::size_t i = 0; i < buffers.pixels.size(); i += 4) {
            uint8_t* pixel = buffers.pixels.data() + i;
            const uint8_t red = pixel[byteOf[0]];
            const uint8_t green = pixel[byteOf[1]];
            const uint8_t blue = pixel[byteOf[2]];
            pixel[0] = blue;
            pixel[1] = green;
            pixel[2] = red;
            pixel[3] = 0;
        }
    }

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
    return true;
}

// Black (0) or white (255) for a colour, thresholded at grey 128, grey being
// 0.3 red + 0.59 green + 0.11 blue; computed in hundredths so that the threshold is exact.
uint8_t blackOrWhite(uint8_t blue, uint8_t green, uint8_t red) {
    const int greyHundredths = 59 * green + 30 * red + 11 * blue;
    return greyHundredths >= 12800 ? 255 : 0;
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

    resultPixels.assign(static_cast<std::size_t>(rowLength * height), 255);
    // A 1-bit picture keeps its colours: which bit value is black follows the first palette
    // entry, judged by its blue byte.
    const bool oneIsWhite = sourcePalette[0] == 0;
    std::array<uint8_t, 256> lookUp{};
    if (depth == 8) {
        for (std::size_t i = 0; i < lookUp.size(); ++i)
            lookUp[i] = blackOrWhite(sourcePalette[4 * i], sourcePalette[4 * i + 1],
                                     sourcePalette[4 * i + 2]);
    }
    const int64_t bytesPerPixel = depth / 8;
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* in = sourcePixels.data() + row * sourceRowLength;
        uint8_t* out = resultPixels.data() + row * rowLength;
        switch (depth) {
        case 1:
            for (int64_t x = 0; x < width; ++x) {
                const bool set = (in[x >> 3] >> (7 - (x & 7))) & 1;
                out[x] = set == oneIsWhite ? 255 : 0;
            }
            break;
        case 8:
            for (int64_t x = 0; x < width; ++x)
                out[x] = lookUp[in[x]];
            break;
        default:
            for (int64_t x = 0; x < width; ++x) {
                const uint8_t* pixel = in + x * bytesPerPixel;
                out[x] = blackOrWhite(pixel[0], pixel[1], pixel[2]);
            }
            break;
        }
    }

    result.fileName = source.fileName;
    result.width = source.width;
    result.height = source.height;
    result.bitsPerPixel = 8;
    result.rowLength = static_cast<int32_t>(rowLength);
    result.pixelDataSize = static_cast<int32_t>(rowLength * height);
    result.fileSize = int64_t(result.pixelDataSize) + 1078;
    result.colours = 256;
    result.xPelsPerMeter = source.xPelsPerMeter;
    result.yPelsPerMeter = source.yPelsPerMeter;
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
