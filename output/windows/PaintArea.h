// A plain area of a dialog whose picture the dialog's logic paints.
#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <functional>

namespace brenvox {

// Paints what `paint` draws into an off-screen image of the area's size, then copies it in.
class PaintArea : public QWidget {
public:
    using Paint = std::function<void(QImage& image)>;
    explicit PaintArea(Paint paint, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_paint(std::move(paint)) {
        setMinimumSize(160, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        image.fill(Qt::white);
        if (m_paint)
            m_paint(image);
        QPainter(this).drawImage(0, 0, image);
    }

private:
    Paint m_paint;
};

} // namespace brenvox
