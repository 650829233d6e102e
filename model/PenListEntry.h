// One entry of a vector document's pen list.
#pragma once

#include <cstdint>
#include <string>

namespace brenvox {

// The entries follow the order of the drawing's layer ring. `colour` holds red in bits 0 to 7,
// green in 8 to 15 and blue in 16 to 23. `name` is held in the code page of the interface texts;
// document files keep at most 10 bytes of it.
struct PenListEntry {
    uint32_t colour = 0;
    int32_t pen = 0;
    int32_t order = 0;
    std::string name;
};

} // namespace brenvox
