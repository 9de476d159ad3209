#pragma once

#include "ui/rect.h"

namespace tavi {

// The drum machine's own view: its exciter, body and resonator halves as
// graphs and browsers, and the body drive block.
class AnatomyView {
 public:
  /// Draws the view and its type-a-value entry in r; once per frame.
  void draw(const ui::Rect& r);

  ui::Rect rect;
};

}  // namespace tavi
