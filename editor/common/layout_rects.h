#pragma once

#include <algorithm>

#include "ui/rect.h"

namespace tavi {

// Rectangle carving for the page layouts. Every amount is clamped to what is
// left, so a small window gives empty regions, never negative sizes.

/// r shrunk by dx on the left and right and dy on the top and bottom.
inline ui::Rect insetRect(const ui::Rect& r, float dx, float dy) {
  return ui::Rect{r.x + dx, r.y + dy, std::max(r.w - 2 * dx, 0.0f), std::max(r.h - 2 * dy, 0.0f)};
}

/// Cuts a strip of height h off the top of r and returns it.
inline ui::Rect takeTop(ui::Rect& r, float h) {
  const float taken = std::clamp(h, 0.0f, std::max(r.h, 0.0f));
  ui::Rect strip{r.x, r.y, std::max(r.w, 0.0f), taken};
  r.y += taken;
  r.h -= taken;
  return strip;
}

/// Cuts a strip of height h off the bottom of r and returns it.
inline ui::Rect takeBottom(ui::Rect& r, float h) {
  const float taken = std::clamp(h, 0.0f, std::max(r.h, 0.0f));
  r.h -= taken;
  return ui::Rect{r.x, r.y + r.h, std::max(r.w, 0.0f), taken};
}

/// Cuts a strip of width w off the left of r and returns it.
inline ui::Rect takeLeft(ui::Rect& r, float w) {
  const float taken = std::clamp(w, 0.0f, std::max(r.w, 0.0f));
  ui::Rect strip{r.x, r.y, taken, std::max(r.h, 0.0f)};
  r.x += taken;
  r.w -= taken;
  return strip;
}

/// Cuts a strip of width w off the right of r and returns it.
inline ui::Rect takeRight(ui::Rect& r, float w) {
  const float taken = std::clamp(w, 0.0f, std::max(r.w, 0.0f));
  r.w -= taken;
  return ui::Rect{r.x + r.w, r.y, taken, std::max(r.h, 0.0f)};
}

}  // namespace tavi
