#pragma once

#include <string>

#include "ui/rect.h"
#include "ui/widgets/item_box.h"

namespace tavi::ui {

// Look of a single-line text field.
struct TextFieldStyle {
  SizeSpec width{};
  Align align = Align::Start;
  const char* placeholder = nullptr;  // shown while the field is empty
  bool mono = false;                  // monospaced text
  bool numeric = false;               // only characters of decimal numbers
  bool compact = false;               // 18 instead of 24 px high
  const char* tooltip = nullptr;
};

// What happened to a text field this frame.
enum class TextFieldResult : int { Idle = 0, Edited = 1, Committed = 2, Cancelled = 3, Left = 4 };

// A styled single-line input editing *text in place.
TextFieldResult textField(const char* id, const Rect& area, std::string* text, const TextFieldStyle& style);

}  // namespace tavi::ui
