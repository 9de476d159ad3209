#pragma once

#include "editor/number_entry.h"
#include "ui/rect.h"

namespace tavi {

// The VELOCITY tile: what opens as a hit gets harder, and the sample layers
// of a sampler sound.
class VelocityTile {
 public:
  /// The pointer on the tile's rect; first of the tile's calls each frame.
  void handleInput();
  /// Paints the tile in rect on the current window's draw list.
  void draw();
  /// Opens the menu asked for this frame and runs the open menus.
  void drawPopups();

  ui::Rect rect;  // written by the bench page every frame
  NumberEntry entry;
};

}  // namespace tavi
