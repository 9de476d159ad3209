/*
 * Packs its arguments into an InteractSpec of the Box kind and passes it to interact.
 */
#include "ui/widgets/box_item.h"

namespace tavi::ui {

Interaction interactBox(const char* id, const Rect& r, ImGuiMouseCursor cursor, const char* tooltip) {
  InteractSpec spec;
  spec.kind = InteractKind::Box;
  spec.rect = r;
  spec.cursor = cursor;
  spec.tooltip = tooltip;
  return interact(id, spec);
}

}  // namespace tavi::ui
