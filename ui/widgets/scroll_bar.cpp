/*
 * Computes, draws and drags a vertical scroll bar, and scrolls a region by the wheel. The caller
 * keeps the offset: it passes it in and stores what comes back. scrollThumb() turns an offset into
 * a thumb position, and the drag in verticalScrollBar() does the reverse. A shared frame number in
 * the UI context tells wheelScroll() that a widget has used the wheel.
 */
#include "ui/widgets/scroll_bar.h"

#include <imgui.h>

#include <algorithm>

#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/widgets/interaction.h"

namespace tavi::ui {
namespace {

constexpr std::uint32_t kThumb = 0xFF3E5827;
constexpr std::uint32_t kThumbHovered = 0xFF5A8A1A;
constexpr std::uint32_t kThumbHeld = 0xFF8DC63F;
constexpr std::uint32_t kTrack = 0x40202C19;
// A thumb never gets shorter than this (at 100 %), however long the content.
constexpr float kLeastThumb = 24.0f;

float scrollRange(float view, float content) { return std::max(content - view, 0.0f); }

}  // namespace

Rect scrollThumb(const Rect& track, float view, float content, float offset) {
  const float range = scrollRange(view, content);
  if (range <= 0.0f || track.h <= 0.0f) return Rect{};
  // A track of 200 with 200 of 1000 px in view gives a thumb of 40. With 10000 px of content it
  // would be 4, so the least height of 24 applies at 100 %; the outer min keeps that within a
  // short track.
  const float h = std::min(std::max(track.h * view / content, kLeastThumb * currentScale()), track.h);
  const float along = std::clamp(offset / range, 0.0f, 1.0f);
  return Rect{track.x, track.y + (track.h - h) * along, track.w, h};
}

float verticalScrollBar(const char* id, const Rect& track, float view, float content, float offset) {
  const float range = scrollRange(view, content);
  // Brings back an offset that lies past the end, as when the content has become shorter.
  offset = std::clamp(offset, 0.0f, range);
  const Rect thumb = scrollThumb(track, view, content, offset);
  if (thumb.h <= 0.0f) return offset;

  InteractSpec spec;
  spec.rect = track;
  spec.axis = DragAxis::Vertical;
  const Interaction in = interact(id, spec);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  ImGui::PushID(id);
  const ImGuiID grabKey = ImGui::GetID("grab");  // where in the thumb the press took it
  ImGui::PopID();
  // At least 1, so that a thumb as high as the track causes no division by zero below.
  const float travel = std::max(track.h - thumb.h, 1.0f);
  if (in.pressed) {
    float grab = in.pressPos.y - thumb.y;
    if (grab < 0.0f || grab > thumb.h) grab = thumb.h / 2;  // off the thumb: it jumps under the pointer
    storage->SetFloat(grabKey, grab);
  }
  if (in.held || dragMoved(in)) {  // the release can bring the last move
    const float top = in.pointer.y - storage->GetFloat(grabKey, thumb.h / 2);
    // With a track of 200 at y 0, a thumb of 40 and a range of 800, a thumb top at 80 gives 80 /
    // 160 = 0.5, so an offset of 400.
    offset = std::clamp((top - track.y) / travel, 0.0f, 1.0f) * range;
  }
  // Computed again from the new offset, so the thumb is drawn where the pointer has just put it
  // and not one frame behind.
  const Rect shown = scrollThumb(track, view, content, offset);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  fillRect(dl, track, kTrack, track.w / 2);
  fillRect(dl, shown, in.held ? kThumbHeld : in.hovered ? kThumbHovered : kThumb, shown.w / 2);
  return offset;
}

float wheelScroll(const Rect& region, float offset, float step, float range) {
  const ImGuiIO& io = ImGui::GetIO();
  if (io.MouseWheel != 0.0f && !wheelTaken() && contains(region, io.MousePos.x, io.MousePos.y) &&
      ImGui::IsWindowHovered())
    offset -= io.MouseWheel * step;
  // Runs without wheel movement too, so the result is within the range in each frame.
  return std::clamp(offset, 0.0f, std::max(range, 0.0f));
}

void takeWheel() {
  if (UiContext* ui = context()) ui->wheelTakenFrame = ImGui::GetFrameCount();
}

bool wheelTaken() {
  const UiContext* ui = context();
  // Comparing frame numbers lets the claim lapse by itself in the next frame, with nothing to
  // reset.
  return ui != nullptr && ui->wheelTakenFrame == ImGui::GetFrameCount();
}

}  // namespace tavi::ui
