// The modal dialog base: controls found by their numeric ids, OK and Cancel, timers by id.
#pragma once

#include "TimerSet.h"

#include "platform/DialogService.h"

#include <QDialog>
#include <QString>

namespace brenvox::platform {

// A modal dialog window of the system. Every control's objectName is its id in decimal
// ("1160"); the buttons named "1" (OK) and "2" (Cancel) end the dialog through onOk and
// onCancel. Closing with the close box counts as Cancel. A derived dialog builds its controls
// in its constructor (by code or from a .ui layout) and fills them in onInitDialog, which runs
// each time the dialog is run.
class DialogBase : public QDialog {
public:
    static constexpr int okId = 1;
    static constexpr int cancelId = 2;

    explicit DialogBase(int templateId, QWidget* parent = nullptr);

    int templateId() const { return m_templateId; }

    // The control with the id, of type T; null when there is none.
    template <class T = QWidget>
    T* control(int id) const {
        return findChild<T*>(QString::number(id));
    }
    // The text of a button, label, group box, edit or multi-line text; nothing for other
    // controls.
    void setControlText(int id, const QString& text);
    QString controlText(int id) const;
    void enableControl(int id, bool enabled);

    // Runs the dialog modally: onInitDialog, then the event loop until OK or Cancel.
    DialogResult runModal();

    void setTimer(int id, int intervalMs) { m_timers.setTimer(id, intervalMs); }
    void killTimer(int id) { m_timers.killTimer(id); }

protected:
    virtual void onInitDialog() {}
    // OK: true ends the dialog with OK; false keeps it open.
    virtual bool onOk() { return true; }
    virtual void onCancel() {}
    virtual void onTimer(int /*id*/) {}

    // Connects the buttons "1" and "2"; call once the controls exist.
    void connectStandardButtons();

    void reject() override;

private:
    int m_templateId;
    TimerSet m_timers;
};

} // namespace brenvox::platform
