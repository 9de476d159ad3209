#pragma once

#include "ui/rect.h"
#include "ui/widgets/interaction.h"

namespace tavi {

/// One rectangular pointer item of a bench panel: exactly r, free dragging,
/// the cursor (-1: the arrow) and an optional tooltip.
inline ui::Interaction boxInteraction(const char* id, const ui::Rect& r, int cursor, const char* tooltip) {
  ui::InteractSpec spec;
  spec.kind = ui::InteractKind::Box;
  spec.rect = r;
  spec.slop = 8.0f;
  spec.axis = ui::DragAxis::Free;
  spec.cursor = cursor;
  spec.tooltip = tooltip;
  return ui::interact(id, spec);
}

}  // namespace tavi
