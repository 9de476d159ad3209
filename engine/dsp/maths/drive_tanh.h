#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace tavi::tm {

// e^t for 0 <= t <= 40 (larger t and infinity are taken as 40; NaN stays
// NaN), within two float roundings of std::exp. Straight-line arithmetic and
// bit moves, no call and no float-to-integer conversion, so a loop of them
// runs four lanes at a time.
inline float boundedExp(float t) noexcept {
  constexpr float highest = 40.0f;           // e^40 is far past where the drive's tanh reaches 1
  constexpr float log2e = 1.44269504089f;
  constexpr float roundingShift = 12582912.0f;  // 1.5 x 2^23: adding it rounds to a whole number
  constexpr float ln2High = 0.693359375f;    // ln 2 in two parts, the first exact in few bits
  constexpr float ln2Low = -2.12194440e-4f;
  const float u = t > highest ? highest : t;  // NaN passes
  // u = k ln 2 + r with whole k and |r| <= ln 2 / 2; e^u = 2^k e^r.
  const float shifted = u * log2e + roundingShift;
  const float k = shifted - roundingShift;
  const float r = (u - k * ln2High) - k * ln2Low;
  const float z = r * r;
  const float p =
      ((((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r +
         1.6666665459e-1f) *
            r +
        5.0000001201e-1f) *
       z) +
      r + 1.0f;
  // The low bits of `shifted` hold k; 2^k is k moved into the exponent field.
  const std::uint32_t whole = std::bit_cast<std::uint32_t>(shifted) - std::bit_cast<std::uint32_t>(roundingShift);
  const float scale = std::bit_cast<float>((whole + 127u) << 23);
  return p * scale;
}

// tanh for the drive stage, which shapes every sample of both channels: within
// a few float roundings of std::tanh. Both halves are always worked out and
// one is picked, because audio crosses the split point too often for a branch
// to be predicted, and so that a block of them runs four lanes at a time.
inline float driveTanh(float x) noexcept {
  constexpr float split = 0.625f;
  const float a = std::fabs(x);
  // Near zero an odd polynomial keeps full relative precision.
  const float z = x * x;
  const float near =
      ((((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z + 1.33314422036e-1f) * z -
       3.33332819422e-1f) * z * x + x;
  // Further out 1 - 2 / (e^2a + 1) has no cancellation left to fear.
  const float far = std::copysign(1.0f - 2.0f / (boundedExp(2.0f * a) + 1.0f), x);
  return a < split ? near : far;
}

// x[n] = (driveTanh(gain x[n] + shift) - offset) x scale for `count`
// samples in place: the drum shaper's curve over a run, each sample exactly
// as driveTanh gives it one at a time.
void driveTanhRun(float* x, int count, float gain, float shift, float offset, float scale) noexcept;

}  // namespace tavi::tm
