#pragma once

#include "editor/bench/groove_view.h"
#include "ui/rect.h"

namespace tavi {

// Page 0, the sound bench: the hits of the current track, the current sound's
// anatomy with its chain and velocity tiles, and the groove of every track.
class BenchPage {
 public:
  /// Lays out and draws the page in r.
  void draw(ui::Rect& r);

  GrooveView groove;
  ui::Rect pageRect;
};

}  // namespace tavi
