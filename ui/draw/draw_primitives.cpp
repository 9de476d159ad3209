/*
 * Adds strokes, fills, bands, dashes and discs to an ImGui draw list, passing colours through
 * toDrawColour first. Simple shapes use ImGui's own Add calls, while bands and the glow disc write
 * raw vertices and indices, so the counts they reserve must equal what they then write.
 * fillBetween and fillUnder share writeBand and differ only in the callback that gives the lower
 * edge; dashedLine is a two-point dashedPolyline.
 */
#include "ui/draw/draw_primitives.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/strip_indices.h"

namespace tavi::ui {

namespace {

// Dashes and gaps shorter than half a pixel would vanish or smear.
constexpr float kMinDashLength = 0.5f;
// Remaining lengths below this count as used up; keeps float walks from
// emitting slivers at segment ends.
constexpr double kWalkEpsilon = 0.001;
// Glow discs use 0.8 segments per pixel of radius, within these bounds.
constexpr int kGlowMinSegments = 24;
constexpr int kGlowMaxSegments = 96;
// The outline's green at alpha 0x1F, 31 of 255, so what lies under the highlight stays visible.
constexpr std::uint32_t kDropFill = 0x1F8DC63F;
constexpr std::uint32_t kDropOutline = 0xFF8DC63F;

ImVec2 corner(const Rect& r) { return ImVec2(r.x, r.y); }
ImVec2 farCorner(const Rect& r) { return ImVec2(r.x + r.w, r.y + r.h); }

// Writes the 2n vertices and 6(n - 1) indices of a band whose vertex 2i is
// top[i] and 2i + 1 is bottom(i).
template <class Bottom>
void writeBand(ImDrawList* dl, std::span<const ImVec2> top, int n, Bottom bottom, std::uint32_t colour) {
  // A single point spans no quad, and for n = 0 the index count below would be negative.
  if (n < 2) return;
  ImU32 col = toDrawColour(colour);
  ImVec2 uv = dl->_Data->TexUvWhitePixel;
  dl->PrimReserve(6 * (n - 1), 2 * n);
  // Read after PrimReserve, which may start a new vertex offset and reset the current index to 0.
  // For n = 3 the band has 6 vertices and 12 indices, two quads.
  auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (int i = 0; i < n; ++i) {
    dl->PrimWriteVtx(top[i], uv, col);
    dl->PrimWriteVtx(bottom(i), uv, col);
  }
  writeStripIndices(dl, base, n);
}

}  // namespace

void strokeCircle(ImDrawList* dl, ImVec2 centre, float radius, std::uint32_t colour, float thickness) {
  if (radius <= 0.0f) return;
  // A segment count of 0 lets ImGui choose one from the radius.
  dl->AddCircle(centre, radius, toDrawColour(colour), 0, thickness * currentScale());
}

void fillCircle(ImDrawList* dl, ImVec2 centre, float radius, std::uint32_t colour) {
  if (radius <= 0.0f) return;
  dl->AddCircleFilled(centre, radius, toDrawColour(colour), 0);
}

void fillRect(ImDrawList* dl, const Rect& r, std::uint32_t colour, float rounding) {
  dl->AddRectFilled(corner(r), farCorner(r), toDrawColour(colour), rounding * currentScale());
}

void strokeRect(ImDrawList* dl, const Rect& r, std::uint32_t colour, float rounding, float thickness) {
  float s = currentScale();
  dl->AddRect(corner(r), farCorner(r), toDrawColour(colour), rounding * s, 0, thickness * s);
}

void fillTriangle(ImDrawList* dl, ImVec2 a, ImVec2 b, ImVec2 c, std::uint32_t colour) {
  dl->AddTriangleFilled(a, b, c, toDrawColour(colour));
}

void strokePolyline(ImDrawList* dl, std::span<const ImVec2> points, std::uint32_t colour, float thickness) {
  if (points.size() < 2) return;
  dl->AddPolyline(points.data(), static_cast<int>(points.size()), toDrawColour(colour), ImDrawFlags_None,
                  thickness * currentScale());
}

void dashedLine(ImDrawList* dl, ImVec2 a, ImVec2 b, std::uint32_t colour, float thickness, float dash, float gap) {
  const ImVec2 points[2] = {a, b};
  dashedPolyline(dl, points, colour, thickness, dash, gap);
}

void dashedPolyline(ImDrawList* dl, std::span<const ImVec2> points, std::uint32_t colour, float thickness, float dash,
                    float gap) {
  if (points.size() < 2) return;
  float s = currentScale();
  // Clamping after scaling also keeps the walk below moving: with dash and gap both 0, every step
  // would be 0 and the loop would not end.
  double dashLength = std::max(kMinDashLength, dash * s);
  double gapLength = std::max(kMinDashLength, gap * s);
  float stroke = thickness * s;
  ImU32 col = toDrawColour(colour);

  // One phase runs across all segments, so a dash cut by a vertex carries on
  // along the next segment with what it had left.
  bool drawing = true;
  double remaining = dashLength;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    ImVec2 p0 = points[i], p1 = points[i + 1];
    double dx = static_cast<double>(p1.x) - p0.x, dy = static_cast<double>(p1.y) - p0.y;
    double length = std::sqrt(dx * dx + dy * dy);
    // Repeated points have no direction and would divide by zero; skipping them leaves the dash
    // phase untouched.
    if (length <= 0.0) continue;
    double ux = dx / length, uy = dy / length;
    // With dash 4 and gap 2 at scale 1 over two segments of length 5, the first draws 0 to 4 and
    // spends 1 of the gap; the second finishes the gap at 1 and draws 1 to 5.
    for (double t = 0.0; length - t > kWalkEpsilon;) {
      double step = std::min(length - t, remaining);
      if (drawing) {
        dl->AddLine(ImVec2(static_cast<float>(p0.x + ux * t), static_cast<float>(p0.y + uy * t)),
                    ImVec2(static_cast<float>(p0.x + ux * (t + step)), static_cast<float>(p0.y + uy * (t + step))), col,
                    stroke);
      }
      remaining -= step;
      t += step;
      // Subtraction can leave a tiny remainder instead of 0, so the switch between dash and gap
      // uses the same tolerance as the loop.
      if (remaining <= kWalkEpsilon) {
        drawing = !drawing;
        remaining = drawing ? dashLength : gapLength;
      }
    }
  }
}

void fillBetween(ImDrawList* dl, std::span<const ImVec2> upper, std::span<const ImVec2> lower, std::uint32_t colour) {
  // Surplus points of the longer list are ignored, which keeps the index into lower in range.
  int n = static_cast<int>(std::min(upper.size(), lower.size()));
  writeBand(
      dl, upper, n, [lower](int i) { return lower[i]; }, colour);
}

void fillUnder(ImDrawList* dl, std::span<const ImVec2> points, float baselineY, std::uint32_t colour) {
  int n = static_cast<int>(points.size());
  writeBand(
      dl, points, n, [points, baselineY](int i) { return ImVec2(points[i].x, baselineY); }, colour);
}

void minMaxColumns(ImDrawList* dl, float x0, float columnWidth, std::span<const float> a, std::span<const float> b,
                   std::uint32_t colour) {
  ImU32 col = toDrawColour(colour);
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    float lo = std::min(a[i], b[i]), hi = std::max(a[i], b[i]);
    // Silence still shows as a one-pixel line rather than nothing.
    if (hi - lo < 1.0f) {
      // Widened about its middle so the line stays centred: 10 and 10.4 become 9.7 and 10.7.
      float mid = (lo + hi) * 0.5f;
      lo = mid - 0.5f;
      hi = mid + 0.5f;
    }
    // Computed from the index rather than by adding widths up, so rounding errors do not build up
    // over many columns.
    float x = x0 + static_cast<float>(i) * columnWidth;
    dl->AddRectFilled(ImVec2(x, lo), ImVec2(x + columnWidth, hi), col);
  }
}

void glowDisc(ImDrawList* dl, ImVec2 centre, float radius, std::uint32_t inner, std::uint32_t outer) {
  if (radius <= 0.0f) return;
  // Radius 10 gives 8 and is raised to 24, radius 50 gives 40, and radius 200 gives 160 and is cut
  // to 96.
  int n = std::clamp(static_cast<int>(radius * 0.8f), kGlowMinSegments, kGlowMaxSegments);
  ImU32 in = toDrawColour(inner), out = toDrawColour(outer);
  ImVec2 uv = dl->_Data->TexUvWhitePixel;
  // A fan of n triangles around one centre vertex and n rim vertices; the differing vertex colours
  // make the gradient.
  dl->PrimReserve(3 * n, n + 1);
  auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  dl->PrimWriteVtx(centre, uv, in);
  for (int i = 0; i < n; ++i) {
    float angle = 2.0f * IM_PI * static_cast<float>(i) / static_cast<float>(n);
    dl->PrimWriteVtx(ImVec2(centre.x + std::cos(angle) * radius, centre.y + std::sin(angle) * radius), uv, out);
  }
  for (int i = 0; i < n; ++i) {
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
    // The remainder closes the fan: with n = 24 the last triangle, i = 23, wraps to the first rim
    // vertex at base + 1.
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + (i + 1) % n));
  }
}

void dropHighlight(ImDrawList* dl, const Rect& r) {
  float inset = currentScale();
  fillRect(dl, r, kDropFill, 4.0f);
  // The inset of one scaled pixel exceeds half the 1.5 stroke, so the outline stays within the
  // filled area. A rectangle narrower than two insets gets width 0 instead of a negative one.
  Rect inner{r.x + inset, r.y + inset, std::max(r.w - 2 * inset, 0.0f), std::max(r.h - 2 * inset, 0.0f)};
  strokeRect(dl, inner, kDropOutline, 4.0f, 1.5f);
}

}  // namespace tavi::ui
