// Parsing the open flags.
#include "OpenFlags.h"

#include <charconv>

namespace brenvox::cli {

std::optional<int> parseInteger(std::string_view text) {
    int value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (!text.empty() && text.front() == '+')
        ++first;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (first == last || result.ec != std::errc() || result.ptr != last)
        return std::nullopt;
    return value;
}

std::string_view openFlagsUsage() {
    return "[--plot-resolution N] [--dxf-annotations] [--dxf-text]";
}

bool takeOpenFlags(std::span<const std::string> arguments, OpenFlags& flags,
                   std::vector<std::string>& remaining, std::string& error) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--plot-resolution") {
            if (i + 1 >= arguments.size()) {
                error = "--plot-resolution needs a number";
                return false;
            }
            flags.plotResolution = parseInteger(arguments[++i]);
            if (!flags.plotResolution) {
                error = "--plot-resolution takes an integer, not \"" + arguments[i] + "\"";
                return false;
            }
        } else if (argument == "--dxf-annotations") {
            flags.dxfAnnotations = true;
        } else if (argument == "--dxf-text") {
            flags.dxfText = true;
        } else {
            remaining.push_back(argument);
        }
    }
    return true;
}

OpeningOptions openingOptions(const OpenFlags& flags) {
    OpeningOptions options;
    options.askPlotResolution = [resolution = flags.plotResolution] { return resolution; };
    return options;
}

} // namespace brenvox::cli
