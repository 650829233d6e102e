// The call log: one line per call, the function's name and its arguments as name=value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace motrask {

// Builds one line: `CallLine("QX_WriteData").add("port", 3).bytes("bytes", ...)`.
class CallLine {
public:
    explicit CallLine(std::string_view function);
    CallLine& add(std::string_view name, int64_t value);
    CallLine& add(std::string_view name, double value); // shortest text that reads back exactly
    CallLine& add(std::string_view name, std::string_view value);
    // Byte buffers as space-separated two-digit upper-case hex.
    CallLine& bytes(std::string_view name, std::span<const uint8_t> bytes);
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// Appends the line to the log file when `path` is not empty; lines of concurrent calls never
// interleave.
void appendToLog(const std::string& path, const CallLine& line);

} // namespace motrask
