// Printing the view.
#include "ViewPrinting.h"

#include <algorithm>
#include <cmath>

namespace brenvox {

QRect fittedPageRect(QSize picture, const QRect& page) {
    if (picture.isEmpty() || page.isEmpty())
        return {};
    const double scale =
        std::min(double(page.width()) / picture.width(), double(page.height()) / picture.height());
    const int width = std::clamp(int(std::lround(picture.width() * scale)), 1, page.width());
    const int height = std::clamp(int(std::lround(picture.height() * scale)), 1, page.height());
    return QRect(page.left() + (page.width() - width) / 2,
                 page.top() + (page.height() - height) / 2, width, height);
}

void paintViewPage(QPainter& painter, const QRect& page, const QImage& picture) {
    const QRect target = fittedPageRect(picture.size(), page);
    if (picture.isNull() || target.isEmpty())
        return;
    // Smoothed: the page is drawn again at every scale (the preview shows it far smaller than
    // the printer's pixels), and unsmoothed scaling down drops the view's one-pixel lines.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, picture);
    painter.restore();
}

} // namespace brenvox
