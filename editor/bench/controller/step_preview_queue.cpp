/*
 * Keeps one pending bit a step beside its stored job, so a step put twice leaves one job, the
 * newer.
 */
#include "editor/bench/controller/step_preview_queue.h"

#include <algorithm>

namespace tavi {

void StepPreviewQueue::put(int step, const tm::Sound& sound, const tm::ParamRand* entries, int count) {
  if (step < 0 || step >= kSteps) return;
  Job& job = jobs_[static_cast<std::size_t>(step)];
  job.sound = sound;
  job.count = std::clamp(count, 0, kMaxRands);
  std::copy_n(entries, job.count, job.entries.begin());
  pending_ |= 1u << step;
}

int StepPreviewQueue::take() {
  for (int n = 0; n < kSteps; ++n) {
    // With cursor_ at 14 the steps are tried as 14, 15, 0, 1 and so on up to 13.
    const int step = (cursor_ + n) % kSteps;
    if ((pending_ >> step & 1u) == 0) continue;
    pending_ &= ~(1u << step);
    cursor_ = (step + 1) % kSteps;
    return step;
  }
  return -1;
}

}  // namespace tavi
