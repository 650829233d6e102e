// Colour dialogs through an installable service.
#include "ColourDialogService.h"

#include <atomic>

namespace brenvox::platform {

namespace {
// Forwards colour requests to the installed service, held in an atomic pointer that starts out
// null.
std::atomic<ColourDialogService*> installed{nullptr};
}

ColourDialogService::~ColourDialogService() = default;

std::optional<uint32_t> askColour(uint32_t initial) {
    if (ColourDialogService* service = installed.load())
        return service->askColour(initial);
    return std::nullopt;
}

ColourDialogService* setColourDialogService(ColourDialogService* service) {
    // Passing null uninstalls the service; the old one is returned, not deleted.
    return installed.exchange(service);
}

} // namespace brenvox::platform
