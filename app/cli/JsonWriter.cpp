// The JSON writer.
#include "JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brenvox::cli {

namespace {

// The stream's block; a number or an escape never needs more than a few dozen bytes.
constexpr std::size_t blockSize = 1 << 16;
constexpr std::size_t numberRoom = 32;

// Below this magnitude a whole or half number's shortest form is its fixed form: a scientific
// form is at least as long ("1e+04" against "10000"; a tie goes to the fixed form).
constexpr double plainLimit = 100000.0;

// Writes the shortest form of a finite double, or null, at `at`; returns the end.
//
// Drawing coordinates are mostly whole or half units (rounded curve points, halved by an
// oversize reduction) of a few digits: those are written as an integer and ".5", as the general
// shortest-form conversion would write them, only several times faster.
char* writeNumber(char* at, double value) {
    if (!std::isfinite(value)) {
        static constexpr std::string_view null = "null";
        return std::copy(null.begin(), null.end(), at);
    }
    const double twice = value * 2.0; // exact below the limit
    // -0 keeps the general conversion, which writes its sign.
    if (std::fabs(value) < plainLimit && twice == std::trunc(twice) &&
        !(value == 0.0 && std::signbit(value))) {
        if (value < 0.0)
            *at++ = '-';
        const auto halves = static_cast<uint32_t>(std::fabs(twice));
        at = std::to_chars(at, at + numberRoom, halves / 2).ptr;
        if (halves % 2 != 0) {
            *at++ = '.';
            *at++ = '5';
        }
        return at;
    }
    return std::to_chars(at, at + numberRoom, value).ptr;
}

} // namespace

std::string jsonNumber(double value) {
    char buffer[numberRoom];
    return std::string(buffer, writeNumber(buffer, value));
}

JsonWriter::JsonWriter(std::FILE* stream)
    : m_stream(stream) {
    m_text.resize(blockSize);
}

JsonWriter::~JsonWriter() {
    if (m_stream)
        drain();
}

char* JsonWriter::reserve(std::size_t size) {
    if (m_used + size > m_text.size()) {
        if (m_stream) {
            drain();
            if (size > m_text.size())
                m_text.resize(size);
        } else {
            m_text.resize(std::max(m_used + size, m_text.size() * 2));
        }
    }
    return m_text.data() + m_used;
}

void JsonWriter::put(std::string_view text) {
    char* at = reserve(text.size());
    std::copy(text.begin(), text.end(), at);
    commit(text.size());
}

void JsonWriter::drain() {
    if (m_used > 0 && std::fwrite(m_text.data(), 1, m_used, m_stream) != m_used)
        m_failed = true;
    m_used = 0;
}

bool JsonWriter::finish() {
    if (!m_stream)
        return true;
    drain();
    if (std::fflush(m_stream) != 0)
        m_failed = true;
    return !m_failed;
}

void JsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasElement.empty()) {
        if (m_hasElement.back())
            put(',');
        m_hasElement.back() = true;
    }
}

void JsonWriter::beginObject() {
    beforeValue();
    put('{');
    m_hasElement.push_back(false);
}

void JsonWriter::endObject() {
    put('}');
    m_hasElement.pop_back();
}

void JsonWriter::beginArray() {
    beforeValue();
    put('[');
    m_hasElement.push_back(false);
}

void JsonWriter::endArray() {
    put(']');
    m_hasElement.pop_back();
}

void JsonWriter::key(std::string_view name) {
    beforeValue();
    writeString(name);
    put(':');
    m_afterKey = true;
}

void JsonWriter::value(double number) {
    beforeValue();
    char* at = reserve(numberRoom);
    commit(static_cast<std::size_t>(writeNumber(at, number) - at));
}

void JsonWriter::pair(double first, double second) {
    beforeValue();
    char* const begin = reserve(3 + 2 * numberRoom);
    char* at = begin;
    *at++ = '[';
    at = writeNumber(at, first);
    *at++ = ',';
    at = writeNumber(at, second);
    *at++ = ']';
    commit(static_cast<std::size_t>(at - begin));
}

void JsonWriter::value(int64_t number) {
    beforeValue();
    char* at = reserve(numberRoom);
    commit(static_cast<std::size_t>(std::to_chars(at, at + numberRoom, number).ptr - at));
}

void JsonWriter::value(std::string_view text) {
    beforeValue();
    writeString(text);
}

void JsonWriter::writeString(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    put('"');
    for (const char c : text) {
        switch (c) {
        case '"':
            put("\\\"");
            break;
        case '\\':
            put("\\\\");
            break;
        case '\n':
            put("\\n");
            break;
        case '\r':
            put("\\r");
            break;
        case '\t':
            put("\\t");
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                const auto code = static_cast<unsigned char>(c);
                const char escape[] = {'\\', 'u', '0', '0', hex[code >> 4], hex[code & 0xF]};
                put(std::string_view(escape, sizeof escape));
            } else {
                put(c);
            }
        }
    }
    put('"');
}

} // namespace brenvox::cli
