#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace tavi::tm {

/// Truncates toward zero to a 32-bit integer. Values beyond the range stop at its ends and a
/// NaN (the parser reads "-nan") gives 0, where a plain conversion would be undefined.
inline std::int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    if (value <= kLowest) return std::numeric_limits<std::int32_t>::min();
    if (value >= kHighest) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace tavi::tm
