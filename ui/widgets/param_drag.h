#pragma once

#include <string>

#include "ui/param.h"
#include "ui/rect.h"
#include "ui/widgets/item_box.h"

namespace tavi::ui {

// Look of a parameter drag field.
struct ParamDragStyle {
  Align align = Align::Start;   // horizontal placement in the area
  const char* label = nullptr;  // caption shown with the value
  bool large = false;           // big value with the label beside it
  bool flat = false;            // no frame, only a highlight under the pointer
  bool readOnly = false;        // shows the value, takes no input
  const char* tooltip = nullptr;
  float width = 0.0f;  // large style: the field's width at 100 %; 0 for its usual 92
};

struct ParamDragResult {
  bool changed = false;  // the Param's value was set this frame
  bool hovered = false;
  bool held = false;
};

// The value text a drag field shows: with a caption, the caption stands for
// the spec's unit text, so that is cut.
std::string dragFieldText(const Param& param, const char* label);

// A box showing a Param's value that changes it by dragging up and down
// (Shift for fine steps); a double click opens typing.
ParamDragResult paramDrag(const char* id, const Rect& area, Param& param, const ParamDragStyle& style);

}  // namespace tavi::ui
