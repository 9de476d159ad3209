#pragma once

namespace tavi::ui {

// Position and size in screen pixels: the top-left corner and the extent.
// The far corner is (x + w, y + h).
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
};

// Whether the point lies inside the rectangle: its top and left edges count,
// its far edges belong to the neighbour.
inline bool contains(const Rect& r, float px, float py) {
  return px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h;
}

// Placement along one axis; values outside the three count as Start.
enum class Align : int { Start = 0, Centre = 1, End = 2 };

}  // namespace tavi::ui
