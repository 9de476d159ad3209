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

  // States this small settle to exactly 0 (no denormals).
  static constexpr float flushBelow = 1e-15f;

  // Filters one sample; outputs this small settle to exactly 0.
  float process(float x) noexcept {
    float y = step(x);
    if (std::fabs(y) < flushBelow) y = previousOut = 0.0f;
    return y;
  }

  // Filters one sample without settling it, for a run of samples that
  // calls settle() at its end instead: the check would otherwise lengthen
  // every sample's wait on the one before. Over a run the state can shrink
  // by at most e^(-10 pi frames / rate), so from the settle level it stays
  // far above the denormals until then (a whole second still leaves 1e-29).
  float step(float x) noexcept {
    const float y = pole * previousOut + (x - previousIn);
    previousOut = y;
    previousIn = x;
    return y;
  }

  // Takes a state that decayed below the settle level to exactly 0.
  void settle() noexcept {
    if (std::fabs(previousOut) < flushBelow) previousOut = 0.0f;
  }
};

}  // namespace tavi::tm
