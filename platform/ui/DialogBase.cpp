// The modal dialog base.
#include "DialogBase.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace brenvox::platform {

// Runs a modal dialog whose controls are looked up by numeric id through their object names.
// runModal prepares the controls and then blocks in the event loop until accept or reject ends it.
// A derived class has to create its buttons before it calls connectStandardButtons, since buttons
// missing at that moment are not connected. Ticks of the timer set arrive in onTimer.
DialogBase::DialogBase(int templateId, QWidget* parent)
    : QDialog(parent)
    , m_templateId(templateId)
    , m_timers(this, [this](int id) { onTimer(id); }) {
    setObjectName(QString::number(templateId));
}

void DialogBase::setControlText(int id, const QString& text) {
    QWidget* widget = control(id);
    // An unknown id gives a null widget, every cast then gives null too, and the call changes
    // nothing.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(widget))
        lines->setPlainText(text);
}

QString DialogBase::controlText(int id) const {
    QWidget* widget = control(id);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(widget))
        return lines->toPlainText();
    return {};
}

void DialogBase::enableControl(int id, bool enabled) {
    if (QWidget* widget = control(id))
        widget->setEnabled(enabled);
}

DialogResult DialogBase::runModal() {
    // Runs before the window is shown, so the controls are already filled when it appears.
    onInitDialog();
    return exec() == QDialog::Accepted ? DialogResult::Ok : DialogResult::Cancel;
}

void DialogBase::connectStandardButtons() {
    if (auto* ok = control<QAbstractButton>(okId)) {
        QObject::connect(ok, &QAbstractButton::clicked, this, [this] {
            // When onOk refuses, accept is skipped and the event loop of exec simply goes on.
            if (onOk())
                accept();
        });
    }
    // Goes through reject() as Escape and the close box do, so onCancel runs on all three paths.
    if (auto* cancel = control<QAbstractButton>(cancelId))
        QObject::connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
}

void DialogBase::reject() {
    onCancel();
    QDialog::reject();
}

} // namespace brenvox::platform
