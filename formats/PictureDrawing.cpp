// Painting a picture: the stored rows as an image, stretched without smoothing.
#include "Picture.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <utility>

namespace brenvox {

namespace {

QPainter::CompositionMode compositionOf(RasterOperation operation) {
    switch (operation) {
    case RasterOperation::SourceAnd:
        return QPainter::RasterOp_SourceAndDestination;
    case RasterOperation::SourcePaint:
        return QPainter::RasterOp_SourceOrDestination;
    case RasterOperation::SourceInvert:
        return QPainter::RasterOp_SourceXorDestination;
    case RasterOperation::NotSourceCopy:
        return QPainter::RasterOp_NotSource;
    case RasterOperation::SourceCopy:
        break;
    }
    return QPainter::CompositionMode_Source;
}

QList<QRgb> colourTable(const Palette& palette, int entries) {
    QList<QRgb> table;
    table.reserve(entries);
    for (int i = 0; i < entries; ++i) {
        const std::size_t at = std::size_t(i) * 4;
        table.push_back(qRgb(palette[at + 2], palette[at + 1], palette[at]));
    }
    return table;
}

// The stored rows [firstRow, endRow) as an image whose row 0 is stored row firstRow; the
// pixels are shared where the image format matches the stored one.
QImage storedRows(const Picture& picture, std::span<const uint8_t> pixels, const Palette& palette,
                  int firstRow, int endRow) {
    const uchar* data = pixels.data() + std::size_t(firstRow) * std::size_t(picture.rowLength);
    const int rows = endRow - firstRow;
    switch (picture.bitsPerPixel) {
    case 1: {
        QImage image(data, picture.width, rows, picture.rowLength, QImage::Format_Mono);
        image.setColorTable(colourTable(palette, 2));
        return image;
    }
    case 8: {
        QImage image(data, picture.width, rows, picture.rowLength, QImage::Format_Indexed8);
        image.setColorTable(colourTable(palette, 256));
        return image;
    }
    case 24:
        return QImage(data, picture.width, rows, picture.rowLength, QImage::Format_BGR888);
    default: {
        // The fourth byte of a stored 32-bit pixel means nothing; the image needs it opaque.
        QImage image(picture.width, rows, QImage::Format_RGB32);
        for (int row = 0; row < rows; ++row) {
            const uchar* in = data + std::size_t(row) * std::size_t(picture.rowLength);
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int x = 0; x < picture.width; ++x, in += 4)
                out[x] = qRgb(in[2], in[1], in[0]);
        }
        return image;
    }
    }
}

} // namespace

int drawPicture(QPainter& painter, const Picture& picture, PixelRect source, PixelRect target,
                std::span<const uint8_t> pixels, const Palette& palette,
                RasterOperation operation) {
    if (pixels.empty())
        return 0;
    const int32_t depth = picture.bitsPerPixel;
    if ((depth != 1 && depth != 8 && depth != 24 && depth != 32) || picture.width <= 0 ||
        picture.height <= 0 || picture.rowLength != pictureRowLength(picture.width, depth) ||
        int64_t(pixels.size()) / picture.height < picture.rowLength)
        return 0;

    // A reversed source rectangle mirrors like a reversed destination.
    if (source.right < source.left) {
        std::swap(source.left, source.right);
        std::swap(target.left, target.right);
    }
    if (source.bottom < source.top) {
        std::swap(source.top, source.bottom);
        std::swap(target.top, target.bottom);
    }
    const double sourceWidth = double(source.right) - source.left;
    const double sourceHeight = double(source.bottom) - source.top;
    const double targetWidth = double(target.right) - target.left;
    const double targetHeight = double(target.bottom) - target.top;
    if (sourceWidth == 0 || sourceHeight == 0 || targetWidth == 0 || targetHeight == 0)
        return 0;

    // Only the part of the source inside the picture is drawn, at the place the whole source
    // rectangle maps it to.
    const int firstColumn = std::clamp(source.left, 0, picture.width);
    const int endColumn = std::clamp(source.right, 0, picture.width);
    const int firstRow = std::clamp(source.top, 0, picture.height);
    const int endRow = std::clamp(source.bottom, 0, picture.height);
    if (firstColumn >= endColumn || firstRow >= endRow)
        return 0;

    const QImage image = storedRows(picture, pixels, palette, firstRow, endRow);
    // Picture column u and stored row v go to x = left + (u - sx1) * scaleX and
    // y = top + (sy2 - v) * scaleY: the stored rows run bottom to top. Image row 0 is stored
    // row firstRow.
    const double scaleX = targetWidth / sourceWidth;
    const double scaleY = targetHeight / sourceHeight;
    const QTransform placement(scaleX, 0, 0, -scaleY, target.left - source.left * scaleX,
                               target.top + (double(source.bottom) - firstRow) * scaleY);

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(compositionOf(operation));
    painter.setTransform(placement, true);
    painter.drawImage(QPointF(firstColumn, 0), image,
                      QRectF(firstColumn, 0, endColumn - firstColumn, endRow - firstRow));
    painter.restore();
    return endRow - firstRow;
}

} // namespace brenvox
