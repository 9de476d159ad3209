#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "ui/context/text_style.h"
#include "ui/rect.h"

namespace tavi::ui {

// How much of a text fits: the bytes of the prefix that remain and whether an
// ellipsis must follow them.
struct TextFit {
  std::size_t length = 0;
  bool cut = false;
};

// Makes ImGui's own items (menus, inputs, tooltips) use a role's face and size
// for a scope.
class RoleFont {
 public:
  explicit RoleFont(TextRole role);
  ~RoleFont();
  RoleFont(const RoleFont&) = delete;
  RoleFont& operator=(const RoleFont&) = delete;
};

// Draws text with its top-left corner at pos, `spacing` pixels between
// characters; the colour is in the draw list's packing.
void drawSpacedText(ImDrawList* drawList, ImFont* font, float size, ImVec2 pos, std::string_view text, float spacing,
                    ImU32 colour);

// Width of text drawn by drawSpacedText.
float spacedTextWidth(ImFont* font, float size, std::string_view text, float spacing);

// Width and height of text shown in a role at the current scale.
ImVec2 measureText(std::string_view text, TextRole role);

// How much of the text fits in maxWidth pixels in a role, leaving room for an
// ellipsis when it has to be cut. Never splits a UTF-8 character.
TextFit fitText(std::string_view text, TextRole role, float maxWidth);

// Draws text in a role inside r: aligned horizontally, centred vertically,
// shortened with an ellipsis when too wide. Colour is 0xAARRGGBB.
void drawText(ImDrawList* drawList, const Rect& r, std::string_view text, TextRole role, std::uint32_t colour,
              Align align);

// Draws text in a role with its top-left corner at pos. Colour is 0xAARRGGBB.
void drawTextAt(ImDrawList* drawList, ImVec2 pos, std::string_view text, TextRole role, std::uint32_t colour);

// What a test watching the text sees: the box each line of text drawText or
// drawTextAt lays down covers, and the text as shown (cut, upper-cased).
using TextProbe = std::function<void(const Rect& box, std::string_view shown)>;
// Installs the probe, or removes it when empty. For tests: a program never sets one.
void setTextProbe(TextProbe probe);

}  // namespace tavi::ui
