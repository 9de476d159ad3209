#pragma once

#include "editor/editor_context.h"
#include "ui/rect.h"

namespace tavi {

// The strip of the part's four macros under every page: a card with a fader
// per macro and the selected macro's destinations.
class MacrosView {
 public:
  explicit MacrosView(EditorContext* context) : context_(context) {}

  /// Draws the strip into the content of the "Macros" panel.
  void draw(const ui::Rect& r);

  int selectedMacro = -1;  // card whose destinations are listed; -1 none

 private:
  EditorContext* context_;
};

}  // namespace tavi
