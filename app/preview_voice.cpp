#include "app/preview_voice.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/voice/fade_ramp.h"
#include "engine/host/preview_hand_over.h"

namespace tavi::tm {

namespace {

// The buffer's value at `pos` by linear interpolation; false where the preview has ended or never began. Compared
// before truncating: a position before the start (a negative step) or past any index must never reach the buffer.
bool sampleAt(const PreviewSlot& slot, double pos, float& x) noexcept {
  // The last frame that can still be interpolated towards a next one.
  const double end = static_cast<double>(slot.length) - 1.0;
  if (slot.buffer == nullptr || !(pos >= 0.0) || pos >= end) return false;
  const auto k = static_cast<std::size_t>(pos);
  const auto f = static_cast<float>(pos - static_cast<double>(k));
  x = (1.0f - f) * slot.buffer[k] + f * slot.buffer[k + 1];
  return true;
}

// Keeps what is left of an earlier fade, moved to the front, and adds the next `frames` of the preview being cut
// short, from `pos` on, under a linear fall that reaches silence on the last of them. The frames are held as they are
// mixed, at the preview level.
void startFade(PreviewFade& fade, const PreviewSlot& cut, double pos, std::int32_t frames) noexcept {
  const std::int32_t kept = fade.length - fade.played;
  const std::int32_t length = std::max(kept, frames);
  for (std::int32_t i = 0; i < length; ++i) fade.frames[i] = i < kept ? fade.frames[fade.played + i] : 0.0f;
  const auto span = static_cast<float>(frames);
  float x = 0.0f;
  for (std::int32_t i = 0; i < frames && sampleAt(cut, pos, x); ++i) {
    fade.frames[i] += x * previewLevel * (static_cast<float>(frames - 1 - i) / span);
    pos += cut.step;
  }
  fade.length = length;
  fade.played = 0;
}

// Walks a preview from its first frame as the mix reads it: the value each output frame gets, at the preview level,
// and silence from where it ends on.
struct PreviewReader {
  const PreviewSlot& slot;
  double pos = 0.0;
  bool ended = false;

  float next() noexcept {
    float x = 0.0f;
    if (ended || !sampleAt(slot, pos, x)) {
      ended = true;
      return 0.0f;
    }
    pos += slot.step;
    return x * previewLevel;
  }
};

// A fade and the preview that starts over it are heard together, and each may reach full scale alone: where their sum
// would pass it, the fade is lowered as a whole, its shape kept, just enough that no frame does. The new preview is
// never touched, so it is heard from its first frame as it would be alone, and a fade that fits is left as it was.
void keepFadeUnderFullScale(PreviewFade& fade, const PreviewSlot& next) noexcept {
  float gain = 1.0f;
  PreviewReader reader{next};
  for (std::int32_t i = fade.played; i < fade.length; ++i) {
    const float now = reader.next();
    const float f = fade.frames[i];
    if (f == 0.0f) continue;
    // The room the new preview leaves on the fade's side of zero.
    const float room = 1.0f - (f > 0.0f ? now : -now);
    gain = std::min(gain, std::max(room, 0.0f) / std::fabs(f));
  }
  if (!(gain < 1.0f)) return;
  // The sum is checked as the mix forms it: where rounding carries a frame one step past full scale, the fade's frame
  // is set to what lands it exactly on full scale.
  PreviewReader again{next};
  for (std::int32_t i = fade.played; i < fade.length; ++i) {
    const float now = again.next();
    float& f = fade.frames[i];
    f *= gain;
    if (std::fabs(now + f) > 1.0f && std::fabs(now) <= 1.0f) f = std::copysign(1.0f, f) - now;
  }
}

}  // namespace

std::int32_t previewFadeFrames(double rate) noexcept {
  return std::min(fadeFrames(rate, previewFadeSeconds), previewFadeCapacity);
}

void mixPreview(PreviewHandOver& preview, PreviewFade& fade, double rate, float* left, float* right, int n) noexcept {
  if (preview.hasRequest()) {
    // The slot this thread holds is still its own until it takes the request: what is left of the preview it plays is
    // copied out first, so a parked one (or none) leaves nothing to fade.
    float x = 0.0f;
    if (sampleAt(preview.playable(), preview.position, x) || fade.played < fade.length)
      startFade(fade, preview.playable(), preview.position, previewFadeFrames(rate));
    preview.take();
    preview.position = 0.0;
    keepFadeUnderFullScale(fade, preview.playable());
  }
  // Buffer, length and step come from the one slot this thread holds, so they always belong together.
  const PreviewSlot& slot = preview.playable();
  if (slot.buffer != nullptr) {
    double pos = preview.position;
    float x = 0.0f;
    for (int i = 0; i < n; ++i) {
      if (!sampleAt(slot, pos, x)) {
        pos = static_cast<double>(slot.length);
        break;
      }
      left[i] += x * previewLevel;
      right[i] += x * previewLevel;
      pos += slot.step;
    }
    preview.position = pos;
  }
  for (int i = 0; i < n && fade.played < fade.length; ++i) {
    const float x = fade.frames[fade.played++];
    left[i] += x;
    right[i] += x;
  }
}

}  // namespace tavi::tm
