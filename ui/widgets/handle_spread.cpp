/*
 * Works out where crowded handles go and which one a press reaches, without drawing or keeping
 * state. Points without a value are skipped but keep their place, so indices match the caller's
 * own arrays.
 */
#include "ui/widgets/handle_spread.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tavi::ui {
namespace {

float distance(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The far edges count here, unlike in contains, so a point may land right on the border.
bool inside(const Rect& r, ImVec2 p) { return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h; }

bool clearOfEarlier(std::span<const std::optional<ImVec2>> points, std::size_t count, ImVec2 p, float gap) {
  for (std::size_t j = 0; j < count; ++j)
    if (points[j] && distance(*points[j], p) < gap) return false;
  return true;
}

}  // namespace

void spreadApart(std::span<std::optional<ImVec2>> points, std::span<const SpreadAxis> axes, float gap,
                 const Rect& bounds, int maxSteps) {
  if (gap <= 0.0f) return;
  // Points before i are final, so each test sees them where they were moved to.
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (!points[i] || clearOfEarlier(points, i, *points[i], gap)) continue;
    const ImVec2 at = *points[i];
    // A point beyond the end of axes moves vertically.
    const bool across = i < axes.size() && axes[i] == SpreadAxis::Horizontal;
    bool placed = false;
    for (int step = 1; step <= maxSteps && !placed; ++step)
      for (const float side : {-1.0f, 1.0f}) {
        // Offsets start from the original place: with a gap of 10, a point at y = 50 tries 40, 60,
        // 30, then 70.
        const float offset = side * gap * static_cast<float>(step);
        const ImVec2 moved = across ? ImVec2(at.x + offset, at.y) : ImVec2(at.x, at.y + offset);
        if (!inside(bounds, moved) || !clearOfEarlier(points, i, moved, gap)) continue;
        points[i] = moved;
        placed = true;
        break;
      }
  }
}

float reachAt(ImVec2 p, float reach, float disc, std::span<const Rect> controls) {
  for (const Rect& box : controls)
    if (contains(box, p.x, p.y)) return std::min(reach, disc);
  return reach;
}

int nearestPoint(std::span<const std::optional<ImVec2>> points, ImVec2 p, float reach) {
  int best = -1;
  float bestDistance = 0.0f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!points[i]) continue;
    const float d = distance(*points[i], p);
    if (d <= reach && (best < 0 || d < bestDistance)) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace tavi::ui
