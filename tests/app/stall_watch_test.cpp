/*
 * Feeds tables of request counts and times to one StallWatch per case and checks that a stall is
 * reported only once the count has stood still longer than the limit in force.
 */
#include "app/stall_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavi::tm {
namespace {

using std::chrono::milliseconds;

TEST(StallWatch, OnlyACountStandingStillPastTheLimitIsAStall) {
  struct Seen {
    std::uint32_t count;
    int at;  // ms after the start
    bool stalled;
  };
  struct Case {
    const char* name;
    std::uint32_t start;
    std::vector<Seen> seen;
  };
  // Two requests past the start keep the 3000 ms limit, three bring the 500 ms one, and the limit
  // itself still passes: 600 - 100 is no stall, 601 - 100 is.
  const Case cases[] = {
      {"starting, a buffer's worth and a long wait",
       5,
       {{7, 10, false}, {7, 1500, false}, {7, 3010, false}, {7, 3011, true}}},
      {"starting, never a request", 5, {{5, 2900, false}, {5, 3001, true}}},
      {"steady, within the limit", 5, {{8, 100, false}, {8, 600, false}, {9, 1000, false}}},
      {"steady, past the limit", 5, {{8, 100, false}, {8, 600, false}, {8, 601, true}}},
      {"steady across the wrap", 0xFFFFFFFEu, {{1, 100, false}, {2, 550, false}, {2, 1051, true}}},
  };
  const StallWatch::Clock::time_point start{};
  for (const Case& c : cases) {
    StallWatch watch(milliseconds(500), milliseconds(3000));
    watch.restart(c.start, start);
    for (const Seen& s : c.seen)
      EXPECT_EQ(watch.stalled(s.count, start + milliseconds(s.at)), s.stalled) << c.name << " at " << s.at << " ms";
  }
}

}  // namespace
}  // namespace tavi::tm
