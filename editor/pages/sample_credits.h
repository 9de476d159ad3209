#pragma once

#include "engine/model/project.h"
#include "ui/rect.h"

namespace tavi {

// The strip at the foot of the window that credits the factory sample
// collections the project uses.
class SampleCredits {
 public:
  void draw(const ui::Rect& r, const tm::Project& project);
};

}  // namespace tavi
