// Controls of the settings sheets' pages.
#include "SheetControls.h"

#include "texts/TextTable.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace brenvox {

namespace {

// Builds page controls whose object names are their numeric ids, and later writes a SheetPageView
// into them. The make functions name their widgets through named(), and showPageView() finds a
// widget again by turning the id into the same string. A control made under one id and described
// in the view under another is therefore passed over silently. State flows only from the view to
// the widgets here; the pages themselves connect the signals that carry input back.
template <class T>
T* named(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Rebuilds the rows only when the count or a cell's text differs, so an unchanged list keeps its
// items.
void showList(QTreeWidget& list, const std::vector<SheetListRow>& rows, int current) {
    // A differing count keeps the loop from starting, so topLevelItem(i) is never null inside it.
    bool same = list.topLevelItemCount() == int(rows.size());
    for (int i = 0; same && i < int(rows.size()); ++i) {
        for (int c = 0; c < rows[std::size_t(i)].size(); ++c)
            same = same && list.topLevelItem(i)->text(c) == rows[std::size_t(i)][c];
    }
    if (!same) {
        list.clear();
        for (const SheetListRow& row : rows)
            list.addTopLevelItem(new QTreeWidgetItem(row));
    }
    // A current of -1, or one past the last row, gives a null item, which leaves the list without
    // a current item.
    QTreeWidgetItem* item = current >= 0 ? list.topLevelItem(current) : nullptr;
    if (list.currentItem() != item)
        list.setCurrentItem(item);
    // An item can be current without being selected, and setCurrentItem() is skipped when it is
    // already current.
    if (item && !item->isSelected())
        item->setSelected(true);
}

} // namespace

QLabel* makeLabel(QWidget* parent, int id) {
    return named(new QLabel(parent), id);
}

QLineEdit* makeEdit(QWidget* parent, int id, int width) {
    auto* edit = named(new QLineEdit(parent), id);
    edit->setFixedWidth(width);
    return edit;
}

QCheckBox* makeCheck(QWidget* parent, int id) {
    return named(new QCheckBox(parent), id);
}

QRadioButton* makeRadio(QWidget* parent, int id) {
    return named(new QRadioButton(parent), id);
}

QComboBox* makeCombo(QWidget* parent, int id, int width) {
    auto* combo = named(new QComboBox(parent), id);
    combo->setMinimumWidth(width);
    return combo;
}

QGroupBox* makeGroup(QWidget* parent, int id) {
    return named(new QGroupBox(parent), id);
}

QLabel* makeNote(QWidget* parent, int id) {
    auto* note = makeLabel(parent, id);
    note->setStyleSheet(QStringLiteral("color: #555;"));
    return note;
}

void showPageView(QWidget& page, const SheetPageView& view) {
    if (view.sampleColour) {
        if (auto* sample = page.findChild<QWidget*>(QStringLiteral("1156"))) {
            // Red is the lowest byte: 0x0080FF gives rgb(255,128,0).
            const uint32_t c = *view.sampleColour;
            sample->setStyleSheet(QStringLiteral("background-color: rgb(%1,%2,%3);")
                                      .arg(c & 0xFF)
                                      .arg((c >> 8) & 0xFF)
                                      .arg((c >> 16) & 0xFF));
        }
    }
    for (const auto& [id, state] : view.controls) {
        QWidget* widget = page.findChild<QWidget*>(QString::number(id));
        if (!widget)
            continue;
        const QSignalBlocker blocker(widget);
        if (widget->isEnabled() != state.enabled)
            widget->setEnabled(state.enabled);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            if (edit->text() != state.text)
                edit->setText(state.text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // An empty text leaves a radio's caption alone, but clears that of a check box.
            if (button->text() != state.text &&
                !(state.text.isEmpty() && qobject_cast<QRadioButton*>(widget)))
                button->setText(state.text);
            if (state.checked && button->isChecked() != *state.checked) {
                // A radio of an exclusive group cannot be unchecked on its own.
                QButtonGroup* group = button->group();
                // Both exclusive flags are saved and put back, so the operator's later clicks stay
                // exclusive. While they are off, checking one radio does not uncheck its
                // neighbours, so the view has to give their states too.
                const bool groupExclusive = group && group->exclusive();
                const bool autoExclusive = button->autoExclusive();
                if (group)
                    group->setExclusive(false);
                button->setAutoExclusive(false);
                button->setChecked(*state.checked);
                button->setAutoExclusive(autoExclusive);
                if (group)
                    group->setExclusive(groupExclusive);
            }
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text() != state.text)
                label->setText(state.text);
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            if (group->title() != state.text)
                group->setTitle(state.text);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            if (state.items) {
                QStringList shown;
                for (int i = 0; i < combo->count(); ++i)
                    shown << combo->itemText(i);
                if (shown != *state.items) {
                    combo->clear();
                    combo->addItems(*state.items);
                }
            }
            // Adding items to an empty combo box selects the first one, so the index is set after
            // the items. Without a current value it becomes -1, nothing chosen.
            const int current = state.current.value_or(-1);
            if (combo->currentIndex() != current)
                combo->setCurrentIndex(current);
        } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            // A tree whose id has no entry in view.lists is shown empty.
            const auto rows = view.lists.find(id);
            showList(*tree, rows == view.lists.end() ? std::vector<SheetListRow>{} : rows->second,
                     state.current.value_or(-1));
        }
    }
}

QString sheetOkText() {
    return interfaceText(21, 9);
}

QString sheetCancelText() {
    return interfaceText(21, 10);
}

} // namespace brenvox
