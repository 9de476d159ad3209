#include "editor/pages/samples_view.h"

namespace tavi {

void SamplesView::draw(const ui::Rect&) { (void)context_; }

}  // namespace tavi
