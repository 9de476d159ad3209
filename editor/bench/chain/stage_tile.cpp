/*
 * Lays out, hit-tests and draws the parts the chain tiles share: a title strip, the plot below it
 * and round handles. It keeps no state between calls; the drag target, the held flag and the
 * handle positions belong to the calling tile. Within a frame a tile takes its input from
 * interactTile, picks and moves a handle with the result, then calls endDrag and draws.
 */
#include "editor/bench/chain/stage_tile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "editor/common/bench_colours.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/widgets/press_targets.h"

namespace tavi::stagetile {
namespace {

constexpr float kTitleHeight = 11.0f;
constexpr float kSideInset = 5.0f;
constexpr float kPlotPad = 3.0f;
constexpr float kTitleInset = 4.0f;
// Also sets the disc that takes a press and the step between spread handles, so changing it moves
// hit-testing as well as the picture.
constexpr float kHoveredRadius = 3.5f;
constexpr float kHandleRadius = 2.5f;
constexpr float kSlop = 8.0f;

}  // namespace

// At scale 1 a 100 by 60 tile at the origin gives a plot at (5, 14) of 90 by 43. A tile too small
// for the insets gives a zero size, never a negative one, so callers must guard before dividing by
// it.
ui::Rect plotArea(const ui::Rect& tile) {
  const float s = ui::currentScale();
  const float t = std::clamp(kTitleHeight * s, 0.0f, std::max(tile.h, 0.0f));
  return ui::Rect{tile.x + kSideInset * s, tile.y + t + kPlotPad * s, std::max(tile.w - 2 * kSideInset * s, 0.0f),
                  std::max(tile.h - t - 2 * kPlotPad * s, 0.0f)};
}

ui::Rect titleRect(const ui::Rect& tile) {
  const float s = ui::currentScale();
  return ui::Rect{tile.x + kTitleInset * s, tile.y, std::max(tile.w, 0.0f), kTitleHeight * s};
}

void drawTitle(ImDrawList* dl, const ui::Rect& r, std::string_view name) {
  ui::drawText(dl, r, name, ui::TextRole::Caption, bench::kLabelGrey, ui::Align::Start);
}

int nearestHandle(std::span<const Handle> handles, ImVec2 p, float radius) {
  int best = -1;
  float bestDistance = radius;
  for (std::size_t i = 0; i < handles.size(); ++i) {
    if (!handles[i].shown) continue;
    const float d = std::hypot(handles[i].at.x - p.x, handles[i].at.y - p.y);
    // The radius itself counts as a hit, which is why the first candidate skips the strict
    // comparison. On equal distances the lower index wins.
    if (d <= radius && (best < 0 || d < bestDistance)) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

int handleOver(std::span<const Handle> handles, ImVec2 p, float radius, std::span<const ui::Rect> pills) {
  const float disc = (kHoveredRadius + 1) * ui::currentScale();
  return nearestHandle(handles, p, ui::reachAt(p, radius, disc, pills));
}

int hoveredHandle(const ui::Interaction& in, int dragTarget, std::span<const Handle> handles, ImVec2 mouse,
                  float radius, std::span<const ui::Rect> pills) {
  // A dragged handle stays lit even when the pointer has left its disc.
  if (dragTarget >= 0) return dragTarget;
  return in.hovered ? handleOver(handles, mouse, radius, pills) : -1;
}

void endDrag(const ui::Interaction& in, std::int32_t& dragTarget, const std::function<void()>& onHear) {
  if (!in.released || dragTarget < 0) return;
  // Cleared before the callback, so onHear already finds the tile without a drag. Call this after
  // the drag step, or the travel of the release frame is lost.
  dragTarget = -1;
  if (onHear) onHear();
}

void spreadHandles(std::span<Handle> handles, ui::SpreadAxis axis, const ui::Rect& plot) {
  // Handles past the eighth keep the place they came with.
  constexpr std::size_t kMost = 8;
  const std::size_t n = std::min(handles.size(), kMost);
  std::array<std::optional<ImVec2>, kMost> at{};
  std::array<ui::SpreadAxis, kMost> axes{};
  for (std::size_t i = 0; i < n; ++i) {
    // A hidden handle stays empty here, so its own position is left unchanged.
    if (handles[i].shown) at[i] = handles[i].at;
    axes[i] = axis;
  }
  // Two hovered discs and a pixel between them.
  ui::spreadApart(std::span(at.data(), n), axes, (2 * kHoveredRadius + 1) * ui::currentScale(), plot);
  for (std::size_t i = 0; i < n; ++i)
    if (at[i]) handles[i].at = *at[i];
}

void notePressHandles(const void* owner, const char* view, std::span<const Handle> handles,
                      std::span<const char* const> names, float radius, const ui::Rect& plot) {
  if (!ui::recordingPressTargets()) return;
  for (std::size_t i = 0; i < handles.size(); ++i)
    if (handles[i].shown)
      ui::notePressHandle(owner, view, i < names.size() ? names[i] : "", static_cast<int>(i), handles[i].at, radius,
                          (kHoveredRadius + 1) * ui::currentScale(), plot);
}

void drawHandleDiscs(ImDrawList* dl, std::span<const Handle> handles, int hovered) {
  const float s = ui::currentScale();
  for (std::size_t i = 0; i < handles.size(); ++i) {
    if (!handles[i].shown) continue;
    const bool hot = static_cast<int>(i) == hovered;
    ui::fillCircle(dl, handles[i].at, (hot ? kHoveredRadius : kHandleRadius) * s, hot ? bench::kAccent : bench::kBrightText);
  }
}

void drawReadout(ImDrawList* dl, const ui::Rect& plot, std::string_view text) {
  const float s = ui::currentScale();
  // The row lies over the top of the plot and shrinks with a plot lower than the title height.
  const ui::Rect row{plot.x, plot.y, plot.w, std::min(kTitleHeight * s, plot.h)};
  ui::drawText(dl, row, text, ui::TextRole::Caption, bench::kBrightText, ui::Align::End);
}

ui::Interaction interactTile(const char* id, const ui::Rect& tile, const std::string& tooltip, int cursor,
                             const std::function<bool(ImVec2)>& overHandle, bool& held) {
  ui::InteractSpec spec;
  spec.kind = ui::InteractKind::Box;
  spec.rect = tile;
  spec.slop = kSlop;
  spec.axis = ui::DragAxis::Free;
  spec.cursor = ImGuiMouseCursor_Arrow;
  spec.tooltip = tooltip.c_str();
  const ui::Interaction in = ui::interact(id, spec);
  // Written on every call, so the caller's flag holds the button state as of its last draw.
  held = in.held;
  // Only the interaction knows where the pointer is, so the handle's cursor
  // replaces the arrow afterwards.
  if ((in.hovered || in.held) && overHandle(in.pointer)) ImGui::SetMouseCursor(cursor);
  return in;
}

}  // namespace tavi::stagetile
