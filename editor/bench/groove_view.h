#pragma once

#include <cstdint>

#include "ui/rect.h"

namespace tavi {

// The 16 hits of the current track: cells to toggle and select, drags for
// micro-timing and retrigs, the loop length tab.
class GrooveView {
 public:
  void draw(const ui::Rect& r);

  std::int32_t playingStep = -1;  // the step the playhead is in; -1 while stopped
};

}  // namespace tavi
