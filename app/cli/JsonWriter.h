// A small streaming JSON writer whose numbers read back exactly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace brenvox::cli {

// The JSON text of a double: the shortest decimal form that reads back as the same double
// ("0.1", "1e+20", "1016"). JSON has no infinity or NaN; non-finite values are written as null.
std::string jsonNumber(double value);

// Writes one JSON value, inserting the commas itself. Calls must nest properly: inside an object
// every value follows a `key` (or comes with it, `field`).
//
// Without a stream the text collects in `text()`. With a stream it goes out in blocks of a fixed
// buffer as it is written, so that a large document never lies in memory whole; numbers are
// formatted straight into that buffer.
class JsonWriter {
public:
    JsonWriter() = default;
    explicit JsonWriter(std::FILE* stream);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);
    void value(double number);
    void value(int64_t number);
    void value(int32_t number) { value(static_cast<int64_t>(number)); }
    void value(std::string_view text); // UTF-8, escaped as JSON needs
    // The array of two numbers [first,second], as beginArray, two values and endArray write it.
    void pair(double first, double second);
    void newline() { put('\n'); }

    // A key and its value: a floating-point value as the double of the same value, an integer
    // of any width as itself, anything else as a string.
    template <class T>
    void field(std::string_view name, const T& fieldValue) {
        key(name);
        if constexpr (std::is_floating_point_v<T>)
            value(static_cast<double>(fieldValue));
        else if constexpr (std::is_integral_v<T>)
            value(static_cast<int64_t>(fieldValue));
        else
            value(std::string_view(fieldValue));
    }

    // Without a stream: everything written so far.
    const std::string& text() const {
        m_text.resize(m_used);
        return m_text;
    }
    // With a stream: writes out what is buffered and flushes the stream; false when any write
    // failed. Without one: true.
    [[nodiscard]] bool finish();

private:
    void beforeValue();
    void writeString(std::string_view text);
    // Room for at least `size` more bytes at the end of the buffer.
    char* reserve(std::size_t size);
    void put(char c) {
        *reserve(1) = c;
        commit(1);
    }
    void put(std::string_view text);
    void commit(std::size_t size) { m_used += size; }
    void drain();

    std::FILE* m_stream = nullptr;
    bool m_failed = false;
    // Without a stream the text, with one the block not yet written; m_used bytes of it hold
    // text, the rest is room.
    mutable std::string m_text;
    std::size_t m_used = 0;
    // One entry per open container: whether it already holds an element.
    std::vector<bool> m_hasElement;
    bool m_afterKey = false;
};

} // namespace brenvox::cli
