#pragma once

#include <imgui.h>

#include "ui/param.h"
#include "ui/popups.h"

namespace tavi::ui {

// Opens the type-a-value box for an id below an anchor point, filled with the
// Param's current text. Replaces any entry that is open.
void openNumberEntry(const char* id, ImVec2 anchor, Param& param);

// How far below its anchor point the box reaches: its gap and its height, scaled.
float numberEntryDrop();

// Runs the entry of an id; call it every frame once opened, inside the clip
// rectangle its owner draws in. Accepted after a valid value was typed and
// stored; Cancelled on Escape, a click elsewhere or text that is not a value,
// and when the box is no longer seen: its owner skipped a frame, or its
// anchor lies outside the clip rectangle. An unseen box takes no key.
DialogResult numberEntry(const char* id, Param& param);

// Whether a type-a-value box was drawn in this frame or the one before.
bool numberEntryShown();

}  // namespace tavi::ui
