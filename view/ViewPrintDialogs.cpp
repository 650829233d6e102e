// The view's print dialogs.
#include "ViewPrintDialogs.h"

#include "ViewPrinting.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>

namespace brenvox {

void printViewPicture(QPrinter& printer, const QImage& picture) {
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // The painter's origin is the top left corner of the printable area, the device's size is
    // that area's.
    paintViewPage(painter, QRect(0, 0, printer.width(), printer.height()), picture);
    painter.end();
}

void printViewWithDialog(const QImage& picture, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printDialog"));
    if (dialog.exec() == QDialog::Accepted)
        printViewPicture(printer, picture);
}

void previewView(const QImage& picture, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printPreviewDialog"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&picture](QPrinter* target) { printViewPicture(*target, picture); });
    dialog.exec();
}

} // namespace brenvox
