#pragma once

#include "editor/editor_context.h"
#include "ui/rect.h"

namespace tavi {

// Page 1: the 64 slots of the sample pool, their tags and the toolbar that
// loads, assigns, splits and tags samples.
class SamplesView {
 public:
  explicit SamplesView(EditorContext* context) : context_(context) {}

  /// Draws the page into the content of the "Samples" panel.
  void draw(const ui::Rect& r);

 private:
  EditorContext* context_;
};

}  // namespace tavi
