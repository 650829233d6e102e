// Modal dialogs: the core describes a dialog, the installed service runs it.
#pragma once

namespace brenvox::platform {

// Result codes of a modal dialog, as the dialog's buttons return them.
enum class DialogResult { Ok = 1, Cancel = 2 };

// A dialog the core asks the operator through. `templateId` is the dialog's resource number;
// the service uses it to find the window (desktop) or the scripted answer (command line, tests)
// and works on the concrete dialog type behind it.
class ModalDialog {
public:
    virtual ~ModalDialog();
    virtual int templateId() const = 0;
};

// Runs modal dialogs. The desktop shows a window; the command line answers from its flags;
// tests answer from a script.
class DialogService {
public:
    virtual ~DialogService();
    virtual DialogResult exec(ModalDialog& dialog) = 0;
};

// Runs a dialog through the installed service; without one every dialog counts as cancelled.
DialogResult execDialog(ModalDialog& dialog);

// Installs a service and returns the one it replaces.
DialogService* setDialogService(DialogService* service);

} // namespace brenvox::platform
