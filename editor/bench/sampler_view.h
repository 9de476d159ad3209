#pragma once

#include "ui/rect.h"

namespace tavi {

// The sample and granular machines' own view: the sample with its lanes.
class SamplerView {
 public:
  /// Draws the view and its popups in r; once per frame.
  void draw(const ui::Rect& r);

  ui::Rect rect;
};

}  // namespace tavi
