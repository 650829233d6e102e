// The print and print preview commands of the view: Qt's print dialogs over the view's page.
#pragma once

#include <QImage>
#include <QPrinter>
#include <QWidget>

namespace brenvox {

// Prints the picture on one page of `printer`, fitted to its printable area.
void printViewPicture(QPrinter& printer, const QImage& picture);

// Asks for the printer with the print dialog and prints the picture there; nothing when the
// dialog is cancelled.
void printViewWithDialog(const QImage& picture, QWidget* parent);

// Shows the picture's page in the print preview dialog, from which it can be printed.
void previewView(const QImage& picture, QWidget* parent);

// Print Setup: asks for the printer's page (size, orientation, margins) and keeps the choice for
// every later Print and Print preview of the program, as the program keeps one printer.
void printSetupWithDialog(QWidget* parent);

} // namespace brenvox
