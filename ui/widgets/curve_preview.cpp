/*
 * Draws a sampled curve as a polyline about a centre line, and a small square tile that shows such
 * a curve and takes the pointer. The tile is placed first, then its interaction runs, then it is
 * painted for the result. What a click or drag does is left to the caller, who gets the
 * interaction back with the tile's rectangle.
 */
#include "ui/widgets/curve_preview.h"

#include <algorithm>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"

namespace tavi::ui {

namespace {

constexpr float kTileSide = 34.0f;
constexpr float kTileRounding = 6.0f;
// The curve uses this share of the height either side of the centre line.
constexpr float kCurveReach = 0.42f;
constexpr float kCurveThickness = 1.6f;
constexpr float kHoverThickness = 1.6f;

// Has no alpha of its own; curveTile adds one according to the dimmed state.
constexpr std::uint32_t kTileRgb = 0x1A2214;
constexpr std::uint32_t kHoverBorder = 0xFFA4D165;
constexpr std::uint32_t kDimBorder = 0xFF2A3520;
constexpr std::uint32_t kCurveAccent = 0xFF8DC63F;
constexpr std::uint32_t kDimCurve = 0x808A8870;

}  // namespace

void drawCurvePreview(ImDrawList* dl, const Rect& r, const CurvePreview& preview, int stride, std::uint32_t colour) {
  if (!preview.valid) return;
  // A stride below 1 would never reach the end of the curve.
  stride = std::max(stride, 1);
  constexpr int last = CurvePreview::kPoints - 1;
  // Screen y grows downwards, so values are subtracted from the middle: in a rectangle 100 px
  // high, a value of 1 lies 42 px above it. Values beyond -1..1 are not clamped.
  float mid = r.y + r.h * 0.5f;
  std::array<ImVec2, CurvePreview::kPoints> points;
  std::size_t n = 0;
  // Only a stride that divides 96 reaches the last sample: 2 gives 49 points up to index 96, while
  // 5 stops at 95, short of the right edge.
  for (int i = 0; i <= last; i += stride)
    points[n++] = ImVec2(r.x + r.w * static_cast<float>(i) / last, mid - r.h * preview.values[i] * kCurveReach);
  strokePolyline(dl, std::span<const ImVec2>(points.data(), n), colour, kCurveThickness);
}

TileResult curveTile(const char* id, const Rect& area, const CurvePreview& preview, const TileStyle& style) {
  float s = currentScale();
  float side = std::min({kTileSide * s, area.w, area.h});
  Rect tile{area.x + (area.w - side) * 0.5f, area.y + (area.h - side) * 0.5f, side, side};

  const ImGuiIO& io = ImGui::GetIO();
  InteractSpec spec;
  spec.kind = InteractKind::Box;
  spec.rect = tile;
  spec.slop = 8.0f;
  spec.cursor = ImGuiMouseCursor_Hand;
  spec.tooltip = style.tooltip;
  spec.axis = (io.KeyShift || io.KeyAlt) ? DragAxis::Vertical : DragAxis::Dominant;
  Interaction in = interact(id, spec);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Gives 140 when dimmed and 242 otherwise.
  std::uint32_t alpha = static_cast<std::uint32_t>((style.dimmed ? 0.55f : 0.95f) * 255.0f + 0.5f);
  dl->AddRectFilled(ImVec2(tile.x, tile.y), ImVec2(tile.x + tile.w, tile.y + tile.h),
                    toDrawColour((alpha << 24) | kTileRgb), kTileRounding * s);
  bool lit = in.hovered || in.held;
  float thickness = lit ? kHoverThickness * s : s;
  std::uint32_t border = lit ? kHoverBorder : style.dimmed ? kDimBorder : kCurveAccent;
  // A stroke straddles its path, so moving the path in by half the thickness keeps the thicker
  // hover border inside the tile.
  float inset = thickness * 0.5f;
  dl->AddRect(ImVec2(tile.x + inset, tile.y + inset), ImVec2(tile.x + tile.w - inset, tile.y + tile.h - inset),
              toDrawColour(border), kTileRounding * s, 0, thickness);
  Rect inner{tile.x + 4 * s, tile.y + 4 * s, std::max(tile.w - 8 * s, 0.0f), std::max(tile.h - 8 * s, 0.0f)};
  drawCurvePreview(dl, inner, preview, 2, style.dimmed ? kDimCurve : kCurveAccent);
  return TileResult{in, tile};
}

}  // namespace tavi::ui
