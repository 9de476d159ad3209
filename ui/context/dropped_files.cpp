/*
 * Carries a drag from window events to drop zones, with endFrame closing each frame.
 */
#include "ui/context/dropped_files.h"

namespace tavi::ui {

void DroppedFiles::setHover(std::vector<std::string>&& newPaths, ImVec2 at) {
  paths = std::move(newPaths);
  position = at;
  hovering = true;
}

void DroppedFiles::setPosition(ImVec2 at) { position = at; }

void DroppedFiles::setDropped(ImVec2 at) {
  position = at;
  dropped = true;
}

void DroppedFiles::clear() {
  paths.clear();
  hovering = false;
  dropped = false;
  accepted = false;
}

void DroppedFiles::endFrame() {
  // Read before claimed is reset, so acceptance shows one frame late.
  accepted = hovering && claimed;
  claimed = false;
  // Comes last because clear also resets accepted.
  if (dropped) clear();
}

}  // namespace tavi::ui
