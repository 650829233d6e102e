// Whole-file reads of any length and atomic replacement, for the settings and language files.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <string>

namespace brenvox::platform {

// How a file is opened. Write and ReadWrite never create the file.
enum class FileAccess { Read, Write, ReadWrite };

// What opening an existing file with an access gave.
//   Opened       the path is a regular file and it opened with that access
//   Missing      nothing exists at the path
//   Unavailable  something is there but does not open as a regular file with that access
//                (a directory, no permission, a broken link, ...)
enum class FileProbe { Opened, Missing, Unavailable };

FileProbe probeFile(const std::string& path, FileAccess access);

// The file's bytes, at most `maxBytes` of them from the start (all when negative), read after
// opening it with `access`; nothing when it does not open as a regular file with that access.
// An empty file gives an empty array.
std::optional<QByteArray> readWholeFile(const std::string& path,
                                        FileAccess access = FileAccess::Read, qint64 maxBytes = -1);

// Whether replaceFile may write into the file itself when its directory admits no temporary file.
//   DirectWriteFallback  yes: settings files beside the program are rewritten even then
//   Atomic               never: the user's documents keep their old contents when the new ones
//                        cannot be written whole
enum class ReplaceMode { DirectWriteFallback, Atomic };

// Replaces the file's contents by `bytes` through a temporary file in the same directory that is
// renamed over it, so that readers see either the old or the new file, never a part. Creates the
// file when it is missing. Writes in place only when the directory admits no temporary file and
// `mode` allows it. Returns false when nothing could be written; the file is then unchanged
// (in place writing aside).
bool replaceFile(const std::string& path, QByteArrayView bytes,
                 ReplaceMode mode = ReplaceMode::DirectWriteFallback);

} // namespace brenvox::platform
