#pragma once

#include <cstdint>

namespace tavi::tm {

// How the end of an attack is looked for. The defaults are what the
// samples page uses.
struct HitSplitSettings {
  float minHitMs = 3.0f;       // earliest cut after the peak
  float maxHitMs = 120.0f;     // latest cut after the peak; at least 250 after a second attack
  float fadeMs = 2.9f;         // wanted crossfade: long enough not to click
  float flattenRatio = 0.35f;  // decay is flat once its slope is this share of the steepest
};

// Where a recorded hit is cut into its attack ("hit") and its tail
// ("body"). The two halves overlap by `fade` frames around `split`.
struct HitSplit {
  std::int32_t split = 0;  // the cut, in frames from the start
  std::int32_t fade = 0;   // crossfade length in frames, even

  /// Frames of the hit half: it runs on half a fade past the cut.
  std::int32_t hitLength() const noexcept { return split + fade / 2; }
  /// Frame of the source at which the body half begins.
  std::int32_t bodyStart() const noexcept { return split - fade / 2; }
  /// Frames of the body half of a source of `frames` frames.
  std::int32_t bodyLength(std::int32_t frames) const noexcept {
    const std::int32_t n = frames - split + fade / 2;
    return n > 0 ? n : 0;
  }
};

/// Finds the end of the attack of a mono signal and the crossfade for the cut.
HitSplit analyseHitSplit(const float* signal, std::int32_t frames, double sampleRate,
                         const HitSplitSettings& settings);

/// Cuts the signal into zeroed buffers of hitLength() and bodyLength() frames
/// with complementary raised-cosine fades. Does nothing when a pointer is null,
/// the signal is empty or the cut does not fit inside it.
void splitWithCrossfade(const float* signal, std::int32_t frames, const HitSplit& cut,
                        float* hit, float* body) noexcept;

}  // namespace tavi::tm
