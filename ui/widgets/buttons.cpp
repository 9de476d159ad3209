/*
 * Places, runs and paints buttons in immediate mode. The three button functions work alike: they
 * place a box inside the area, run the pointer behaviour over it, then paint the face for the
 * state that came back, so a press shows in the frame it is read. Sizes are scaled anew on every
 * call, and no state is kept here between frames. paintButton reads no input, so it can also draw
 * a face for a box and state found elsewhere.
 */
#include "ui/widgets/buttons.h"

#include <algorithm>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/widgets/interaction.h"

namespace tavi::ui {

namespace {

// Sizes are in pixels at scale 1 and are multiplied by currentScale where they are used.
constexpr float kHeight = 24.0f;
constexpr float kCompactHeight = 18.0f;
constexpr float kLabelPadding = 28.0f;  // both sides of the label together
constexpr float kMinWidth = 64.0f;
constexpr float kCompactMinWidth = 44.0f;

// Colours here hold their alpha in the top byte and go through toDrawColour before they reach the
// draw list.
constexpr std::uint32_t kPlainFill = 0xFF25331A;
constexpr std::uint32_t kLightText = 0xFFF0EED8;
constexpr std::uint32_t kAccentFill = 0xFF3E5827;
constexpr std::uint32_t kAccentText = 0xFF8DC63F;
constexpr std::uint32_t kSelectedFill = 0xFF8DC63F;
constexpr std::uint32_t kSelectedText = 0xFF0E1208;
constexpr std::uint32_t kHeldSelected = 0xFF5A8A1A;
constexpr std::uint32_t kButtonBorder = 0xFF2A3520;

float buttonHeight(const ButtonStyle& style) { return (style.compact ? kCompactHeight : kHeight) * currentScale(); }

TextRole labelRole(const ButtonStyle& style) { return style.compact ? TextRole::Small : TextRole::Body; }

// Runs the shared press-and-release behaviour over a placed box.
ButtonState behave(const char* id, const Rect& box, const char* tooltip, const ButtonStyle& style) {
  // A disabled button takes no input and says nothing, its tooltip included.
  if (style.disabled) return {};
  InteractSpec spec;
  spec.kind = InteractKind::Box;
  spec.rect = box;
  spec.slop = 8.0f;
  spec.axis = DragAxis::Free;
  spec.cursor = ImGuiMouseCursor_Hand;
  spec.tooltip = tooltip;
  Interaction in = interact(id, spec);
  // A release dragged off the button does not count.
  return ButtonState{in.clicked && in.hovered, in.hovered, in.held};
}

}  // namespace

ImVec2 buttonSize(std::string_view label, const ButtonStyle& style) {
  float s = currentScale();
  float w = measureText(label, labelRole(style)).x;
  float minW = (style.compact ? kCompactMinWidth : kMinWidth) * s;
  // At scale 1 a 30 px label gives 30 + 28 = 58 and is raised to the minimum of 64; a 50 px label
  // gives 78.
  return ImVec2(std::max(w + kLabelPadding * s, minW), buttonHeight(style));
}

ItemBox placeButton(const Rect& area, const ButtonStyle& style, std::string_view label, bool square) {
  ImVec2 size = buttonSize(label, style);
  // The height replaces the measured width, so the label has no effect on a square box.
  if (square) size.x = size.y;
  return ItemBox(area, style.width, size.x, size.y, style.align, Align::Centre);
}

bool button(const char* id, const Rect& area, std::string_view label, const ButtonStyle& style) {
  ItemBox box = placeButton(area, style, label, false);
  ButtonState state = behave(id, box.rect, style.tooltip, style);
  paintButton(box.rect, label, false, state, style);
  return state.clicked;
}

bool toggleButton(const char* id, const Rect& area, std::string_view label, bool* value, const ButtonStyle& style) {
  ItemBox box = placeButton(area, style, label, false);
  ButtonState state = behave(id, box.rect, style.tooltip, style);
  // Flipped before painting, so the face shows the new value in the frame of the click. With a
  // null value clicks are still reported and the face stays unselected.
  if (state.clicked && value != nullptr) *value = !*value;
  paintButton(box.rect, label, value != nullptr && *value, state, style);
  return state.clicked;
}

bool iconButton(const char* id, const Rect& area, const GlyphPainter& glyph, const char* tooltip, bool selected,
                const ButtonStyle& style) {
  float h = buttonHeight(style);
  ItemBox box(area, style.width, h, h, style.align, Align::Centre);
  // The tooltip comes from the parameter; style.tooltip is not read for icon buttons.
  ButtonState state = behave(id, box.rect, tooltip, style);
  paintButton(box.rect, {}, selected, state, style, &glyph);
  return state.clicked;
}

void paintButton(const Rect& r, std::string_view label, bool selected, const ButtonState& state,
                 const ButtonStyle& style, const GlyphPainter* glyph) {
  float s = currentScale();
  std::uint32_t fill = kPlainFill, text = kLightText;
  switch (style.kind) {
    case ButtonKind::Accent:
      fill = kAccentFill;
      text = kAccentText;
      break;
    case ButtonKind::Danger:
      fill = lerpColour(0xFFC84830, kPlainFill, 0.55f);
      break;
    default:
      break;
  }
  // Selection replaces the colours of the kind, so a selected Danger button looks like any other
  // selected one.
  if (selected) {
    fill = kSelectedFill;
    text = kSelectedText;
  }
  std::uint32_t face = fill;
  // Held is tested before hovered because both can be true at once. The hover colour mixes the
  // fill with white at the fill's own alpha, so it brightens the face without changing its
  // opacity.
  if (state.held)
    face = selected ? kHeldSelected : kAccentFill;
  else if (state.hovered)
    face = lerpColour(fill, (fill & 0xFF000000u) | 0x00FFFFFFu, 0.08f);
  if (style.disabled) {
    // Halves the alpha, rounded to nearest: 255 * 0.5 + 0.5 gives 128, or 0x80, the same alpha the
    // text gets.
    std::uint32_t alpha = face >> 24;
    face = (face & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha * 0.5f + 0.5f) << 24);
    text = (text & 0x00FFFFFFu) | 0x80000000u;
  }

  ImDrawList* dl = ImGui::GetWindowDrawList();
  float rounding = (style.compact ? 4.0f : 6.0f) * s;
  dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), toDrawColour(face), rounding);
  dl->AddRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), toDrawColour(selected ? kHeldSelected : kButtonBorder),
              rounding, 0, s);
  // An empty std::function must not be called, so it takes the label branch as a null pointer
  // does.
  if (glyph != nullptr && *glyph) {
    // The glyph gets a centred square: in a 24 px button its side is 14.4 px, with 4.8 px free all
    // round.
    float side = std::min(r.w, r.h) * 0.6f;
    Rect g{r.x + (r.w - side) * 0.5f, r.y + (r.h - side) * 0.5f, side, side};
    (*glyph)(dl, g, toDrawColour(text));
  } else {
    drawText(dl, Rect{r.x + 6 * s, r.y, std::max(r.w - 12 * s, 0.0f), r.h}, label, labelRole(style), text,
             Align::Centre);
  }
}

}  // namespace tavi::ui
