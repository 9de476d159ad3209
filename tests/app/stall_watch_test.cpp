#include "app/stall_watch.h"

#include <gtest/gtest.h>

namespace tavi::tm {
namespace {

using std::chrono::milliseconds;

TEST(StallWatch, OnlyACountStandingStillPastTheLimitIsAStall) {
  struct Case {
    const char* name;
    std::uint32_t count;  // seen at `at`, after the watch restarted from 7 at 0 ms
    int at;
    bool stalled;
  };
  const Case cases[] = {
      {"still, within the limit", 7, 400, false},
      {"still, at the limit", 7, 500, false},
      {"still, past the limit", 7, 501, true},
      {"moved late", 8, 2000, false},
  };
  const StallWatch::Clock::time_point start{};
  for (const Case& c : cases) {
    StallWatch watch(milliseconds(500));
    watch.restart(7, start);
    EXPECT_EQ(watch.stalled(c.count, start + milliseconds(c.at)), c.stalled) << c.name;
  }
  // A move restarts the half second from when it was seen.
  StallWatch watch(milliseconds(500));
  watch.restart(0xFFFFFFFFu, start);
  EXPECT_FALSE(watch.stalled(0, start + milliseconds(450)));
  EXPECT_FALSE(watch.stalled(0, start + milliseconds(900)));
  EXPECT_TRUE(watch.stalled(0, start + milliseconds(951)));
}

}  // namespace
}  // namespace tavi::tm
