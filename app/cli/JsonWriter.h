// A small streaming JSON writer whose numbers read back exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brenvox::cli {

// The JSON text of a double: the shortest decimal form that reads back as the same double
// ("0.1", "1e+20", "1016"). JSON has no infinity or NaN; non-finite values are written as null.
std::string jsonNumber(double value);

// Writes one JSON value into a string, inserting the commas itself. Calls must nest properly:
// inside an object every value follows a `key`.
class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);
    void value(double number);
    void value(int64_t number);
    void value(int32_t number) { value(static_cast<int64_t>(number)); }
    void value(std::string_view text); // UTF-8, escaped as JSON needs
    void newline() { m_text += '\n'; }

    const std::string& text() const { return m_text; }

private:
    void beforeValue();
    void writeString(std::string_view text);

    std::string m_text;
    // One entry per open container: whether it already holds an element.
    std::vector<bool> m_hasElement;
    bool m_afterKey = false;
};

} // namespace brenvox::cli
