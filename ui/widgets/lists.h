#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>

#include "ui/rect.h"

namespace tavi::ui {

// A child window the caller draws into freely, scrolling over a declared height.
struct ScrollArea {
  float x = 0.0f;  // screen position of the content's top-left, scroll included
  float y = 0.0f;
  float width = 0.0f;  // usable content width
  float contentHeight = 0.0f;
  bool open = false;  // the child is visible
};

// Where the current scrolling window stands: its scroll, the most it can
// scroll, and its vertical scroll bar (empty when it shows none).
struct ScrollPosition {
  float y = 0.0f;
  float maxY = 0.0f;
  Rect bar{};
};

// One row of a row list as its painter sees it.
struct ListRow {
  std::int32_t index = 0;
  Rect rect;
  bool selected = false;
  bool hovered = false;
};

struct RowListResult {
  bool selectionChanged = false;
  std::int32_t doubleClickedRow = -1;
  std::int32_t rightClickedRow = -1;
};

// Paints one visible row.
using RowPainter = std::function<void(ImDrawList*, const ListRow&)>;

// Opens a scroll area over r. Always follow with endScrollArea.
ScrollArea beginScrollArea(const char* id, const Rect& r, float contentHeight);
// Declares the content height and closes the area.
void endScrollArea(const ScrollArea& area);
// The scroll of the window being drawn (a scroll area between its begin and end).
ScrollPosition scrollPosition();
// A scrolling list of equal rows with one selection; only visible rows are
// touched. rowHeight is at 100 % scale.
RowListResult rowList(const char* id, const Rect& r, int count, int* selected, float rowHeight,
                      const RowPainter& painter);

}  // namespace tavi::ui
