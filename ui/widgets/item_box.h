#pragma once

#include <cstdint>

#include "ui/rect.h"

namespace tavi::ui {

// How a widget's extent is chosen inside its area.
enum class SizeMode : std::uint32_t { Fit = 0, Fixed = 1, Fill = 2, Fraction = 3 };

// `value` is pixels at 100 % scale for Fixed, a share of the area for
// Fraction, and ignored otherwise. A zero-initialised spec is Fit.
struct SizeSpec {
  SizeMode mode = SizeMode::Fit;
  float value = 0.0f;
};

// Extent in pixels for a spec, given the room available and what the widget wants.
float resolveSize(SizeSpec spec, float available, float wanted);

// Places a widget of a wanted size inside a caller's area. In Fit mode it
// keeps the widget's proportions and pushes the factor that makes it fill the
// area, so everything drawn while the box lives grows or shrinks with it.
class ItemBox {
 public:
  // wantedW and wantedH are pixels, already multiplied by the current scale.
  ItemBox(const Rect& area, SizeSpec width, float wantedW, float wantedH, Align horizontal, Align vertical);
  ~ItemBox();
  ItemBox(const ItemBox&) = delete;
  ItemBox& operator=(const ItemBox&) = delete;

  Rect rect;
  bool pushedScale = false;
};

}  // namespace tavi::ui
