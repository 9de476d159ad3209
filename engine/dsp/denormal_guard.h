#pragma once

#include <cmath>

namespace tavi::tm {

// Magnitude below which a decaying state is taken as 0: far below hearing,
// far above the denormal range that would make the render path crawl.
inline constexpr float settledBelow = 1e-15f;

// `v`, or exactly 0 once it has decayed below settledBelow.
inline float settleTiny(float v) noexcept { return std::fabs(v) < settledBelow ? 0.0f : v; }

}  // namespace tavi::tm
