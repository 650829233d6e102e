// Colour dialogs: the core asks for a colour, the installed service answers.
#pragma once

#include <cstdint>
#include <optional>

namespace brenvox::platform {

// Answers colour dialogs. Colours hold red in bits 0 to 7, green in 8 to 15, blue in 16 to 23.
class ColourDialogService {
public:
    virtual ~ColourDialogService();
    // Nothing when the operator cancelled.
    virtual std::optional<uint32_t> askColour(uint32_t initial) = 0;
};

// Asks through the installed service; without one the dialog counts as cancelled.
std::optional<uint32_t> askColour(uint32_t initial);

// Installs a service and returns the one it replaces.
ColourDialogService* setColourDialogService(ColourDialogService* service);

} // namespace brenvox::platform
