// The file job.
#include "FileJob.h"

#include "platform/WholeFile.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

namespace brenvox {

// Packs an earlier output file behind a zeroed header that carries the job's name and path fields
// and the port, and gives nothing when the path or the file cannot be used.
std::optional<FileJob> buildFileJob(const OutputJob& job, int32_t port) {
    // The string below reads up to the first zero byte, so a path field without one would be read
    // past its end.
    if (!std::memchr(job.filePath, 0, sizeof job.filePath))
        return std::nullopt;
    const std::string path(job.filePath);
    if (path.empty())
        return std::nullopt;
    constexpr qint64 maxFileBytes = INT32_MAX - MOTRASK_FILE_JOB_HEADER_SIZE;
    // Asks for one byte beyond the limit, so a file that is too long shows up as oversized instead
    // of passing as one that just fits.
    const auto bytes = platform::readWholeFile(path, platform::FileAccess::Read, maxFileBytes + 1);
    if (!bytes || bytes->isEmpty() || bytes->size() > maxFileBytes)
        return std::nullopt;
    FileJob fileJob(MOTRASK_FILE_JOB_HEADER_SIZE + static_cast<std::size_t>(bytes->size()), 0);
    const auto* source = reinterpret_cast<const uint8_t*>(&job);
    const std::size_t from = offsetof(OutputJob, fileName);
    const std::size_t to = offsetof(OutputJob, widthMm); // name, 56, path, 206
    std::memcpy(fileJob.data() + from, source + from, to - from);
    std::memcpy(fileJob.data() + offsetof(OutputJob, port), &port, sizeof port);
    std::memcpy(fileJob.data() + MOTRASK_FILE_JOB_HEADER_SIZE, bytes->constData(),
                static_cast<std::size_t>(bytes->size()));
    return fileJob;
}

} // namespace brenvox
