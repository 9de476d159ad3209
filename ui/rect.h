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

}  // namespace tavi::ui
