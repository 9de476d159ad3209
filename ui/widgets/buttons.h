#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "ui/rect.h"
#include "ui/widgets/item_box.h"

namespace tavi::ui {

enum class ButtonKind : std::uint32_t { Plain = 0, Accent = 1, Danger = 2 };

// Look and placement of a button. A zero-initialised style fits the natural
// size into the area.
struct ButtonStyle {
  ButtonKind kind = ButtonKind::Plain;
  SizeSpec width{};
  Align align = Align::Start;  // horizontal; buttons are always centred vertically
  bool compact = false;        // 18 px high and small text instead of 24 px
  bool disabled = false;       // drawn faded, takes no input, shows no tooltip
  const char* tooltip = nullptr;
};

// Pointer state a button face is painted for.
struct ButtonState {
  bool clicked = false;
  bool hovered = false;
  bool held = false;
};

// Draws an icon into a rectangle in a colour packed in the draw list's order.
using GlyphPainter = std::function<void(ImDrawList*, const Rect&, unsigned)>;

// Natural size of a labelled button, scaled.
ImVec2 buttonSize(std::string_view label, const ButtonStyle& style);
// Where a button goes inside an area; square makes it height by height.
ItemBox placeButton(const Rect& area, const ButtonStyle& style, std::string_view label, bool square);
// A labelled button; true when clicked this frame.
bool button(const char* id, const Rect& area, std::string_view label, const ButtonStyle& style);
// A button that flips *value on a click and shows it selected while true.
bool toggleButton(const char* id, const Rect& area, std::string_view label, bool* value, const ButtonStyle& style);
// A square button showing a glyph; true when clicked this frame.
bool iconButton(const char* id, const Rect& area, const GlyphPainter& glyph, const char* tooltip, bool selected,
                const ButtonStyle& style);
// Draws a button face with its label or glyph.
void paintButton(const Rect& r, std::string_view label, bool selected, const ButtonState& state,
                 const ButtonStyle& style, const GlyphPainter* glyph = nullptr);

}  // namespace tavi::ui
