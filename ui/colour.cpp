/*
 * Computes packed colours in float, one channel at a time, and rounds each to a byte.
 */
#include "ui/colour.h"

#include <algorithm>
#include <cmath>

namespace tavi::ui {

namespace {

std::uint32_t channelByte(float value) {
  // Clamping first keeps an out-of-range value from spilling into the neighbouring channel when
  // packed.
  return static_cast<std::uint32_t>(std::lroundf(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::uint32_t hsvColour(float hue, float saturation, float value, float alpha) {
  // Negative hues wrap too: -0.25 becomes 0.75.
  float turn = hue - std::floor(hue);
  float h6 = 6.0f * turn;
  float s = std::clamp(saturation, 0.0f, 1.0f);
  float v = std::clamp(value, 0.0f, 1.0f);
  float c = v * s;
  // At hue 0.25, h6 is 1.5 and x is half of c, so case 1 gives twice as much green as red before m
  // is added.
  float x = c * (1.0f - std::fabs(std::fmod(h6, 2.0f) - 1.0f));
  float m = v - c;
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(h6)) {
    case 0:
      r = c;
      g = x;
      break;
    case 1:
      r = x;
      g = c;
      break;
    case 2:
      g = c;
      b = x;
      break;
    case 3:
      g = x;
      b = c;
      break;
    case 4:
      r = x;
      b = c;
      break;
    // Also catches h6 equal to 6, when a tiny negative hue rounds turn up to 1.
    default:
      r = c;
      b = x;
      break;
  }
  return packColour(channelByte(r + m), channelByte(g + m), channelByte(b + m), channelByte(alpha));
}

std::uint32_t lerpColour(std::uint32_t a, std::uint32_t b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    float from = static_cast<float>((a >> shift) & 0xFFu);
    float to = static_cast<float>((b >> shift) & 0xFFu);
    // The cast truncates, so 0.5 is added to round: halfway from 0 to 255 gives 128.
    out |= static_cast<std::uint32_t>((to - from) * t + from + 0.5f) << shift;
  }
  return out;
}

}  // namespace tavi::ui
