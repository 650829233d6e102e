// The file utility for the system's small binary files: existence, size, reading a range,
// writing a new file, deleting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace brenvox {

// True when something exists at the path (a file or a folder).
bool fileExists(const std::string& path);

// The length of the file in bytes; 0 when it does not exist or is not a regular file.
uint64_t fileSize(const std::string& path);

// Reads min(buffer.size(), length - startOffset) bytes from `startOffset` into the front of
// `buffer`; an offset beyond the end of the file reads from its beginning instead. Returns the
// number of bytes read, which is smaller than requested only when the file ends first.
// Throws platform::FileException when the file cannot be opened.
std::size_t readFileRange(const std::string& path, uint64_t startOffset, std::span<uint8_t> buffer);

// Creates the file, or empties an existing one, and writes the bytes. Returns false when not all
// bytes could be written (a full disk, for instance); the file then holds what was written.
// Throws platform::FileException when the file cannot be created or opened for writing.
bool writeNewFile(const std::string& path, std::span<const uint8_t> bytes);

// Deletes the file when it exists. Returns true when there was a file and it is gone.
bool deleteFile(const std::string& path);

} // namespace brenvox
