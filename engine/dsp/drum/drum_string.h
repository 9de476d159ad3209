#pragma once

#include <cstdint>
#include <vector>

namespace tavi::tm {

// Plucked-string waveguide of the drum machine's string body: one delay line
// with a fractional (allpass-weighted) tap and a one-pole damping low-pass in
// the loop, compensated so the fundamental decays exactly as the decay time
// asks, and never slower than a 4-second decay.
struct DrumString {
  static constexpr float lowestHz = 20.0f;
  static constexpr float longestDecay = 4.0f;  // seconds to fall 60 dB, at most

  double rate = 44100.0;
  float lowestFrequency = lowestHz;
  float longestDecaySeconds = longestDecay;
  std::vector<float> line;
  std::uint32_t length = 0;
  std::uint32_t writeIndex = 0;
  double period = 1.0;
  double angularFrequency = 0.0;
  float loopGainLimit = 0.0f;
  float cachedDamping = -1.0f;
  float cachedDecay = -1.0f;
  std::int32_t integerDelay = 1;
  float fraction = 0.0f;
  float lowPassCoef = 0.0f;
  float compensation = 1.0f;
  float feedback = 0.0f;
  float lowPassState = 0.0f;

  // Sizes the delay line for the lowest note at `rate` (allocates).
  void prepare(double sampleRate);
  // Tunes the string to `hz` for a new note and silences the part of the line it uses.
  void start(float hz) noexcept;
  // One sample: `x` is fed into the loop, `damping` (Hz-like, infinity for none)
  // and `decay` (seconds) set the losses.
  float tick(float x, float damping, float decay) noexcept;
};

}  // namespace tavi::tm
