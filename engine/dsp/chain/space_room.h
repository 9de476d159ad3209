#pragma once

#include <cstdint>

namespace tavi::tm {

// The "space": a small room of four damped feedback delay lines mixed through
// an orthogonal 4 x 4 matrix, with left and right taken from pairs of lines.
// Fixed memory, no allocation; reconfigures only when its inputs change.
struct SpaceRoom {
  static constexpr int lineCount = 4;
  static constexpr int lineCapacity = 4224;  // holds the longest line up to 192 kHz
  static constexpr int minDelay = 8;
  static constexpr int maxDelay = lineCapacity - 1;

  struct Line {
    float buffer[lineCapacity] = {};
    std::int32_t writeIndex = 0;
    std::int32_t delay = minDelay;
    float gain = 0.0f;     // feedback gain per pass
    float pole = 0.0f;     // one-pole damping: 0 none, towards 1 darker
    float lowpass = 0.0f;  // damping filter state
  };

  double sampleRate = 44100.0;
  Line lines[lineCount];
  float cached[4] = {-1.0f, 0.0f, 0.0f, 0.0f};  // size, decay, damped decay, damping Hz

  // The decay times setFromParams last worked out, and from what.
  struct FromParams {
    float size = -1.0f;
    float damp = -1.0f;
    double rate = 0.0;
    float decay = 0.0f;
    float dampedDecay = 0.0f;
  };
  FromParams fromParams;
  std::uint8_t silent = 0;  // 1 while the lines hold nothing but zeros (cleared, nothing run since)

  // Sets the rate, forces a fresh configuration of a one-second bright room and
  // clears the lines.
  void prepare(double rate) noexcept;
  // Forgets the cached configuration so the next configure recomputes.
  void invalidate() noexcept { cached[0] = -1.0f; }
  // Line lengths from `size` (0.25..1 of the base lengths), a 60 dB decay time
  // and a shorter decay time at `dampHz`; does nothing when nothing changed.
  void configure(float size, float decaySeconds, float dampedDecaySeconds, float dampHz) noexcept;
  // Configures from the user's size and damping (0..1); returns the wet gain.
  float setFromParams(float size, float damp) noexcept;
  // Runs `frames` input samples through the lines into the two outputs.
  void process(const float* in, float* outLeft, float* outRight, int frames) noexcept;
  // Silences the lines; the tuning stays.
  void clear() noexcept;
};

// Mean line delay in seconds for a room size; 0 at a rate of 0.
double spaceDecaySeconds(float size, double sampleRate) noexcept;

}  // namespace tavi::tm
