#pragma once

#include "ui/rect.h"

namespace tavi::ui {

// A region the caller scrolls itself, by an offset in pixels, with a thin
// vertical bar at its side: the wheel over the region and a drag of the bar
// move it. Widgets that use the wheel themselves take it first (takeWheel),
// so the wheel over them never scrolls the region around them.

// The bar's handle for content of `content` pixels seen through `view`
// pixels, scrolled by `offset`; empty when everything shows.
Rect scrollThumb(const Rect& track, float view, float content, float offset);

/// Draws the bar in `track` and runs its drag: a press on the thumb drags it,
/// a press elsewhere on the track centres the thumb there first. Nothing when
/// everything shows. Returns the new offset, within 0 and content - view.
float verticalScrollBar(const char* id, const Rect& track, float view, float content, float offset);

/// The wheel over `region` moves the offset by `step` pixels a notch, within
/// 0 and `range`, unless a widget took the wheel this frame, a popup is over
/// the region or the pointer is elsewhere. Run it after the region's widgets.
float wheelScroll(const Rect& region, float offset, float step, float range);

/// A widget that uses the wheel takes it for this frame.
void takeWheel();
/// Whether a widget took the wheel this frame.
bool wheelTaken();

}  // namespace tavi::ui
