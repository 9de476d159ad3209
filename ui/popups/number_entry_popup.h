#pragma once

#include <imgui.h>

#include "ui/param.h"
#include "ui/popups/popups.h"

namespace tavi::ui {

// Opens the type-a-value box for an id below an anchor point, filled with the
// Param's current text. Replaces any entry that is open.
void openNumberEntry(const char* id, ImVec2 anchor, Param& param);

// How far below its anchor point the box reaches: its gap and its height, scaled.
float numberEntryDrop();

// Runs the entry of an id; call it every frame once opened, inside the clip
// rectangle its owner draws in. Accepted after a valid value was typed and
// stored; Cancelled on Escape, a click elsewhere or text that is not a value,
// and when the box is no longer seen: its owner skipped a frame, its anchor
// lies outside the clip rectangle, or the window's size changed since it
// opened (what it was opened over may have moved away). An unseen box takes
// no key.
DialogResult numberEntry(const char* id, Param& param);
// The same for a box that belongs to a control: `control` is where its owner
// drew that control in this frame, empty where it drew none. The box moves
// with the control (a scroll takes both), and is cancelled, before it takes a
// key, where the control is not drawn, has changed its size (its values were
// laid out anew) or has carried the anchor out of the clip rectangle.
DialogResult numberEntry(const char* id, Param& param, const Rect& control);

// Whether a type-a-value box was drawn in this frame or the one before.
bool numberEntryShown();

}  // namespace tavi::ui
