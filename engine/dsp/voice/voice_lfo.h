#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/dsp/maths/fast_sine.h"

namespace tavi::tm {

// State of one of a voice's two LFOs. The engine copies a track's LFO setting
// in; the voice advances it at the control rate and adds its value to one
// parameter slot.
struct VoiceLfo {
  // Both LFOs of a voice start from this state, so two random LFOs on one
  // voice draw the same sequence until they diverge in rate.
  static constexpr std::uint32_t initialRngState = 0x2545F491u;

  std::uint8_t on = 0;
  std::uint32_t dest = 0;     // slots of 64 and above are ignored
  double rate = 0.0;          // phase increment per sample
  float depth = 0.0f;         // peak contribution, in the destination's units
  std::uint8_t shape = 0;     // 0 sine, 1 triangle, 2 saw up, 3 saw down, 4 square, 5 random
  std::uint8_t trigMode = 0;  // 0 free, 1 restart, 2 hold at the note, 3 one shot to 1.0, 4 one shot to 0.5
  std::uint8_t sync = 0;
  std::uint8_t division = 5;  // tempo division, "1/8"
  double phase = 0.0;
  std::uint8_t running = 1;  // 0 once a one shot has ended
  float held = 0.0f;         // value frozen at the note start (trigger mode 2)
  float randomValue = 0.0f;  // current step of the random shape
  std::uint32_t rngState = initialRngState;
};

// sin(2 pi phase) rounded to float, exactly as from std::sin. The drum
// oscillators' sine is within far less than `margin` of it, so wherever the
// float below and the float above that margin are the same, that is the
// float std::sin gives too; only next to a rounding edge is the library asked.
inline float lfoSine(double phase) noexcept {
  constexpr double margin = 1e-10;
  const double x = 2.0 * std::numbers::pi * phase;
  const double near = fastSine(x);
  const auto below = static_cast<float>(near - margin);
  const auto above = static_cast<float>(near + margin);
  return below == above ? below : static_cast<float>(std::sin(x));  // NaN goes to the library too
}

// Value of `shape` at `phase`, between -1 and 1; shape 5 returns the held
// random value and unknown shapes give 0.
inline float lfoShape(std::uint8_t shape, double phase, float randomValue) noexcept {
  switch (shape) {
    case 0:
      return lfoSine(phase);
    case 1:
      return static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
    case 2:
      return static_cast<float>(2.0 * phase - 1.0);
    case 3:
      return static_cast<float>(1.0 - 2.0 * phase);
    case 4:
      return phase < 0.5 ? 1.0f : -1.0f;
    case 5:
      return randomValue;
    default:
      return 0.0f;
  }
}

}  // namespace tavi::tm
