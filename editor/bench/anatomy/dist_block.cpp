#include "editor/bench/anatomy/dist_block.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/bench/common/percent_text.h"
#include "ui/context/ui_context.h"

namespace tavi {
namespace {

constexpr float kTileSide = 34.0f;
// Dragging this far up takes a value from 0 to 1.
constexpr float kDistDragSpan = 120.0f;
// The stored curve may overshoot a little where the fold bends it back.
constexpr float kCurveLimit = 1.2f;

}  // namespace

DistBlock::DistBlock() {
  entry.onCommit = [this](int id, float value) { commitEntry(id, value); };
}

void DistBlock::rebuildCurve() {
  if (cached && drive == cachedDrive && bias == cachedBias && fold == cachedFold) return;
  const float g = 8.0f * drive + 1.0f;
  const float offset = std::tanh(2.0f * bias);
  const float norm = std::max(std::tanh(g), 0.000001f);
  constexpr int last = ui::CurvePreview::kPoints - 1;
  for (int i = 0; i <= last; ++i) {
    const float x = 2.0f * static_cast<float>(i) / last - 1.0f;
    float y = x;
    if (drive > 0.0f) {
      // The bias shifts the curve along itself and the offset is taken off
      // again, so silence stays silence.
      const float y0 = (std::tanh(2.0f * bias + g * x) - offset) / norm;
      y = fold > 0.0f ? (std::sin((3.0f * fold + 1.0f) * y0 * std::numbers::pi_v<float> * 0.5f) - y0) * fold + y0 : y0;
    }
    curve.values[static_cast<std::size_t>(i)] = std::clamp(y, -kCurveLimit, kCurveLimit);
  }
  curve.valid = true;
  cachedDrive = drive;
  cachedBias = bias;
  cachedFold = fold;
  cached = true;
}

void DistBlock::commitEntry(int id, float value) {
  const float v = std::clamp(value / 100.0f, 0.0f, 1.0f);
  if (id == 0 && onDriveChanged) onDriveChanged(v);
  if (id == 1 && onBiasChanged) onBiasChanged(v);
  if (id == 2 && onFoldChanged) onFoldChanged(v);
}

// The tile stays between the arrow's ends: centred on the left end it would
// reach back over the body graph's right edge, where its handles sit.
ui::Rect DistBlock::tileRect(const ui::Rect& r) const {
  const float t = std::min(r.h, kTileSide * ui::currentScale());
  const float x = position == 1 ? std::max(socketRight - t, socketLeft) : socketLeft;
  return ui::Rect{x, r.y + (r.h - t) * 0.5f, t, t};
}

void DistBlock::draw(const ui::Rect& r) {
  rect = r;
  const float s = ui::currentScale();
  ImGui::PushID(this);
  rebuildCurve();
  tooltip = std::string("DRIVE - distortion the body runs through (") +
            (position == 1 ? "after the mix" : "in the body") + ").  The line is its transfer curve.\ndrive " +
            percentText(drive) + "   bias " + percentText(bias) + "   fold " + percentText(fold) +
            "\ndrag: move socket  /  up/down: drive  /  alt: bias  /  shift: fold  /  right-click: type";

  const ui::Rect tile = tileRect(r);
  ui::TileStyle style;
  style.dimmed = drive <= 0.0f;
  style.tooltip = tooltip.c_str();
  const ui::Interaction in = ui::curveTile("drive", tile, curve, style).interaction;

  if (in.rightClicked) {
    const ImGuiIO& io = ImGui::GetIO();
    NumberEntry::Request request{0, drive * 100.0f, 0.0f, 100.0f, "drive", "%"};
    if (io.KeyAlt)
      request = {1, bias * 100.0f, 0.0f, 100.0f, "bias", "%"};
    else if (io.KeyShift)
      request = {2, fold * 100.0f, 0.0f, 100.0f, "fold", "%"};
    entry.open(tile.x + tile.w * 0.5f, tile.y + tile.h * 0.5f, request);
  }
  if (in.pressed) {
    pressSocket = position == 1 ? socketRight : socketLeft;
    startDrive = drive;
    startBias = bias;
    startFold = fold;
    pressed = true;
  }
  if (ui::dragMoved(in) && in.dragging) {
    if (in.axis == ui::DragAxis::Horizontal) {
      // The socket travels with the pointer from where it was at the press.
      const float x = pressSocket + in.totalDelta.x;
      // Exactly halfway stays in the body.
      const std::uint32_t next = std::fabs(x - socketRight) < std::fabs(x - socketLeft) ? 1u : 0u;
      if (next != position && onPositionChanged) {
        position = next;
        onPositionChanged(static_cast<int>(next));
      }
    } else {
      const float d = in.totalDelta.y / (kDistDragSpan * s);
      if (in.alt) {
        bias = std::clamp(startBias - d, 0.0f, 1.0f);
        if (onBiasChanged) onBiasChanged(bias);
      } else if (in.shift) {
        fold = std::clamp(startFold - d, 0.0f, 1.0f);
        if (onFoldChanged) onFoldChanged(fold);
      } else {
        drive = std::clamp(startDrive - d, 0.0f, 1.0f);
        if (onDriveChanged) onDriveChanged(drive);
      }
      rebuildCurve();
    }
  }
  if (in.released) {
    if (pressed && onHear) onHear();
    pressed = false;
  }
  entry.draw(rect);
  ImGui::PopID();
}

}  // namespace tavi
