#pragma once

#include <imgui.h>

#include "ui/rect.h"
#include "ui/widgets/buttons.h"

namespace tavi::ui {

// The chrome's icons, drawn with code into the rect a button hands them. The
// colour arrives already packed in the draw list's byte order.

// Three horizontal bars: the main-menu button.
void paintMenu(ImDrawList* dl, const Rect& r, unsigned colour);
// A right-pointing triangle.
void paintPlay(ImDrawList* dl, const Rect& r, unsigned colour);
// Two rounded bars.
void paintPause(ImDrawList* dl, const Rect& r, unsigned colour);
// A bar and a left-pointing triangle: back to the start.
void paintRewind(ImDrawList* dl, const Rect& r, unsigned colour);
// The record dot; red while recording whatever colour the button asks for.
GlyphPainter paintRecord(bool recording);
// An open circle with an arrow head at its start.
void paintLoop(ImDrawList* dl, const Rect& r, unsigned colour);
// Upper half arc with its head on the left (undo) or the right (redo).
void paintUndoArrow(ImDrawList* dl, const Rect& r, unsigned colour, bool redo);
// The undo arrow.
void paintUndo(ImDrawList* dl, const Rect& r, unsigned colour);
// The redo arrow.
void paintRedo(ImDrawList* dl, const Rect& r, unsigned colour);
// An open chevron whose tip points along (dx, dy).
void paintChevron(ImDrawList* dl, const Rect& r, unsigned colour, ImVec2 direction);
// Chevron pointing right: next.
void paintChevronRight(ImDrawList* dl, const Rect& r, unsigned colour);
// Chevron pointing left: previous.
void paintChevronLeft(ImDrawList* dl, const Rect& r, unsigned colour);
// A downward arrow into a tray.
void paintSave(ImDrawList* dl, const Rect& r, unsigned colour);
// A cross corner to corner.
void paintClose(ImDrawList* dl, const Rect& r, unsigned colour);
// The outline of the rect.
void paintMaximise(ImDrawList* dl, const Rect& r, unsigned colour);
// A front window with a second one peeking out behind it.
void paintRestore(ImDrawList* dl, const Rect& r, unsigned colour);
// One horizontal stroke through the middle.
void paintMinimise(ImDrawList* dl, const Rect& r, unsigned colour);

}  // namespace tavi::ui
