#pragma once

#include <functional>

#include "ui/rect.h"

namespace tavi {

// One horizontal fader of the parameter drawer.
class SlotFader {
 public:
  /// Draws the fader in its row r and runs its pointer and typed entry.
  void draw(const ui::Rect& r);

  std::function<void(int param, float value)> onChange;
  ui::Rect rect;
};

}  // namespace tavi
