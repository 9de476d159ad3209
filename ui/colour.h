#pragma once

#include <cstdint>

namespace tavi::ui {

// Toolkit colours are packed 0xAARRGGBB; Dear ImGui's draw list wants
// 0xAABBGGRR. This swaps red and blue, right before a colour reaches ImGui.
constexpr std::uint32_t toDrawColour(std::uint32_t argb) {
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// Packs byte channels into 0xAARRGGBB.
constexpr std::uint32_t packColour(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Colour from hue in turns (wrapping), saturation, value and alpha in [0, 1].
std::uint32_t hsvColour(float hue, float saturation, float value, float alpha);

// Per-channel mix of a and b, alpha included; t is clamped to [0, 1].
std::uint32_t lerpColour(std::uint32_t a, std::uint32_t b, float t);

}  // namespace tavi::ui
