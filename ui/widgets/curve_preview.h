#pragma once

#include <imgui.h>

#include <array>

#include "ui/rect.h"
#include "ui/widgets/interaction.h"

namespace tavi::ui {

// A curve sampled at 97 evenly spaced points, nominally within -1..1.
struct CurvePreview {
  static constexpr int kPoints = 97;
  std::array<float, kPoints> values{};
  bool valid = false;
};

struct TileStyle {
  bool dimmed = false;  // drawn half transparent in grey
  const char* tooltip = nullptr;
};

struct TileResult {
  Interaction interaction;
  Rect rect;  // the tile as drawn
};

// Polyline of a curve across r, every stride-th point.
void drawCurvePreview(ImDrawList* dl, const Rect& r, const CurvePreview& preview, int stride, std::uint32_t colour);

// A small square tile showing a curve, centred in its area.
TileResult curveTile(const char* id, const Rect& area, const CurvePreview& preview, const TileStyle& style);

}  // namespace tavi::ui
