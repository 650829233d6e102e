// The save command: open a file as the Open command does, then save it as the Save command does.
#pragma once

#include "OpenFlags.h"

#include <span>
#include <string>

namespace brenvox::cli {

// `save FILE OUT [open flags] [--target-resolution N]`. OUT ending in ".carve" (any case) takes
// the .carve entry of the save dialog, ".plt" the plot entry, whose resolution question is
// answered with N or cancelled without it. Nothing is printed on success; messages go to
// standard error. Failed when the opening or the writing failed or the document cannot be saved
// under that name (a bitmap document as a plot file).
ExitStatus runSave(std::span<const std::string> arguments, std::string& error);

} // namespace brenvox::cli
