#pragma once

#include <algorithm>
#include <cstdint>

// The bench's palette, 0xAARRGGBB, and the alpha rule its panels share.
namespace tavi::bench {

inline constexpr std::uint32_t kAccent = 0xFF8DC63F;
inline constexpr std::uint32_t kLightGreen = 0xFFA4D165;  // hovered or locked handles, the selected hit
inline constexpr std::uint32_t kDarkFill = 0xFF1A2214;
inline constexpr std::uint32_t kDarkTrack = 0xFF202C19;
inline constexpr std::uint32_t kOutline = 0xFF2A3520;
inline constexpr std::uint32_t kPanelBody = 0xB30D1108;
inline constexpr std::uint32_t kLabelGrey = 0xFF8A8870;
inline constexpr std::uint32_t kBrightText = 0xFFF0EED8;
inline constexpr std::uint32_t kAmber = 0xFFD0A828;
inline constexpr std::uint32_t kMuteRed = 0xFFC84830;

/// The colour's RGB under an alpha byte; the byte is rounded and clamped to 0..255.
constexpr std::uint32_t withAlphaByte(std::uint32_t colour, float byte) {
  const auto a = static_cast<std::uint32_t>(std::clamp(byte, 0.0f, 255.0f) + 0.5f);
  return (a << 24) | (colour & 0x00FFFFFFu);
}

/// The colour's RGB at alpha a (0..1, clamped).
constexpr std::uint32_t withAlpha(std::uint32_t colour, float a) {
  return withAlphaByte(colour, std::clamp(a, 0.0f, 1.0f) * 255.0f);
}

}  // namespace tavi::bench
