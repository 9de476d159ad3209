#pragma once

#include "engine/dsp/drum/dc_blocker.h"

namespace tavi::tm {

// The last part of the drum machine's mix over a run of frames: each frame
// through the output's DC blocker, times the gain, added to the left channel
// and the same to the right. The blocker waits on the frame before, so alone
// in its loop it leaves the processor idle; the machine hands it on to the
// next run's own frame-by-frame loop instead, where its wait and the body's
// overlap.
struct MixTail {
  const float* in = nullptr;  // each frame's value before the blocker
  float* left = nullptr;
  float* right = nullptr;  // null when there is no right channel
  DcBlocker* blocker = nullptr;
  float gain = 0.0f;
  int count = 0;  // frames still to go: 0 when there is nothing
};

// One frame into the DC blocker, times the gain, added at frame `i` of the
// left channel and of the right when there is one.
[[gnu::always_inline]] inline void mixThroughBlocker(DcBlocker& blocker, float in, float gain, float* left,
                                                     float* right, int i) noexcept {
  const float out = blocker.step(in) * gain;
  left[i] += out;
  if (right != nullptr) right[i] += out;
}

// Goes through a MixTail with the blocker's state in locals: step(n) for
// n = 0, 1, 2 ... in order, then finish() from where the steps stopped.
// Without a tail every step does nothing.
class MixTailSteps {
 public:
  explicit MixTailSteps(MixTail* tail) noexcept
      : tail_(tail != nullptr && tail->count > 0 ? tail : nullptr),
        steps_(tail_ != nullptr ? *tail_ : MixTail{}),
        blocker_(tail_ != nullptr ? *tail_->blocker : DcBlocker{}) {}

  [[gnu::always_inline]] void step(int n) noexcept {
    if (n >= steps_.count) return;
    mixThroughBlocker(blocker_, steps_.in[n], steps_.gain, steps_.left, steps_.right, n);
  }

  // The frames from `from` on, then the blocker's state back: the tail is done.
  void finish(int from) noexcept {
    if (tail_ == nullptr) return;
    for (int n = from; n < steps_.count; ++n) step(n);
    *tail_->blocker = blocker_;
    tail_->count = 0;
  }

 private:
  MixTail* tail_;
  MixTail steps_;
  DcBlocker blocker_;
};

}  // namespace tavi::tm
