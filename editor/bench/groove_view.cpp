/*
 * Defines the view's per-frame draw with an empty body.
 */
#include "editor/bench/groove_view.h"

namespace tavi {

void GrooveView::draw(const ui::Rect&) {}

}  // namespace tavi
