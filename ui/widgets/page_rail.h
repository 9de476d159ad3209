#pragma once

#include <imgui.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "ui/rect.h"
#include "ui/widgets/buttons.h"

namespace tavi::ui {

// What the pointer did to a pill this frame. clicked: released over the pill
// at the end of a press that did not drag.
struct PillResult {
  bool clicked = false;
  bool hovered = false;
  bool held = false;
};

// Width and height in pixels.
struct ChromeSize {
  float width = 0.0f;
  float height = 0.0f;
};

// The inset between a pill frame and the pills inside it: 3 px times scale.
float gapUnit();
// A strip at most 32 px (times scale) high, centred vertically in the area,
// starting at its left edge and at most maxWidth wide.
Rect centredStrip(const Rect& area, float maxWidth);
// A rounded, borderless button; the caller draws its label or glyph on top.
PillResult pillButton(const char* id, const Rect& r, bool selected, const char* tooltip);
// Label or glyph colour of a pill, 0xAARRGGBB.
std::uint32_t labelColour(const PillResult& state, bool selected);
// Size of the rail for these pages.
ChromeSize pageRailSize(std::span<const std::string_view> labels, std::span<const GlyphPainter> icons);
// The row of page pills, one per label, the selected one highlighted. Pages
// with a non-empty icon show it instead of their label. Returns true and
// updates `selected` when the user picked another page.
bool drawPageRail(const char* id, const Rect& area, std::span<const std::string_view> labels, std::uint32_t& selected,
                  std::span<const GlyphPainter> icons);
// The key under which a page's highlight is flashed (see flashAmount).
ImGuiID pageFlashKey(std::uint32_t index);

}  // namespace tavi::ui
