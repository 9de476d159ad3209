#pragma once

namespace tavi::tm {

// Clamps a parameter to 0..1 for the machines' set-up. A NaN gives 0, so a
// runaway modulation sum can never reach a float-to-integer conversion.
inline float clamp01(float v) noexcept { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace tavi::tm
