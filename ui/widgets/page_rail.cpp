/*
 * Lays out a row of page pills inside a rounded strip and reports when the user picks another
 * page. Widths come from pageWidth both when the rail is measured and when it is drawn, so the two
 * agree. Each pill runs its interaction and paints its background first, then any flash tint, then
 * its icon or label on top. The strip, pill and colour helpers can also be used on their own.
 */
#include "ui/widgets/page_rail.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/painters.h"
#include "ui/draw/text.h"
#include "ui/widgets/box_item.h"
#include "ui/widgets/interaction.h"

namespace tavi::ui {

namespace {

constexpr float kStripHeight = 32.0f;
constexpr float kPillGap = 3.0f;
constexpr float kIconPillWidth = 44.0f;
constexpr float kPillLabelPadding = 28.0f;  // both sides of a label together
constexpr float kIconSide = 18.0f;
constexpr float kFlashSeconds = 1.5f;
constexpr float kFlashAlpha = 0.25f;  // a fresh flash tints the pill at a quarter strength

constexpr std::uint32_t kPillSelectedFill = 0xFF3E5827;
constexpr std::uint32_t kPillHoverFill = 0x992F4121;
constexpr std::uint32_t kRailAccent = 0xFF8DC63F;
constexpr std::uint32_t kRailLight = 0xFFF0EED8;
constexpr std::uint32_t kRailDim = 0xFF8A8870;

// icons may be shorter than labels: a page past its end, or with an empty painter, shows its
// label.
bool hasIcon(std::span<const GlyphPainter> icons, std::size_t i) { return i < icons.size() && icons[i]; }

float pageWidth(std::string_view label, bool icon) {
  float s = currentScale();
  return icon ? kIconPillWidth * s : measureText(label, TextRole::Body).x + kPillLabelPadding * s;
}

}  // namespace

float gapUnit() { return kPillGap * currentScale(); }

Rect centredStrip(const Rect& area, float maxWidth) {
  // An area lower than the strip shrinks it. At 100 % scale, a 40 px high area gives a 32 px strip
  // placed 4 px down.
  float h = std::max(std::min(kStripHeight * currentScale(), area.h), 0.0f);
  return Rect{area.x, area.y + (area.h - h) * 0.5f, std::max(std::min(area.w, maxWidth), 0.0f), h};
}

PillResult pillButton(const char* id, const Rect& r, bool selected, const char* tooltip) {
  Interaction in = interactBox(id, r, ImGuiMouseCursor_Hand, tooltip);
  // A press can slide off the pill without passing the drag threshold, so a click also needs the
  // pointer still over it.
  PillResult result{in.clicked && in.hovered, in.hovered, in.held};
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Rounding is half the height, already in pixels.
  if (selected)
    dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), toDrawColour(kPillSelectedFill), r.h * 0.5f);
  else if (in.hovered || in.held)
    dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), toDrawColour(kPillHoverFill), r.h * 0.5f);
  return result;
}

std::uint32_t labelColour(const PillResult& state, bool selected) {
  if (selected) return kRailAccent;
  return state.hovered ? kRailLight : kRailDim;
}

ChromeSize pageRailSize(std::span<const std::string_view> labels, std::span<const GlyphPainter> icons) {
  // One gap at each end and none between pills, matching how drawPageRail advances x. Two icon
  // pages at 100 % scale need 6 + 2 * 44 = 94 px.
  float w = 2.0f * gapUnit();
  for (std::size_t i = 0; i < labels.size(); ++i) w += pageWidth(labels[i], hasIcon(icons, i));
  return ChromeSize{w, kStripHeight * currentScale()};
}

ImGuiID pageFlashKey(std::uint32_t index) {
  // Built from the index and a fixed seed, not from the ID stack, so code outside the rail can
  // compute the same key. Rails in one context therefore share their flashes by index.
  return ImHashData(&index, sizeof(index), ImHashStr("tavi.pageRail", 0, 0));
}

bool drawPageRail(const char* id, const Rect& area, std::span<const std::string_view> labels, std::uint32_t& selected,
                  std::span<const GlyphPainter> icons) {
  if (labels.empty()) return false;
  float s = currentScale();
  Rect strip = centredStrip(area, pageRailSize(labels, icons).width);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  drawPill(dl, strip);
  ImGui::PushID(id);
  bool changed = false;
  float gap = gapUnit();
  float x = strip.x + gap;
  for (std::uint32_t i = 0; i < labels.size(); ++i) {
    bool icon = hasIcon(icons, i);
    float width = pageWidth(labels[i], icon);
    Rect pill{x, strip.y + gap, std::max(width, 0.0f), std::max(strip.h - 2.0f * gap, 0.0f)};
    // Labels may not outlive this frame's span, so the tooltip needs its own
    // terminated copy; only icon pages carry one.
    std::string tip = icon ? std::string(labels[i]) : std::string();
    // Taken before the click is handled, so a newly picked pill gets its selected look on the next
    // frame.
    bool isSelected = i == selected;
    ImGui::PushID(static_cast<int>(i));
    PillResult state = pillButton("page", pill, isSelected, icon ? tip.c_str() : nullptr);
    ImGui::PopID();
    if (state.clicked && !isSelected) {
      selected = i;
      changed = true;
    }

    float v = flashAmount(pageFlashKey(i), kFlashSeconds);
    if (v > 0.0f) {
      // Rounds to the nearest alpha byte. A fresh flash (v = 1) gives 64; halfway through, v is
      // 0.25 and the alpha 16.
      auto alpha = static_cast<std::uint32_t>(std::clamp(kFlashAlpha * v, 0.0f, 1.0f) * 255.0f + 0.5f);
      dl->AddRectFilled(ImVec2(pill.x, pill.y), ImVec2(pill.x + pill.w, pill.y + pill.h),
                        toDrawColour((alpha << 24) | (kRailAccent & 0x00FFFFFFu)), pill.h * 0.5f);
    }
    // The text or icon follows the flash at its full strength, unlike the fill, and settles back
    // to its usual colour as v reaches 0.
    std::uint32_t colour = lerpColour(labelColour(state, isSelected), kRailAccent, v);
    if (icon) {
      float side = kIconSide * s;
      Rect square{pill.x + (pill.w - side) * 0.5f, pill.y + (pill.h - side) * 0.5f, side, side};
      icons[i](dl, square, toDrawColour(colour));
    } else {
      drawText(dl, pill, labels[i], TextRole::Body, colour, Align::Centre);
    }
    x += width;
  }
  ImGui::PopID();
  return changed;
}

}  // namespace tavi::ui
