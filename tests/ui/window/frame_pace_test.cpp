/*
 * Checks the wait FramePace gives before the next frame, feeding it made-up moments so that no
 * test sleeps or reads the real clock.
 */
#include "ui/window/frame_pace.h"

#include <gtest/gtest.h>

namespace tavi::ui {
namespace {

using std::chrono::milliseconds;
using Clock = FramePace::Clock;

// A clock of the test's own: moments counted from an arbitrary start.
Clock::time_point at(int ms) { return Clock::time_point{} + std::chrono::hours(1) + milliseconds(ms); }

TEST(FramePace, CalmFramesStartAtLeast33MillisecondsApartAndAnyDoingEndsTheWait) {
  struct Case {
    const char* what;
    int stirredAt;  // -1: never
    bool inputLately;
    int now;        // the last frame started at 1000
    int waitMs;
  };
  // Calm waits are what is left of 33 ms since the frame at 1000: at 1020, 1033 - 1020 = 13, and
  // never below zero. A stir at 2 is 999 ms old at 1001 and still cancels the wait; at 1 it is
  // exactly 1000 ms old and no longer does.
  const Case cases[] = {
      {"calm, 1 ms after a frame", -1, false, 1001, 32},
      {"calm, 20 ms after", -1, false, 1020, 13},
      {"calm, 33 ms after", -1, false, 1033, 0},
      {"calm, long after", -1, false, 5000, 0},
      {"input within the last second", -1, true, 1001, 0},
      {"a popup, flash or drag this pass", 1001, false, 1001, 0},
      {"one 999 ms ago", 2, false, 1001, 0},
      {"one a second ago", 1, false, 1001, 32},
  };
  for (const Case& c : cases) {
    FramePace pace;
    if (c.stirredAt >= 0) pace.stir(at(c.stirredAt));
    pace.frameStarted(at(1000));
    EXPECT_EQ(pace.wait(at(c.now), c.inputLately), milliseconds(c.waitMs)) << c.what;
  }
}

// With no frameStarted before it, wait has no earlier start to count from and must give zero even
// without input.
TEST(FramePace, TheFirstFrameNeverWaits) {
  FramePace pace;
  EXPECT_EQ(pace.wait(at(0), false), Clock::duration::zero());
}

}  // namespace
}  // namespace tavi::ui
