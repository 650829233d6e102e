// The file argument and flags of every command that opens a file, and what they answer.
#pragma once

#include "app/DrawingOpening.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenvox::cli {

// The exit status of every command.
enum class ExitStatus { Success = 0, Failed = 1, BadUsage = 2 };

// How the questions of an opening are answered on the command line.
struct OpenFlags {
    // The plot resolution question: answered with this value, cancelled when there is none.
    std::optional<int> plotResolution;
    // The DXF option dialog: confirmed with annotations and text included when set.
    bool dxfAnnotations = false;
    bool dxfText = false;
};

// The usage text of the open flags: "[--plot-resolution N] [--dxf-annotations] [--dxf-text]".
std::string_view openFlagsUsage();

// Takes the open flags out of `arguments`, leaving every other argument in order in
// `remaining`. False with a reason in `error` when a flag is malformed (a missing or
// non-integer N).
bool takeOpenFlags(std::span<const std::string> arguments, OpenFlags& flags,
                   std::vector<std::string>& remaining, std::string& error);

// The whole text as a decimal integer in the range of int (an optional "+" first), or nothing.
std::optional<int> parseInteger(std::string_view text);

// The opening's questions answered from the flags.
OpeningOptions openingOptions(const OpenFlags& flags);

} // namespace brenvox::cli
