#include "engine/dsp/drum/wavetable_bank.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavi::tm {

namespace {

constexpr int topHarmonics = 512;  // level 0; each level above halves the count

// Amplitude of harmonic n of table t in bank b (0 skips the term).
double harmonicAmplitude(int b, int t, int n) noexcept {
  const double dn = n;
  switch (b) {
    case 0:
      switch (t) {
        case 0:  // sine
          return n == 1 ? 1.0 : 0.0;
        case 1:  // triangle: odd harmonics at 1/n^2, alternating sign
          if (n % 2 == 0) return 0.0;
          return (((n - 1) / 2) % 2 == 1 ? -1.0 : 1.0) / (dn * dn);
        case 2:  // saw
          return 1.0 / dn;
        default:  // square
          return n % 2 == 1 ? 1.0 / dn : 0.0;
      }
    case 1: {  // saws cut off after 1, 3, 8 and 20 harmonics
      constexpr int lastHarmonic[4] = {1, 3, 8, 20};
      return n <= lastHarmonic[t] ? 1.0 / dn : 0.0;
    }
    default: {  // pulses of 10, 25, 40 and 50 per cent duty
      constexpr double duty[4] = {0.1, 0.25, 0.4, 0.5};
      return std::fabs(std::sin(dn * std::numbers::pi * duty[t])) / dn;
    }
  }
}

}  // namespace

WavetableBank::WavetableBank() noexcept : data{} {
  // sin(2 pi n i / 1024) only ever takes 1024 values: look them up by n i mod 1024.
  std::array<double, cycle> sine{};
  for (int i = 0; i < cycle; ++i) sine[i] = std::sin(2.0 * std::numbers::pi * i / cycle);

  std::array<double, topHarmonics + 1> amplitude{};
  std::array<double, cycle> sum{};
  for (int b = 0; b < banks; ++b) {
    for (int t = 0; t < tables; ++t) {
      for (int n = 1; n <= topHarmonics; ++n) amplitude[n] = harmonicAmplitude(b, t, n);
      for (int level = 0; level < levels; ++level) {
        const int harmonics = std::max(topHarmonics >> level, 1);
        sum.fill(0.0);
        for (int n = 1; n <= harmonics; ++n) {
          const double a = amplitude[n];
          if (a == 0.0) continue;
          for (int i = 0; i < cycle; ++i) sum[i] += a * sine[(n * i) & (cycle - 1)];
        }
        float* out = data.data() + ((b * tables + t) * levels + level) * stride;
        float peak = 0.0f;
        for (int i = 0; i < cycle; ++i) {
          out[i] = static_cast<float>(sum[i]);
          peak = std::max(peak, std::fabs(out[i]));
        }
        const float scale = 1.0f / std::max(peak, 1e-9f);
        for (int i = 0; i < cycle; ++i) out[i] *= scale;
        out[cycle] = out[0];
      }
    }
  }
}

const WavetableBank& wavetableBank() noexcept {
  // Static storage, not the heap: the first wavetable note on the audio
  // thread builds it without allocating.
  static const WavetableBank bank;
  return bank;
}

}  // namespace tavi::tm
