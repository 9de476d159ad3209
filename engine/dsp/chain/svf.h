#pragma once

#include <algorithm>
#include <cmath>

#include "engine/dsp/maths/drum_svf.h"

namespace tavi::tm {

// One channel of the voice chain's multimode filter: the same trapezoidal
// state-variable filter as DrumSvf, tuned once per block, with resonance 0..1
// mapped to Q 0.5..9.5 (DrumSvf callers pass Q directly) and one output chosen
// by mode.
struct Svf : DrumSvf {
  static constexpr float minCutoffHz = 20.0f;
  static constexpr float maxCutoffOfRate = 0.45f;  // keeps tan() well away from Nyquist

  // Tunes the filter; cutoff is limited to 20 Hz .. 0.45 x rate, reso to 0..1.
  void setCoefficients(float cutoff, float reso, double sampleRate) noexcept {
    // The chain retunes on every control block; the tan is only worked out
    // again when the tuning has moved.
    if (cutoff != tunedCutoff || reso != tunedReso || sampleRate != tunedRate) {
      const float rate = static_cast<float>(sampleRate);
      const float fc = std::min(std::max(cutoff, minCutoffHz), rate * maxCutoffOfRate);
      const float q = std::clamp(reso, 0.0f, 1.0f) * 9.0f + 0.5f;
      tunedCutoff = cutoff;
      tunedReso = reso;
      tunedRate = sampleRate;
      tunedWarped = std::tan(fc * 3.1415927f / rate);
      tunedDamping = 1.0f / q;
    }
    setWarped(tunedWarped, tunedDamping);
  }

  // Filters one sample: mode 0 low-pass, 1 high-pass, anything else band-pass.
  float tick(float x, int mode) noexcept {
    const Out y = DrumSvf::tick(x);
    return mode == 0 ? y.lp : (mode == 1 ? y.hp : y.bp);
  }

 private:
  // The last tuning asked for and what it gave; NaN inputs never match, so
  // they are always worked out afresh.
  float tunedCutoff = -1.0f;
  float tunedReso = -1.0f;
  double tunedRate = 0.0;
  float tunedWarped = 0.0f;
  float tunedDamping = 1.0f;
};

}  // namespace tavi::tm
