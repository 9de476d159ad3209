#include "editor/pages/sample_credits.h"

namespace tavi {

void SampleCredits::draw(const ui::Rect&, const tm::Project&) {}

}  // namespace tavi
