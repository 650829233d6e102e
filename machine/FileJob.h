// The file job: an earlier .out file sent to the machine through the driver library.
#pragma once

#include "platform/motrask/Motrask.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace brenvox {

// A buffer of 328 + n bytes: the job's file name and path fields (bytes 8 to 207, the reserved
// words at 56 and 206 included) and the port at 260, every other header byte zero, then the n
// bytes of the file at the job's path from byte 328.
using FileJob = std::vector<uint8_t>;

// Builds the file job from the file named by the job's path field. Nothing when the file is
// empty, cannot be read, or is too long for the 32-bit total size of the DriverControl.
std::optional<FileJob> buildFileJob(const OutputJob& job, int32_t port);

} // namespace brenvox
