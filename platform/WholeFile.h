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

// The largest file a whole-file read takes: 256 MiB. Every file the system reads whole (plot
// files, documents, settings and language files) is a small fraction of it; anything longer is
// refused before it is read, so that a sparse file or a device cannot take the memory.
inline constexpr qint64 wholeFileLimitBytes = qint64(256) << 20;

// The file's bytes, at most `maxBytes` of them from the start, read after opening it with
// `access`; nothing when it does not open as a regular file with that access (devices, FIFOs
// and directories never open, so a read never blocks or runs without end). With a negative
// `maxBytes` the whole file is read, and a file longer than wholeFileLimitBytes gives nothing.
// An empty file gives an empty array.
std::optional<QByteArray> readWholeFile(const std::string& path,
                                        FileAccess access = FileAccess::Read, qint64 maxBytes = -1);

// The bytes of a regular file from `offset` to its end: empty when the file ends at or before
// `offset`; nothing when it does not open for reading (as readWholeFile) or when those bytes are
// more than wholeFileLimitBytes. Reads only that part, however long the file.
std::optional<QByteArray> readFileFrom(const std::string& path, qint64 offset);

// Whether replaceFile may write into the file itself when its directory admits no temporary file.
//   DirectWriteFallback  yes: settings files beside the program are rewritten even then
//   Atomic               never: the user's documents keep their old contents when the new ones
//                        cannot be written whole
enum class ReplaceMode { DirectWriteFallback, Atomic };

// Replaces the file's contents by `bytes` through a temporary file in the same directory that is
// renamed over it, so that readers see either the old or the new file, never a part. Creates the
// file when it is missing. Writes in place only when the directory admits no temporary file and
// `mode` allows it. Returns false when the bytes could not be written whole (a full disk
// included: every write and the flush are checked before the rename, since the rename alone
// reports no error of a buffered write); the file is then unchanged (in place writing aside).
// This is the one way the system replaces a file it owns or the user owns.
bool replaceFile(const std::string& path, QByteArrayView bytes,
                 ReplaceMode mode = ReplaceMode::DirectWriteFallback);

} // namespace brenvox::platform
