#pragma once

#include <imgui.h>

#include "ui/rect.h"
#include "ui/view.h"

namespace tavi::ui {

// A glyph painter as a plain function, for the caption's fixed icons.
using CaptionGlyph = void (*)(ImDrawList*, const Rect&, unsigned);

// One caption button over r; true when clicked (released over it).
bool captionButton(const char* id, const Rect& r, CaptionGlyph glyph, const char* tooltip, bool danger);
// Minimise, maximise or restore, and close at the right end of the row,
// driving the frame's window. Returns the width taken from the right: 0 and
// nothing drawn without window controls, else 96 px times scale.
float drawCaptionButtons(const FrameInfo& frame, const Rect& row);

}  // namespace tavi::ui
