#pragma once

#include <array>
#include <cstdint>

#include "engine/model/sound.h"
#include "engine/model/step.h"

namespace tavi {

// The hits' pictures still to render, one job a step: the sound the hit plays
// and the randomisations it breathes with, as they were when the job was put.
// Jobs are taken round the 16 steps from where the last one was taken, so a
// refresh that comes every frame (a knob being dragged) still brings every
// hit's picture up to date in turn instead of only the first few.
class StepPreviewQueue {
 public:
  static constexpr int kSteps = 16;
  static constexpr int kMaxRands = 16;

  struct Job {
    tm::Sound sound;
    std::array<tm::ParamRand, kMaxRands> entries{};
    int count = 0;  // 0: one picture of the sound; else eight randomised ones
  };

  /// Replaces the step's job; steps outside 0..15 are ignored.
  void put(int step, const tm::Sound& sound, const tm::ParamRand* entries, int count);
  void clear() { pending_ = 0; }
  bool empty() const { return pending_ == 0; }
  /// Makes the next search start at `step` (the hit being edited shows first).
  void startFrom(int step) {
    if (step >= 0 && step < kSteps) cursor_ = step;
  }
  /// The next step with a job, counting on from the last one taken, and
  /// takes it off the queue; -1 when there is none. Its job stays readable
  /// through `job` until the step is put again.
  int take();
  const Job& job(int step) const { return jobs_[static_cast<std::size_t>(step)]; }

 private:
  std::array<Job, kSteps> jobs_{};
  std::uint32_t pending_ = 0;
  int cursor_ = 0;  // where the next search starts
};

}  // namespace tavi
