/*
 * Evaluates both stored pointers without dereferencing them; its methods change no state.
 */
#include "editor/bench/bench_controller.h"

namespace tavi {

void BenchController::wire() { (void)context_, (void)page_; }

void BenchController::refresh() {}

void BenchController::tickLive() {}

void BenchController::drawTrackPopups() {}

}  // namespace tavi
