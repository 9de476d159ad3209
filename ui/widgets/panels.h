#pragma once

#include <imgui.h>

#include <cstdint>
#include <string_view>

#include "ui/rect.h"

namespace tavi::ui {

// A framed card for one block of a page. Draws itself on construction and
// clips what follows to its content; on destruction it lifts the clip and,
// when dimFrom was set, fades everything drawn since that vertex.
class Panel {
 public:
  // Draws the card into the current window and clips to its content.
  Panel(const Rect& r, std::string_view title, bool flat);
  // Pops the clip rect and fades from dimFrom.
  ~Panel();
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  Rect rect;
  Rect content;
  ImDrawList* drawList = nullptr;
  // -1, or the first vertex of drawList to show faded (the owner sets it to
  // the vertex count where its content starts to look disabled).
  std::int32_t dimFrom = -1;
};

// Draws a card and returns its content rectangle.
Rect drawPanel(ImDrawList* dl, const Rect& r, std::string_view title, bool flat);

// The title row of a card.
Rect panelTitleRect(const Rect& r);

}  // namespace tavi::ui
