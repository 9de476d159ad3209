#pragma once

#include <imgui.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/rect.h"

namespace tavi::ui {

// Files dragged onto the window, as the platform layer reports them between
// frames and drop zones read them during a frame.
struct DroppedFiles {
  std::vector<std::string> paths;  // UTF-8 paths being dragged or dropped
  ImVec2 position{};               // pointer in client pixels
  bool hovering = false;           // a drag with these paths is over the window
  bool dropped = false;            // dropped; delivered during the next frame
  bool accepted = false;           // a zone took the drag in the last completed frame
  bool claimed = false;            // a zone took the drag during the current frame

  // A drag entered the window with these paths.
  void setHover(std::vector<std::string>&& newPaths, ImVec2 at);
  // The pointer moved during a drag.
  void setPosition(ImVec2 at);
  // The paths were let go at this position.
  void setDropped(ImVec2 at);
  // The drag left the window.
  void clear();
  // Settles the frame: remembers whether a zone accepted the drag and
  // forgets a drop that has now been delivered.
  void endFrame();
};

// What a drop zone sees this frame: matching files hovering over it, or
// dropped on it in the previous frame, with the matching paths.
struct DropResult {
  bool hovering = false;
  bool dropped = false;
  std::vector<std::string> paths;
};

// A rectangle that takes files whose names end in one of `extensions` (with
// their dot, compared without regard to case; none takes every file).
// Highlights itself while matching files hover over it.
DropResult dropZone(const Rect& zone, std::span<const std::string_view> extensions);

// Whether `path` ends in `extension`, ignoring ASCII case.
bool hasExtension(std::string_view path, std::string_view extension);

}  // namespace tavi::ui
