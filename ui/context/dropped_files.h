#pragma once

#include <imgui.h>

#include <string>
#include <vector>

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

}  // namespace tavi::ui
