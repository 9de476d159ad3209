#pragma once

namespace tavi {

// The retrig rates a hit steps through, in ticks of 1/96 of a quarter note,
// slowest first; "faster" moves one entry on, wrapping.
struct RetrigRate {
  int ticks;
  const char* label;
};

inline constexpr int retrigRateCount = 8;
inline constexpr RetrigRate retrigRates[retrigRateCount] = {{96, "1/4"},  {48, "1/8"},   {32, "1/8T"}, {24, "1/16"},
                                                            {16, "1/16T"}, {12, "1/32"}, {8, "1/32T"}, {6, "1/64"}};

// A step that never had its rate set stores 0; the groove shows it as a
// sixteenth, and stepping the rate starts from what it shows.
inline constexpr int defaultRetrigTicks = 24;
constexpr int shownRetrigTicks(int stored) { return stored != 0 ? stored : defaultRetrigTicks; }

/// Index of the rate nearest to `ticks`; the earlier entry wins a tie.
constexpr int nearestRetrigRate(int ticks) {
  const auto distance = [ticks](int i) {
    return retrigRates[i].ticks > ticks ? retrigRates[i].ticks - ticks : ticks - retrigRates[i].ticks;
  };
  int best = 0;
  for (int i = 1; i < retrigRateCount; ++i)
    if (distance(i) < distance(best)) best = i;
  return best;
}

/// The ticks one rate faster (or slower) than the entry nearest to `ticks`;
/// a stored 0 steps from the sixteenth it shows.
constexpr int steppedRetrigRate(int ticks, bool faster) {
  const int next = (nearestRetrigRate(shownRetrigTicks(ticks)) + (faster ? 1 : retrigRateCount - 1)) % retrigRateCount;
  return retrigRates[next].ticks;
}

}  // namespace tavi
