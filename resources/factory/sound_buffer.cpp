/*
 * Conditions rendered sounds in place and cuts them into two overlapping layers. Finishing
 * filters, scales, trims and fades in that order, since each step depends on the levels the one
 * before it left. A mono sound keeps its right channel empty throughout, and stereo channels share
 * one gain and one length, so balance and alignment hold.
 */
#include "resources/factory/sound_buffer.h"

#include <algorithm>
#include <cmath>

namespace tavi::factory {
namespace {

// Cut-off of the DC blocker: below anything a drum puts out.
constexpr double kDcBlockHz = 12.0;
// The tail ends where it is this far below the peak (-60 dB).
constexpr float kTailFloor = 0.001f;
// Fade applied after the tail cut, so the file never ends on a step.
constexpr double kEndFadeSeconds = 0.008;

// One-pole high-pass: each output is the input's change plus most of the previous output, so a
// constant offset dies away. At 44100 Hz r is about 0.9983. The input must be saved in xPrev
// before v is overwritten.
void blockDc(std::vector<float>& x, double rate) {
  const double r = 1.0 - 2.0 * 3.14159265358979 * kDcBlockHz / rate;
  double xPrev = 0.0, y = 0.0;
  for (float& v : x) {
    y = v - xPrev + r * y;
    xPrev = v;
    v = static_cast<float>(y);
  }
}

// Returns one past the last loud frame, so the result serves directly as a length; 0 means nothing
// exceeds the floor.
std::size_t lastAbove(const std::vector<float>& x, float floor) {
  for (std::size_t i = x.size(); i-- > 0;)
    if (std::fabs(x[i]) > floor) return i + 1;
  return 0;
}

// Works backwards from the last sample, which becomes exactly 0; with n = 4 the gains from the end
// are 0, 0.25, 0.5 and 0.75.
void fadeOutTail(std::vector<float>& x, std::size_t fadeFrames) {
  const std::size_t n = std::min(fadeFrames, x.size());
  for (std::size_t i = 0; i < n; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(n);
    x[x.size() - 1 - i] *= g;
  }
}

std::vector<float> cut(const std::vector<float>& x, std::size_t from, std::size_t to) {
  if (x.empty()) return {};
  return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(from),
                            x.begin() + static_cast<std::ptrdiff_t>(to));
}

}  // namespace

SoundBuffer SoundBuffer::silence(double seconds, bool stereo) {
  SoundBuffer s;
  const auto n = static_cast<std::size_t>(seconds * s.rate);
  s.left.assign(n, 0.0f);
  if (stereo) s.right.assign(n, 0.0f);
  return s;
}

float peakOf(const SoundBuffer& sound) {
  float p = 0.0f;
  for (float v : sound.left) p = std::max(p, std::fabs(v));
  for (float v : sound.right) p = std::max(p, std::fabs(v));
  return p;
}

void finishSound(SoundBuffer& sound, float targetPeak) {
  blockDc(sound.left, sound.rate);
  if (sound.stereo()) blockDc(sound.right, sound.rate);
  const float peak = peakOf(sound);
  // A silent sound keeps its full length, and the gain below never divides by zero.
  if (peak <= 0.0f) return;
  const float gain = targetPeak / peak;
  for (float& v : sound.left) v *= gain;
  for (float& v : sound.right) v *= gain;

  const float floor = targetPeak * kTailFloor;
  std::size_t end = lastAbove(sound.left, floor);
  if (sound.stereo()) end = std::max(end, lastAbove(sound.right, floor));
  const auto fade = static_cast<std::size_t>(kEndFadeSeconds * sound.rate);
  // Keeps 8 ms (352 frames at 44100 Hz) past the last loud frame, so the fade falls on the quiet
  // tail; if the buffer ends sooner, the fade reaches into louder material.
  end = std::min(sound.frames(), end + fade);
  sound.left.resize(end);
  fadeOutTail(sound.left, fade);
  if (sound.stereo()) {
    sound.right.resize(end);
    fadeOutTail(sound.right, fade);
  }
}

SplitLayers splitSound(const SoundBuffer& sound, double splitSeconds, double fadeSeconds) {
  const std::size_t n = sound.frames();
  // Rounded down to an even count so that two halves make up the whole overlap: 221 becomes 220.
  // With an odd count the crossfade loop would run one frame past the end of the hit.
  const std::size_t fade = static_cast<std::size_t>(fadeSeconds * sound.rate) & ~std::size_t{1};
  SplitLayers out;
  out.hit.rate = out.body.rate = sound.rate;
  if (n < fade + 2) {  // nothing to split: all of it is attack
    out.hit = sound;
    return out;
  }
  // These limits leave each layer at least one frame beyond the crossfade. The length check above
  // guarantees earliest <= latest, which std::clamp requires.
  const std::size_t earliest = fade / 2 + 1;
  const std::size_t latest = n - fade / 2 - 1;
  const std::size_t split = std::clamp(static_cast<std::size_t>(splitSeconds * sound.rate), earliest, latest);
  const std::size_t hitEnd = split + fade / 2;
  const std::size_t bodyStart = split - fade / 2;

  out.hit.left = cut(sound.left, 0, hitEnd);
  out.hit.right = cut(sound.right, 0, hitEnd);
  out.body.left = cut(sound.left, bodyStart, n);
  out.body.right = cut(sound.right, bodyStart, n);

  // Equal-gain crossfade over the overlap: hit + body sum back to the source.
  auto shape = [&](std::vector<float>& hit, std::vector<float>& body) {
    if (hit.empty()) return;
    for (std::size_t i = 0; i < fade; ++i) {
      const float g = (static_cast<float>(i) + 0.5f) / static_cast<float>(fade);
      hit[bodyStart + i] *= 1.0f - g;
      body[i] *= g;
    }
  };
  shape(out.hit.left, out.body.left);
  shape(out.hit.right, out.body.right);
  return out;
}

}  // namespace tavi::factory
