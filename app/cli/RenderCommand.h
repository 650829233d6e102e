// The render command: the view's painting of a document after its first update, as a PNG.
#pragma once

#include "OpenFlags.h"

#include <span>
#include <string>

namespace brenvox::cli {

// `render FILE OUT.png [--size WxH] [open flags]`: opens FILE as the Open command does and
// writes what the view paints after its first update at a client size of 850 x 600 (or W x H).
ExitStatus runRender(std::span<const std::string> arguments, std::string& error);

} // namespace brenvox::cli
