#pragma once

#include <cstdint>

namespace tavi::tm {

struct PreviewHandOver;

// How long a preview cut short by a newer one takes to fade out: long enough not to click, short enough that the new
// one is heard at once over it.
inline constexpr double previewFadeSeconds = 0.003;
// Room for the fade's frames: 3 ms at rates up to 384 kHz.
inline constexpr std::int32_t previewFadeCapacity = 1152;

// The callback's own copy of what is left to play of previews that newer ones cut short, as they are mixed: their fade
// and the preview level already applied, and lowered where the preview starting over them would otherwise carry the
// sum past full scale. It is taken from the old slot before that slot goes back to the editor, so the fade reads nothing
// the editor may render into next.
struct PreviewFade {
  float frames[previewFadeCapacity] = {};
  std::int32_t length = 0;  // frames held
  std::int32_t played = 0;  // of those, the ones already mixed
};

/// The fade's length at `rate`: 3 ms rounded to whole frames, at least one and at most the room there is.
std::int32_t previewFadeFrames(double rate) noexcept;

/// Adds the preview voice to `n` frames at the device's `rate`: linear interpolation through the mono buffer the
/// editor handed over at the preview level, once per request and parked at its end afterwards. A request that finds a
/// preview still sounding starts at once while the one it replaces fades out; into silent buffers the two together
/// never pass full scale.
void mixPreview(PreviewHandOver& preview, PreviewFade& fade, double rate, float* left, float* right, int n) noexcept;

}  // namespace tavi::tm
