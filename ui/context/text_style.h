#pragma once

#include <array>
#include <cstdint>

struct ImFont;

namespace tavi::ui {

// The five embedded faces, in the order they are loaded into the atlas.
enum class FontRole : std::uint32_t { Regular = 0, Medium = 1, Bold = 2, Mono = 3, MonoBold = 4 };

inline constexpr int kFontRoleCount = 5;

using FontSet = std::array<ImFont*, kFontRoleCount>;

// What a piece of text is for; decides its face, size, spacing and case.
enum class TextRole : std::uint32_t {
  Caption = 0,
  Small = 1,
  Body = 2,
  Title = 3,
  Display = 4,
  Mono = 5,
  MonoAlt = 6,
  MonoBold = 7,
  Readout = 8,
};

// How a role looks, in pixels at 100 % display scale.
struct TextStyle {
  float size = 12.0f;
  FontRole font = FontRole::Regular;
  float letterSpacing = 0.0f;
  bool upperCase = false;
};

// The look of a role; roles outside the table read as Body.
TextStyle textStyle(TextRole role);

// The font of a face; faces outside the set fall back to Regular.
ImFont* fontFor(const FontSet& fonts, FontRole role);

}  // namespace tavi::ui
