// The machine commands: process a drawing into an .out file, send an .out file, trace the frame.
#pragma once

#include "OpenFlags.h"

#include <span>
#include <string>

namespace brenvox::cli {

// The layout options of the engraving output dialog, as typed:
// "[--rows N] [--columns N] [--row-spacing MM] [--column-spacing MM] [--feed-count N]
//  [--feed-length MM] [--closure MM] [--port N]". process adds "[--anchor-current]
// [--position P] [--mirror] [--shortest-path] --out OUT.out".
std::string_view layoutFlagsUsage();

// `process FILE [open flags] [layout flags] --out OUT.out`: opens the file, builds and places
// the output layers, fills the job as "开始输出" does and hands it to the driver library with
// target 2; waits for the library to finish and prints {"file", "total", "progress", "status"}.
ExitStatus runProcess(std::span<const std::string> arguments, std::string& error);

// `send OUT.out [--port N]`: the file job of the .out file to the driver library (sending from a
// file); waits for the library to finish and prints the progress as process does.
ExitStatus runSend(std::span<const std::string> arguments, std::string& error);

// `frame FILE [open flags] [layout flags]`: the frame trace of the drawing's job with the frame
// settings of InterfaceMsg; prints {"width", "height", "port"}.
ExitStatus runFrame(std::span<const std::string> arguments, std::string& error);

} // namespace brenvox::cli
