// The interface texts the program carries in itself.
#pragma once

namespace brenvox {

// The built-in text of (segment, entry) in UTF-8, or null when the table has no such entry.
const char* builtInText(int segment, int entry);

} // namespace brenvox
