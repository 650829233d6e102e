// The open command: open a file as the Open command does and print the document.
#pragma once

#include "OpenFlags.h"

#include <span>
#include <string>

namespace brenvox::cli {

// `open FILE [open flags]`. Prints the document JSON to standard output on success; messages
// go to standard error. BadUsage leaves `error` set for the caller's usage text.
ExitStatus runOpen(std::span<const std::string> arguments, std::string& error);

// Writes the text to standard output and flushes it; false when that failed.
bool writeStandardOutput(const std::string& text);

} // namespace brenvox::cli
