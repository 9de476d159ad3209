#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/dsp/param_info.h"
#include "engine/dsp/param_layers.h"

// Small measuring tools shared by the DSP tests.
namespace tavi::tm::test {

inline constexpr double rate = 48000.0;

// Writes the defaults of `count` table rows into row 0 of `layers` from `base` on.
inline void writeDefaults(ParamLayers& layers, const ParamInfo* rows, int count, int base) {
  for (int i = 0; i < count; ++i) layers.rows[0][base + i] = rows[i].defaultValue;
}

// Frequency of a periodic signal from its rising zero crossings in [from, to).
inline double measureFrequency(const std::vector<float>& x, int from, int to, double sampleRate) {
  double first = -1.0;
  double last = -1.0;
  int periods = -1;
  for (int n = from + 1; n < to; ++n) {
    if (x[n - 1] < 0.0f && x[n] >= 0.0f) {
      const double at = (n - 1) + x[n - 1] / (x[n - 1] - x[n]);
      if (first < 0.0) first = at;
      last = at;
      ++periods;
    }
  }
  return periods > 0 ? periods * sampleRate / (last - first) : 0.0;
}

// Steady-state gain of `process` (float -> float, one sample at a time) for a
// sine at `hz`, measured after the filter has settled.
template <typename Process>
double sineGain(Process&& process, double hz, double sampleRate) {
  const int settle = static_cast<int>(sampleRate * 0.5);
  const int measure = static_cast<int>(sampleRate * 0.5);
  double peak = 0.0;
  for (int n = 0; n < settle + measure; ++n) {
    const double y = process(static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * n / sampleRate)));
    if (n >= settle) peak = std::max(peak, std::fabs(y));
  }
  return peak;
}

// True when no value is a denormal (those would make the render path crawl).
inline bool noSubnormals(const float* x, int n) {
  for (int i = 0; i < n; ++i) {
    if (std::fpclassify(x[i]) == FP_SUBNORMAL) return false;
  }
  return true;
}

}  // namespace tavi::tm::test
