#pragma once

#include <chrono>

namespace tavi::ui {

// How often the window loop draws once nobody is at work in the window. Frames
// that only the view's own motion asks for (a playhead, lights in time with
// the music) look the same at 30 a second, and a window drawn without pause
// takes the cores that the audio thread needs, all the more under a software
// renderer or where the swap says it waits for the display and does not.
// Anything the user does brings the full rate back at once.
class FramePace {
 public:
  using Clock = std::chrono::steady_clock;
  // How long the window stays at full rate after the user's last doing.
  static constexpr Clock::duration kCalmAfter = std::chrono::seconds(1);
  // The least time between the starts of two frames once calm.
  static constexpr Clock::duration kCalmInterval = std::chrono::milliseconds(33);

  // Something the user follows frame by frame shows: a popup open, a flash
  // fading, an item held. Full rate now and for kCalmAfter after.
  void stir(Clock::time_point now) { calmFrom_ = now + kCalmAfter; }
  // A frame starts drawing now.
  void frameStarted(Clock::time_point now) {
    lastFrame_ = now;
    drawn_ = true;
  }
  // How long the loop waits before it starts the next frame: zero after
  // input within kCalmAfter (`inputLately`) or a stir, else what is left of
  // kCalmInterval since the last frame started.
  Clock::duration wait(Clock::time_point now, bool inputLately) const;

 private:
  Clock::time_point calmFrom_{};
  Clock::time_point lastFrame_{};
  bool drawn_ = false;
};

}  // namespace tavi::ui
