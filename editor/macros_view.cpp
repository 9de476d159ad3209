/*
 * Gives the macros strip an empty draw, which leaves `selectedMacro` unchanged.
 */
#include "editor/macros_view.h"

namespace tavi {

void MacrosView::draw(const ui::Rect&) { (void)context_; }

}  // namespace tavi
