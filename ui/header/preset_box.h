#pragma once

#include <string_view>

#include "ui/rect.h"

namespace tavi::ui {

// What the document field of the header shows.
struct PresetBox {
  std::string_view name;  // "Untitled" is shown when empty
  bool dirty = false;
  bool showPreviousNext = false;
  bool showSave = false;
  const char* nameTooltip = nullptr;
};

// Which parts of the box were clicked this frame.
struct PresetBoxResult {
  bool nameClicked = false;
  bool previousClicked = false;
  bool nextClicked = false;
  bool saveClicked = false;
};

// The width the box asks for: room for a name of about 25 characters,
// its padding and the buttons. It does not follow the name shown, so the
// buttons stay put from one document to the next; a longer name is cut.
float presetBoxWidth(const PresetBox& box);
// The least width the box keeps: six characters of the name and its
// ellipsis, the padding and the buttons.
float presetBoxLeastWidth(const PresetBox& box);
// The document's name with an unsaved-changes dot, and its buttons; only
// draws and reports clicks. A cut name shows whole in the name's tooltip.
PresetBoxResult drawPresetBox(const char* id, const Rect& area, const PresetBox& box);

}  // namespace tavi::ui
