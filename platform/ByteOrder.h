// Little-endian reading and writing of the system's binary records, with bounds checks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace brenvox::platform {

static_assert(std::endian::native == std::endian::little,
              "the binary records are stored in their in-memory layout, which is little-endian");

// Reads a value of trivially copyable type T at `offset`, or nothing when the bytes do not
// reach that far.
template <class T>
std::optional<T> readLe(std::span<const std::byte> bytes, std::size_t offset) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

template <class T>
std::optional<T> readLe(std::span<const uint8_t> bytes, std::size_t offset) {
    return readLe<T>(std::as_bytes(bytes), offset);
}

// Writes a value at `offset`; returns false (writing nothing) when it does not fit.
template <class T>
bool writeLe(std::span<std::byte> bytes, std::size_t offset, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
    return true;
}

template <class T>
bool writeLe(std::span<uint8_t> bytes, std::size_t offset, const T& value) {
    return writeLe<T>(std::as_writable_bytes(bytes), offset, value);
}

} // namespace brenvox::platform
