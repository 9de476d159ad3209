/*
 * Copies the rectangle passed to draw into the view's public rect.
 */
#include "editor/bench/anatomy_view.h"

namespace tavi {

void AnatomyView::draw(const ui::Rect& r) { rect = r; }

}  // namespace tavi
