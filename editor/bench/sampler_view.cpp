#include "editor/bench/sampler_view.h"

namespace tavi {

void SamplerView::draw(const ui::Rect& r) { rect = r; }

}  // namespace tavi
