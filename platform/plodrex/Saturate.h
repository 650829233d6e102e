// Double-to-integer conversion without undefined behaviour, for the library's own use: the
// library stands alone and includes nothing of the program's folders.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace plodrex {

// Truncates towards zero; values beyond the target's range saturate and NaN gives 0.
template <std::integral I>
constexpr I saturate(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<I>::lowest());
    // The largest 64-bit value is not representable as a double: compare with the power of two
    // above it.
    constexpr double beyondMax = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
    if (value <= lowest)
        return std::numeric_limits<I>::lowest();
    if (value >= beyondMax)
        return std::numeric_limits<I>::max();
    return static_cast<I>(value);
}

} // namespace plodrex
