// Modal dialogs through an installable service.
#include "DialogService.h"

#include <atomic>

namespace brenvox::platform {

namespace {
// Passes modal dialogs to the installed service through an atomic pointer that does not own it.
std::atomic<DialogService*> installed{nullptr};
}

ModalDialog::~ModalDialog() = default;
DialogService::~DialogService() = default;

DialogResult execDialog(ModalDialog& dialog) {
    // Loading once makes the test and the call use the same pointer.
    if (DialogService* service = installed.load())
        return service->exec(dialog);
    return DialogResult::Cancel;
}

DialogService* setDialogService(DialogService* service) {
    return installed.exchange(service);
}

} // namespace brenvox::platform
