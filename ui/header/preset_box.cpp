#include "ui/header/preset_box.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/header/chrome_glyphs.h"
#include "ui/widgets/box_item.h"
#include "ui/widgets/buttons.h"

namespace tavi::ui {

namespace {

constexpr float kPresetRowHeight = 24.0f;
constexpr float kNameRoom = 160.0f;  // the name's text room: some 25 characters, every built-in kit's name
// The least text room: six characters and the ellipsis after them, measured
// on a word wider than most, with a pixel to spare.
constexpr std::string_view kLeastName = "Modern\xE2\x80\xA6";
constexpr float kLeastNameSpare = 1.0f;
constexpr float kSlot = 28.0f;  // a button with its gap, and the name's own padding
constexpr float kPresetButton = 24.0f;
constexpr float kButtonGap = 4.0f;
constexpr float kTextInset = 8.0f;
constexpr float kDotRoom = 12.0f;
constexpr float kDotRadius = 3.0f;
constexpr float kDotOffset = 6.0f;

constexpr std::uint32_t kPresetHoverFill = 0xFF2F4121;
constexpr std::uint32_t kPresetHeldFill = 0xFF3E5827;
constexpr std::uint32_t kPresetLight = 0xFFF0EED8;
constexpr std::uint32_t kPresetDim = 0xFF8A8870;
constexpr std::uint32_t kDirtyDot = 0xFF8DC63F;
constexpr std::string_view kUntitledPreset = "Untitled";

std::string_view shownName(const PresetBox& box) { return box.name.empty() ? kUntitledPreset : box.name; }

// Takes up to `width` from the right end of the row.
Rect takeRight(Rect& row, float width) {
  float w = std::clamp(width, 0.0f, row.w);
  row.w -= w;
  return Rect{row.x + row.w, row.y, w, row.h};
}

bool glyphButton(const char* id, const Rect& r, void (*glyph)(ImDrawList*, const Rect&, unsigned),
                 const char* tooltip) {
  return iconButton(id, r, GlyphPainter(glyph), tooltip, false, ButtonStyle{});
}

// The box less the name's text room: the name's padding and the buttons.
float chromeWidth(const PresetBox& box) {
  float s = currentScale();
  int buttons = (box.showPreviousNext ? 2 : 0) + (box.showSave ? 1 : 0);
  return kSlot * s + kSlot * s * static_cast<float>(buttons);
}

}  // namespace

float presetBoxWidth(const PresetBox& box) { return kNameRoom * currentScale() + chromeWidth(box); }

float presetBoxLeastWidth(const PresetBox& box) {
  const float s = currentScale();
  return std::min(measureText(kLeastName, TextRole::Body).x + kLeastNameSpare * s, kNameRoom * s) + chromeWidth(box);
}

PresetBoxResult drawPresetBox(const char* id, const Rect& area, const PresetBox& box) {
  float s = currentScale();
  PresetBoxResult result;
  ImGui::PushID(id);
  float h = std::max(std::min(kPresetRowHeight * s, area.h), 0.0f);
  Rect row{area.x, area.y + (area.h - h) * 0.5f, std::max(area.w, 0.0f), h};

  if (box.showSave) {
    result.saveClicked =
        glyphButton("save", takeRight(row, kPresetButton * s), paintSave, box.dirty ? "Save changes" : "Save");
    takeRight(row, kButtonGap * s);
  }
  if (box.showPreviousNext) {
    result.nextClicked = glyphButton("next", takeRight(row, kPresetButton * s), paintChevronRight, "Next");
    takeRight(row, kButtonGap * s);
    result.previousClicked = glyphButton("previous", takeRight(row, kPresetButton * s), paintChevronLeft, "Previous");
    takeRight(row, kButtonGap * s);
  }

  Rect text{row.x + kTextInset * s, row.y, std::max(row.w - (2.0f * kTextInset + kDotRoom) * s, 0.0f), row.h};
  std::string_view name = shownName(box);
  // A cut name is read whole in the tooltip, above what a click on it does.
  std::string tooltip;
  if (!box.name.empty() && fitText(name, TextRole::Body, text.w).cut) {
    tooltip = name;
    if (box.nameTooltip != nullptr) (tooltip += '\n') += box.nameTooltip;
  }
  Interaction in =
      interactBox("name", row, ImGuiMouseCursor_Hand, tooltip.empty() ? box.nameTooltip : tooltip.c_str());
  result.nameClicked = in.clicked && in.hovered;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (in.hovered || in.held) fillRect(dl, row, in.held ? kPresetHeldFill : kPresetHoverFill, 6.0f);

  drawText(dl, text, name, TextRole::Body, box.name.empty() ? kPresetDim : kPresetLight, Align::Start);
  if (box.dirty) {
    float drawn = std::min(measureText(name, TextRole::Body).x, text.w);
    fillCircle(dl, ImVec2(text.x + drawn + kDotOffset * s, text.y + text.h * 0.5f), kDotRadius * s, kDirtyDot);
  }
  ImGui::PopID();
  return result;
}

}  // namespace tavi::ui
