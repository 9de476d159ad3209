#pragma once

#include <cstdint>

namespace tavi::tm {

// A recorded hit or body fades out over its last 3 ms.
inline constexpr double recordedFadeSeconds = 0.003;

// Linear read of a recorded hit or body at a fractional frame. Positions are
// truncated toward zero, so an index between -1 and 0 extrapolates from frame
// 0; the last frame interpolates with itself and anything outside the data
// reads as 0, so no position can read past the sample.
inline float readRecorded(const float* data, std::int32_t frames, double index) noexcept {
  if (!(index > -2147483648.0 && index < 2147483648.0)) return 0.0f;
  const auto i = static_cast<std::int32_t>(index);
  if (i < 0 || i >= frames) return 0.0f;
  const float fraction = static_cast<float>(index - i);
  const std::int32_t next = i + 1 < frames ? i + 1 : i;
  return data[i] + (data[next] - data[i]) * fraction;
}

}  // namespace tavi::tm
