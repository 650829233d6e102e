// Building the controls of a settings sheet's page and showing a page's state in them.
#pragma once

#include "params/SheetPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QString>
#include <QWidget>

namespace brenvox {

// The controls of a page, each named by its id.
QLabel* makeLabel(QWidget* parent, int id);
QLineEdit* makeEdit(QWidget* parent, int id, int width = 90);
QCheckBox* makeCheck(QWidget* parent, int id);
QRadioButton* makeRadio(QWidget* parent, int id);
QComboBox* makeCombo(QWidget* parent, int id, int width = 130);
QGroupBox* makeGroup(QWidget* parent, int id);
// A small label beside an edit for its unit or its limits.
QLabel* makeNote(QWidget* parent, int id);

// Shows `view` in the page's controls. Signals are blocked while it does, and only what differs
// is set, so that an edit the operator is typing in keeps its cursor, and showing a value never
// reaches the page's logic as if it had been typed.
void showPageView(QWidget& page, const SheetPageView& view);

// The sheets' OK and Cancel texts, from the text table.
QString sheetOkText();
QString sheetCancelText();

} // namespace brenvox
