// The call log.
#include "CallLog.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <mutex>

namespace motrask {

// Builds one line of text for a call and appends it to a log file. The constructor puts down the
// function's name, and each add or bytes call appends a space, a name, "=" and a value, returning
// the line itself so that calls chain. Arguments therefore stand in the order of the calls.
// appendToLog writes the finished text under one lock.
CallLine::CallLine(std::string_view function)
    : m_text(function) {}

CallLine& CallLine::add(std::string_view name, int64_t value) {
    m_text += ' ';
    m_text += name;
    m_text += '=';
    m_text += std::to_string(value);
    return *this;
}

CallLine& CallLine::add(std::string_view name, double value) {
    char text[64];
    // to_chars writes no terminating null, so the text is appended up to the returned end. The
    // longest shortest-form double takes 24 characters, well within 64.
    const auto result = std::to_chars(text, text + sizeof text, value);
    m_text += ' ';
    m_text += name;
    m_text += '=';
    m_text.append(text, result.ptr);
    return *this;
}

CallLine& CallLine::add(std::string_view name, std::string_view value) {
    m_text += ' ';
    m_text += name;
    m_text += '=';
    m_text += value;
    return *this;
}

CallLine& CallLine::bytes(std::string_view name, std::span<const uint8_t> bytes) {
    static const char digits[] = "0123456789ABCDEF";
    m_text += ' ';
    m_text += name;
    m_text += '=';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            m_text += ' ';
        m_text += digits[bytes[i] >> 4];
        m_text += digits[bytes[i] & 0x0F];
    }
    return *this;
}

void appendToLog(const std::string& path, const CallLine& line) {
    if (path.empty())
        return;
    // One lock for all paths, held until fclose has flushed the line.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    // A missing log is created; anything there but a regular file (a FIFO nobody reads would
    // block every call) gets no line.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return;
    // Opened anew for every line; when it cannot be opened, the line is dropped and the call goes
    // on.
    if (std::FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fwrite(line.text().data(), 1, line.text().size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

} // namespace motrask
