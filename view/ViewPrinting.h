// Printing the view: what it shows, fitted to a printed page.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

namespace brenvox {

// The part of `page` (device pixels of the printer) that the view's picture of `picture`
// pixels takes: as large as fits, the picture's aspect kept, centred. Empty when either is.
QRect fittedPageRect(QSize picture, const QRect& page);

// Paints the view's picture (paintView's image of what the window shows) fitted into `page`.
// Nothing is painted for a null picture.
void paintViewPage(QPainter& painter, const QRect& page, const QImage& picture);

} // namespace brenvox
