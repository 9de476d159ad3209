#pragma once

#include "ui/view.h"

struct ImDrawList;

namespace tavi::ui {

// The full-window root "##tavi.root" for one frame: backdrop, the frame glow
// and edge when framed, and the view in between with its content rectangle
// filled in. Settles the frame's dropped files afterwards.
void drawRoot(View* view, const FrameInfo& frame, bool framed);

// What stands still behind the view: the backdrop and, when framed, the
// frame glow. Drawn into the root window's list, or, where the host keeps
// it as a picture (UiContext::stillLayer), into that picture.
void drawStillLayer(ImDrawList* dl, const Rect& viewport, bool framed);

// The viewport inset by the window's margin (20 px, plus the 5 px frame when
// framed, times scale); never a negative size.
Rect contentRect(const Rect& viewport, float scale, bool framed);

}  // namespace tavi::ui
