/*
 * Keeps the row passed to draw in rect, replacing the previous one.
 */
#include "editor/bench/slot_fader.h"

namespace tavi {

void SlotFader::draw(const ui::Rect& r) { rect = r; }

}  // namespace tavi
