// The picture of what the simulated machine did.
#include "MachinePicture.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace motrask {

void MachinePicture::add(const Stroke& stroke) {
    if (m_strokes.size() >= maxStrokes) {
        ++m_dropped;
        return;
    }
    m_strokes.push_back(stroke);
}

void MachinePicture::clear() {
    m_strokes.clear();
    m_dropped = 0;
}

bool MachinePicture::write(const std::string& path, double scalePxPerMm) const {
    // A missing picture is created; a FIFO or a device there is never opened (a FIFO nobody
    // reads would block the machine).
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return false;
    constexpr int margin = 2;
    constexpr double maxSide = 4096.0;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool first = true;
    for (const Stroke& s : m_strokes) {
        const double xs[] = {s.fromX, s.toX};
        const double ys[] = {s.fromY, s.toY};
        for (int i = 0; i < 2; ++i) {
            if (first) {
                minX = maxX = xs[i];
                minY = maxY = ys[i];
                first = false;
            }
            minX = std::min(minX, xs[i]);
            maxX = std::max(maxX, xs[i]);
            minY = std::min(minY, ys[i]);
            maxY = std::max(maxY, ys[i]);
        }
    }
    double scale = std::isfinite(scalePxPerMm) && scalePxPerMm > 0.0 ? scalePxPerMm : 4.0;
    const double extent = std::max(maxX - minX, maxY - minY);
    if (extent * scale > maxSide - 2 * margin - 1)
        scale = (maxSide - 2 * margin - 1) / extent;
    // A coordinate beyond the range of floats is infinite here, and so is the extent: its
    // scaled size is NaN, which counts as no pixels instead of an undefined conversion.
    auto pixels = [&](double scaled) {
        const double rounded = std::ceil(scaled);
        return rounded >= 0.0 ? static_cast<int>(std::min(rounded, maxSide)) : 0;
    };
    const int width = pixels((maxX - minX) * scale) + 2 * margin + 1;
    const int height = pixels((maxY - minY) * scale) + 2 * margin + 1;
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter painter(&image);
        for (const Stroke& s : m_strokes) {
            const int grey = 255 - static_cast<int>(std::lround(
                                       std::clamp(s.power, 0.0f, 10000.0f) * 255.0 / 10000.0));
            QPen pen(QColor(grey, grey, grey));
            pen.setWidth(1);
            painter.setPen(pen);
            const QPointF from((s.fromX - minX) * scale + margin + 0.5,
                               (maxY - s.fromY) * scale + margin + 0.5);
            const QPointF to((s.toX - minX) * scale + margin + 0.5,
                             (maxY - s.toY) * scale + margin + 0.5);
            if (from == to)
                painter.drawPoint(from);
            else
                painter.drawLine(from, to);
        }
    }
    return image.save(QString::fromStdString(path), "PNG");
}

} // namespace motrask
