#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/dsp/maths/drive_tanh.h"

namespace tavi::tm {

// The drum machine's waveshaper: a biased tanh drive normalised to full scale,
// with an optional sine wavefolder after it. Shared by the in-body and the
// after-mix positions. The tanh terms that depend only on drive and bias are
// kept until those change, which during a note is only while a ramp runs.
struct DrumDistortion {
  float drive = 0.0f;
  float bias = 0.0f;
  float fold = 0.0f;

  // Takes this sample's drive, bias and fold.
  void set(float newDrive, float newBias, float newFold) noexcept {
    if (std::bit_cast<std::uint32_t>(newFold) != std::bit_cast<std::uint32_t>(fold)) zeroKnown = false;
    fold = newFold;
    if (newDrive == drive && newBias == bias && primed) return;
    zeroKnown = false;
    drive = newDrive;
    bias = newBias;
    primed = true;
    k = drive * maxDriveGain + 1.0f;
    const float twiceBias = 2.0f * bias;
    offset = driveTanh(twiceBias);
    twoBias = twiceBias;
    inverseNorm = 1.0f / std::max(driveTanh(k), 0.000001f);
  }

  // Shapes `count` samples in place, each exactly as apply() would. Without
  // the fold every sample is straight-line arithmetic, four at a time.
  void applyRun(float* x, int count) const noexcept {
    if (drive <= 0.0f) return;
    if (fold > 0.0f) {
      for (int n = 0; n < count; ++n) x[n] = apply(x[n]);
      return;
    }
    driveTanhRun(x, count, k, twoBias, offset, inverseNorm);
  }

  // apply(0), kept until drive, bias or fold change: a note without a body
  // shapes nothing but 0, once per control block.
  float shapedZero() noexcept {
    if (!zeroKnown) {
      zeroShaped = apply(0.0f);
      zeroKnown = true;
    }
    return zeroShaped;
  }

  // Shapes one sample; drive 0 (or below) passes it through untouched.
  float apply(float x) const noexcept {
    if (drive <= 0.0f) return x;
    float y = (driveTanh(k * x + twoBias) - offset) * inverseNorm;
    if (fold > 0.0f) {
      constexpr float halfPi = 1.5707963f;
      y = y + (std::sin((fold * 3.0f + 1.0f) * y * halfPi) - y) * fold;
    }
    return y;
  }

 private:
  static constexpr float maxDriveGain = 8.0f;  // drive 1 pushes the signal 9x into the curve
  bool primed = false;
  float k = 1.0f;
  float twoBias = 0.0f;
  float offset = 0.0f;
  float inverseNorm = 1.0f;  // 1 / tanh(k): full scale in, full scale out
  bool zeroKnown = false;
  float zeroShaped = 0.0f;
};

// The same curve evaluated from scratch.
inline float drumDistort(float x, float drive, float bias, float fold) noexcept {
  DrumDistortion d;
  d.set(drive, bias, fold);
  return d.apply(x);
}

}  // namespace tavi::tm
