#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/rect.h"

namespace tavi::ui {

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
