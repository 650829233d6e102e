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

// Replaces the file's contents by `bytes` through a temporary file in the same directory that is
// renamed over it, so that readers see either the old or the new file, never a part. Creates the
// file when it is missing. Writes in place only when the directory admits no temporary file.
// Returns false when nothing could be written.
bool replaceFile(const std::string& path, QByteArrayView bytes);

} // namespace brenvox::platform
