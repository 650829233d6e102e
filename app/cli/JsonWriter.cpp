// The JSON writer.
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace brenvox::cli {

std::string jsonNumber(double value) {
    if (!std::isfinite(value))
        return "null";
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void JsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasElement.empty()) {
        if (m_hasElement.back())
            m_text += ',';
        m_hasElement.back() = true;
    }
}

void JsonWriter::beginObject() {
    beforeValue();
    m_text += '{';
    m_hasElement.push_back(false);
}

void JsonWriter::endObject() {
    m_text += '}';
    m_hasElement.pop_back();
}

void JsonWriter::beginArray() {
    beforeValue();
    m_text += '[';
    m_hasElement.push_back(false);
}

void JsonWriter::endArray() {
    m_text += ']';
    m_hasElement.pop_back();
}

void JsonWriter::key(std::string_view name) {
    beforeValue();
    writeString(name);
    m_text += ':';
    m_afterKey = true;
}

void JsonWriter::value(double number) {
    beforeValue();
    m_text += jsonNumber(number);
}

void JsonWriter::value(int64_t number) {
    beforeValue();
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_text.append(buffer, result.ptr);
}

void JsonWriter::value(std::string_view text) {
    beforeValue();
    writeString(text);
}

void JsonWriter::writeString(std::string_view text) {
    m_text += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            m_text += "\\\"";
            break;
        case '\\':
            m_text += "\\\\";
            break;
        case '\n':
            m_text += "\\n";
            break;
        case '\r':
            m_text += "\\r";
            break;
        case '\t':
            m_text += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                m_text += escape;
            } else {
                m_text += c;
            }
        }
    }
    m_text += '"';
}

} // namespace brenvox::cli
