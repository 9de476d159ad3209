/*
 * Narrows the files dragged over or dropped on the window to those a zone takes. It reads the
 * context's shared droppedFiles record and writes back only the claimed mark, set when at least
 * one path matches.
 */
#include "ui/widgets/drop_zone.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>

#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"

namespace tavi::ui {

bool hasExtension(std::string_view path, std::string_view extension) {
  if (extension.size() > path.size()) return false;
  std::string_view tail = path.substr(path.size() - extension.size());
  // Both ranges have the same length here. The casts matter because std::tolower is undefined for
  // negative char values, which bytes outside ASCII can be.
  return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

DropResult dropZone(const Rect& zone, std::span<const std::string_view> extensions) {
  DropResult result;
  DroppedFiles& files = context()->droppedFiles;
  const ImVec2 p = files.position;
  bool inside = p.x >= zone.x && p.x < zone.x + zone.w && p.y >= zone.y && p.y < zone.y + zone.h;
  // A drop needs the hovering flag too; with dropped alone the result stays empty.
  if (!files.hovering || !inside) return result;
  for (const std::string& path : files.paths) {
    bool matches = extensions.empty() || std::any_of(extensions.begin(), extensions.end(), [&](std::string_view ext) {
                     return hasExtension(path, ext);
                   });
    if (matches) result.paths.push_back(path);
  }
  if (result.paths.empty()) return result;
  files.claimed = true;
  result.dropped = files.dropped;
  result.hovering = !files.dropped;
  if (result.hovering) dropHighlight(ImGui::GetWindowDrawList(), zone);
  return result;
}

}  // namespace tavi::ui
