// Conversions from doubles to integers that never have undefined behaviour.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace brenvox {

// Truncates towards zero like a C cast, but values beyond the target's range saturate to its
// limits and NaN gives 0, where a plain cast would be undefined.
template <std::integral I>
constexpr I saturatingCast(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<I>::lowest());
    // The largest value of a 64-bit type is not representable as a double; comparing with the
    // next power of two keeps the test exact.
    constexpr double beyondMax = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
    if (value <= lowest)
        return std::numeric_limits<I>::lowest();
    if (value >= beyondMax)
        return std::numeric_limits<I>::max();
    return static_cast<I>(value);
}

// Rounds by adding 0.5 and truncating, as the drawing operations do, with saturation.
template <std::integral I>
constexpr I saturatingRound(double value) {
    return saturatingCast<I>(value + 0.5);
}

} // namespace brenvox
