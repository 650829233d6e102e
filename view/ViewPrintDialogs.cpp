// The view's print dialogs.
#include "ViewPrintDialogs.h"

#include "ViewPrinting.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>

namespace brenvox {

namespace {

// The page chosen by Print Setup. Plain values, not a QPrinter: a printer kept past the
// application object would be torn down after the print system it belongs to.
struct PrintChoice {
    bool chosen = false;
    QString printerName;
    QPageLayout pageLayout;
};

PrintChoice& printChoice() {
    static PrintChoice choice;
    return choice;
}

void applyPrintChoice(QPrinter& printer) {
    const PrintChoice& choice = printChoice();
    if (!choice.chosen)
        return;
    if (!choice.printerName.isEmpty())
        printer.setPrinterName(choice.printerName);
    printer.setPageLayout(choice.pageLayout);
}

} // namespace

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
    applyPrintChoice(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printDialog"));
    if (dialog.exec() == QDialog::Accepted)
        printViewPicture(printer, picture);
}

void previewView(const QImage& picture, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    applyPrintChoice(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printPreviewDialog"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&picture](QPrinter* target) { printViewPicture(*target, picture); });
    dialog.exec();
}

void printSetupWithDialog(QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    applyPrintChoice(printer);
    QPageSetupDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printSetupDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintChoice& choice = printChoice();
    choice.chosen = true;
    choice.printerName = printer.printerName();
    choice.pageLayout = printer.pageLayout();
}

} // namespace brenvox
