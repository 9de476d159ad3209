// Works out the most hits one track can keep waiting in the sequencer when
// the tempo may move anywhere within a range, the figure kMostHitsWaiting in
// engine/sequencer/step_scheduler.h rests on. Built with the benchmarks and
// run by hand:
//   build/release/bench/engine/engine_pending_room_bound [tempo ratio = 6] [steps a loop = 48] [grid = 0.02]
// With a ratio of 1 (one tempo) it gives 651, the figure for a steady tempo.
//
// Everything is counted in the track's steps. A step's length is fixed when
// it is queued, as a factor between 1 (the fastest tempo) and the ratio; its
// hits lie on its own grid at that length, each at most `kLate` steps late.
// Going back from the newest step, the step that started T ago at length b
// still waits on the hits lying more than T / b - kLate steps into its grid,
// and the step before it started T + b ago. Each step's length and retrig
// rate are chosen to keep the most hits waiting (a dynamic programme over
// the loop place and T on a grid, rounding T down, so that the grid only
// ever adds hits).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kLate = 1.3;        // micro-timing 0.5, timing randomness 0.5, swing 0.3
constexpr int kMostHitsPerStep = 32;
constexpr int kMostTicks = 192;      // retrig ticks, 24 to a step
constexpr double kTicksPerStep = 24.0;

// Hits of one step before the loop's end (`left` steps away) lying later
// than `elapsed` - kLate steps into its grid, at the retrig rate that keeps
// the most.
int mostWaiting(int left, double elapsed) {
  int best = 0;
  for (int ticks = 1; ticks <= kMostTicks; ++ticks) {
    int n = 0;
    for (int h = 0; h < kMostHitsPerStep; ++h) {
      const double at = h * ticks / kTicksPerStep;
      if (at >= left) break;
      n += at + kLate > elapsed ? 1 : 0;
    }
    best = std::max(best, n);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const double ratio = argc > 1 ? std::atof(argv[1]) : 6.0;
  const int loop = argc > 2 ? std::atoi(argv[2]) : 48;
  const double grid = argc > 3 ? std::atof(argv[3]) : 0.02;
  if (ratio < 1.0 || loop < 1 || grid <= 0.0) return 1;

  // Waiting hits by steps left in the loop and elapsed time on a finer grid.
  const double eGrid = grid / 4;
  const int eCount = static_cast<int>(std::ceil((loop + kLate + 1) / eGrid)) + 1;
  std::vector<std::vector<int>> waiting(static_cast<std::size_t>(loop) + 1, std::vector<int>(static_cast<std::size_t>(eCount)));
  for (int left = 1; left <= loop; ++left) {
    for (int e = 0; e < eCount; ++e) waiting[left][e] = mostWaiting(left, e * eGrid);
  }
  const auto hitsOf = [&](int left, double elapsed) {
    const int e = static_cast<int>(std::floor(std::max(elapsed, 0.0) / eGrid));
    return e < eCount ? waiting[left][e] : 0;
  };

  // best[p][t]: the most hits waiting on the step at loop place p that
  // started t grid points ago and on every step before it.
  const int tCount = static_cast<int>(std::ceil(ratio * (loop + kLate + 1) / grid)) + 1;
  const int lengths = static_cast<int>(std::round((ratio - 1.0) / grid)) + 1;
  std::vector<std::vector<int>> best(static_cast<std::size_t>(loop), std::vector<int>(static_cast<std::size_t>(tCount) + 1));
  for (int t = tCount - 1; t >= 0; --t) {
    for (int p = 0; p < loop; ++p) {
      int most = 0;
      for (int b = 0; b < lengths; ++b) {
        const double length = 1.0 + b * grid;
        const int before = t + static_cast<int>(std::floor(length / grid + 1e-9));
        const int earlier = before < tCount ? best[(p + loop - 1) % loop][before] : 0;
        most = std::max(most, hitsOf(loop - p, t * grid / length) + earlier);
      }
      best[p][t] = most;
    }
  }

  // The newest step is queued but has not started: all its hits wait, and
  // the step before it started at most one step ago, at the worst just now.
  int most = 0;
  for (int p = 0; p < loop; ++p) most = std::max(most, hitsOf(loop - p, -1.0) + best[(p + loop - 1) % loop][0]);
  std::printf("tempo ratio %.2f, %d steps a loop, grid %.3f: at most %d hits of one track wait\n", ratio, loop, grid,
              most);
  return 0;
}
