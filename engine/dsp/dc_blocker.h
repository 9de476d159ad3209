#pragma once

#include <cmath>

namespace tavi::tm {

// One-pole DC blocker on the drum machine's output: asymmetric distortion and
// biased exciters leave an offset that would otherwise eat headroom.
struct DcBlocker {
  float previousIn = 0.0f;
  float previousOut = 0.0f;
  float pole = 1.0f;

  // Corner near 5 Hz: pole 1 - 10 pi / rate.
  void setRate(double rate) noexcept { pole = 1.0f - 31.415928f / static_cast<float>(rate); }

  // Clears the states; the pole stays.
  void clearState() noexcept { previousIn = previousOut = 0.0f; }

  // Filters one sample; outputs this small settle to exactly 0 (no denormals).
  float process(float x) noexcept {
    constexpr float flushBelow = 1e-15f;
    float y = pole * previousOut + (x - previousIn);
    if (std::fabs(y) < flushBelow) y = 0.0f;
    previousOut = y;
    previousIn = x;
    return y;
  }
};

}  // namespace tavi::tm
