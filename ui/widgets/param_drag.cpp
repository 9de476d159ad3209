/*
 * Shows a parameter's value in a box and changes it by vertical drag or by a typed number.
 * paramDrag() places the box, asks interact() for the pointer's state, applies movement through
 * dragBy(), runs the number entry and draws last, so the text shows the value as set in this
 * frame. Between frames the drag's position lives in the ImGui window's state storage, under a key
 * made from the field's id. beginEdit() on the press and endEdit() on the release bracket the
 * changes of one drag.
 */
#include "ui/widgets/param_drag.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/popups/number_entry_popup.h"
#include "ui/widgets/interaction.h"

namespace tavi::ui {

namespace {

// Drag sensitivity: pixels (at 100 %) that cover a continuous value's whole
// range, and pixels per step of a whole-number or choice value.
constexpr float kFullRangePixels = 200.0f;
constexpr float kStepPixels = 6.0f;
constexpr float kFineFactor = 0.1f;  // with Shift held

// Same colour as kActiveFill but with alpha 0x99, 153 of 255, so about 40 % of the background
// shows through.
constexpr std::uint32_t kFlatHighlight = 0x992F4121;
constexpr std::uint32_t kActiveFill = 0xFF2F4121;
constexpr std::uint32_t kIdleFill = 0xFF25331A;
constexpr std::uint32_t kHeldBorder = 0xFF5A8A1A;
constexpr std::uint32_t kIdleBorder = 0xFF2A3520;
constexpr std::uint32_t kFlashBorder = 0xFF8DC63F;
constexpr std::uint32_t kReadOnlyText = 0xFF5D5F4A;
constexpr std::uint32_t kHeldText = 0xFF8DC63F;
constexpr std::uint32_t kText = 0xFFF0EED8;
constexpr std::uint32_t kLabelText = 0xFF8A8870;

// Without `large`, the style's width and flat have no effect on the size: the box is 64 wide, and
// 40 instead of 24 high when a label needs its strip.
ImVec2 naturalSize(const ParamDragStyle& style, float s) {
  if (style.large) return ImVec2((style.width > 0.0f ? style.width : 92.0f) * s, (style.flat ? 26 : 36) * s);
  return ImVec2(64 * s, (style.label != nullptr ? 40 : 24) * s);
}

// Moves the value by one frame of vertical drag; true when it changed.
bool dragBy(Param& param, float dy, ImGuiStorage* storage, ImGuiID accKey, float s) {
  // Screen y grows downwards, so dy is subtracted and an upward drag raises the value. At 100 %
  // scale, 30 px up moves a stepped value by 30 / 6 = 5, or by 0.5 with Shift; 50 px up moves a
  // continuous one by 50 / 200 = a quarter of its range.
  const ParamSpec& spec = param.spec();
  float fine = ImGui::GetIO().KeyShift ? kFineFactor : 1.0f;
  float v;
  if (spec.integer || !spec.choices.empty()) {
    // The accumulator keeps the fraction between frames, so slow drags still step.
    float acc = storage->GetFloat(accKey, param.value()) - dy / (kStepPixels * s) * fine;
    // Clamping the stored position too means that a drag past the end builds up no excess, so
    // turning back takes effect at once. min and max are sorted first because std::clamp needs its
    // lower bound first.
    acc = std::clamp(acc, std::min(spec.min, spec.max), std::max(spec.min, spec.max));
    storage->SetFloat(accKey, acc);
    v = spec.clamp(acc);
  } else {
    // Here the stored position is the normalized 0..1 one, unlike the plain value kept for stepped
    // parameters. paramDrag() must seed it in the same unit.
    float pos = storage->GetFloat(accKey, normalizedValue(param)) - dy / (kFullRangePixels * s) * fine;
    pos = std::clamp(pos, 0.0f, 1.0f);
    storage->SetFloat(accKey, pos);
    v = spec.fromNormalized(pos);
  }
  // A position that moved without reaching another value sets nothing, so `changed` stays false
  // for that frame.
  if (v == param.value()) return false;
  param.setValue(v);
  return true;
}

void drawValue(ImDrawList* dl, const Rect& box, const Param& param, const ParamDragStyle& style, bool held, float s) {
  std::string text = dragFieldText(param, style.label);
  std::uint32_t colour = style.readOnly ? kReadOnlyText : held ? kHeldText : kText;
  Rect inner{box.x + 4 * s, box.y + 4 * s, std::max(box.w - 8 * s, 0.0f), std::max(box.h - 8 * s, 0.0f)};

  if (style.large) {
    float valueW = measureText(text, TextRole::Display).x;
    float labelW = style.label != nullptr ? measureText(style.label, TextRole::Caption).x : 0.0f;
    float gap = style.label != nullptr ? 4 * s : 0.0f;
    // Value, gap and label are centred as one group. A group wider than the box starts at its left
    // edge instead of running out on that side.
    float x0 = inner.x + std::max(0.0f, (inner.w - valueW - gap - labelW) * 0.5f);
    drawText(dl, Rect{x0, inner.y, valueW, inner.h}, text, TextRole::Display, colour, Align::Start);
    if (style.label != nullptr)
      drawText(dl, Rect{x0 + valueW + gap, inner.y, labelW, inner.h}, style.label, TextRole::Caption, kLabelText,
               Align::Start);
    return;
  }
  Rect valueRect = inner;
  if (style.label != nullptr) {
    // The label takes up to 12 px from the bottom. In the usual 40 px box the inner height is 32,
    // which leaves 20 for the value; the min keeps the value's height from going negative in a
    // very low box.
    float strip = std::min(inner.h, 12 * s);
    valueRect.h = inner.h - strip;
    drawText(dl, Rect{inner.x, inner.y + valueRect.h, inner.w, strip}, style.label, TextRole::Caption, kLabelText,
             Align::Centre);
  }
  drawText(dl, valueRect, text, TextRole::MonoAlt, colour, Align::Centre);
}

}  // namespace

// The cut goes by length: the unit's bytes plus one for a separator come off the end, so "12.5 ms"
// with the unit "ms" becomes "12.5". A text no longer than that is kept whole, so the cut leaves
// at least one byte.
std::string dragFieldText(const Param& param, const char* label) {
  const std::string& unit = param.spec().unitText;
  std::string text = param.format(param.value());
  // With a caption the unit would be said twice.
  if (label != nullptr && !unit.empty() && text.size() > unit.size() + 1) text.resize(text.size() - (unit.size() + 1));
  return text;
}

ParamDragResult paramDrag(const char* id, const Rect& area, Param& param, const ParamDragStyle& style) {
  ImVec2 size = naturalSize(style, currentScale());
  ItemBox item(area, SizeSpec{}, size.x, size.y, style.align, Align::Centre);
  const Rect& box = item.rect;
  float s = currentScale();
  const ParamSpec& spec = param.spec();

  InteractSpec is;
  is.kind = InteractKind::Box;
  is.rect = box;
  is.slop = 8.0f;
  is.axis = DragAxis::Vertical;
  is.cursor = style.readOnly ? ImGuiMouseCursor_Arrow : ImGuiMouseCursor_ResizeNS;
  is.tooltip = style.tooltip != nullptr ? style.tooltip : (spec.help.empty() ? nullptr : spec.help.c_str());
  Interaction in = interact(id, is);
  // interact() has already run with the tooltip at this point; clearing the flags afterwards stops
  // the press, drag, double click and highlight below.
  if (style.readOnly) in.hovered = in.held = in.pressed = in.released = in.doubleClicked = false;

  ImGui::PushID(id);
  // Pushing the id first gives each field its own "drag" key, distinct from the field's own id
  // that the flash uses further down.
  ImGuiID accKey = ImGui::GetID("drag");
  ImGui::PopID();
  ImGuiStorage* storage = ImGui::GetStateStorage();

  ParamDragResult result{false, in.hovered, in.held};
  if (in.pressed) {
    param.beginEdit();
    bool stepped = spec.integer || !spec.choices.empty();
    // Seeding on the press makes the drag start from the present value, even if something else
    // changed it since the last drag. It has to come before dragBy(), which would otherwise go on
    // from the old stored position.
    storage->SetFloat(accKey, stepped ? param.value() : normalizedValue(param));
  }
  // The release frame can still carry movement. It is applied before endEdit(), so that last
  // change belongs to the same edit.
  if ((in.held || in.released) && in.frameDelta.y != 0.0f)
    result.changed = dragBy(param, in.frameDelta.y, storage, accKey, s);
  if (in.released) param.endEdit();
  if (in.doubleClicked) openNumberEntry(id, ImVec2(box.x + box.w * 0.5f, box.y + box.h * 0.5f - 24 * s), param);
  // Runs in each frame, not only after a double click, because the popup stays open over many
  // frames. The id must match the one given to openNumberEntry().
  if (numberEntry(id, param, box) == DialogResult::Accepted) result.changed = true;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  bool lit = in.hovered || in.held;
  if (style.flat) {
    if (lit)
      dl->AddRectFilled(ImVec2(box.x, box.y), ImVec2(box.x + box.w, box.y + box.h), toDrawColour(kFlatHighlight),
                        box.h * 0.5f);
  } else {
    dl->AddRectFilled(ImVec2(box.x, box.y), ImVec2(box.x + box.w, box.y + box.h),
                      toDrawColour(lit ? kActiveFill : kIdleFill), 6 * s);
    // While held, the border has a fixed colour and a running flash does not show; otherwise it
    // blends from the idle to the flash colour by the flash's current amount.
    std::uint32_t border =
        in.held ? kHeldBorder : lerpColour(kIdleBorder, kFlashBorder, flashAmount(ImGui::GetID(id), 0.5f));
    dl->AddRect(ImVec2(box.x, box.y), ImVec2(box.x + box.w, box.y + box.h), toDrawColour(border), 6 * s, 0, s);
  }
  drawValue(dl, box, param, style, in.held, s);
  return result;
}

}  // namespace tavi::ui
