/*
 * Gives zero at full rate or before the first frame, else the rest of the calm interval: 10 ms
 * after a frame started, 23 ms remain.
 */
#include "ui/window/frame_pace.h"

namespace tavi::ui {

FramePace::Clock::duration FramePace::wait(Clock::time_point now, bool inputLately) const {
  if (inputLately || now < calmFrom_ || !drawn_) return Clock::duration::zero();
  const Clock::time_point due = lastFrame_ + kCalmInterval;
  return now < due ? due - now : Clock::duration::zero();
}

}  // namespace tavi::ui
