#include "editor/bench/bench_page.h"

namespace tavi {

void BenchPage::draw(ui::Rect& r) { pageRect = r; }

}  // namespace tavi
