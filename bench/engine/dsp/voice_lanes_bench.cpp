// One stage of four drum voices, the exciters' centre and side band filters,
// run the way the engine runs it today (voice after voice, centre and side as
// the two lanes of one tick) against the four voices side by side (the four
// centres in one tick, the four sides in another). Both give the same bits;
// the second is what rendering voices of one structure together would buy
// this stage. "x_realtime" is seconds of audio per second of CPU for the four
// voices together, 64-frame runs at 48 kHz.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/dsp/maths/drum_svf.h"

namespace tavi::tm {
namespace {

constexpr int voices = 4;
constexpr int runFrames = 64;
constexpr double sampleRate = 48000.0;

// Four voices' filter pairs, tuned apart, with a run of noise for each.
struct Rig {
  std::array<DrumSvf, voices> centre;
  std::array<DrumSvf, voices> side;
  std::vector<float> centreIn = std::vector<float>(voices * runFrames);
  std::vector<float> sideIn = std::vector<float>(voices * runFrames);
  std::vector<float> out = std::vector<float>(2 * voices * runFrames);  // [voice][frame][centre, side]

  Rig() {
    for (int v = 0; v < voices; ++v) {
      centre[v].set(2000.0f + 500.0f * static_cast<float>(v), 2.0f, sampleRate);
      side[v] = centre[v];
    }
    std::uint32_t state = 1;
    const auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    };
    for (float& x : centreIn) x = next();
    for (float& x : sideIn) x = next();
  }

  // Today: a voice's centre and side in the two lanes of one tick.
  void voiceByVoice() {
    for (int v = 0; v < voices; ++v) {
      DrumSvf* const pair[2] = {&centre[v], &side[v]};
      DrumSvfLanes lanes;
      lanes.load(pair, 2);
      for (int n = 0; n < runFrames; ++n) {
        const int at = v * runFrames + n;
        const DrumSvfLanes::Out y = lanes.tick(FloatLanes{centreIn[at], sideIn[at], 0.0f, 0.0f});
        out[2 * at] = y.bp[0];
        out[2 * at + 1] = y.bp[1];
      }
      lanes.store(pair, 2);
    }
  }

  // Voices in lanes: the four centres in one tick, the four sides in another.
  void voicesInLanes() {
    DrumSvf* const centres[voices] = {&centre[0], &centre[1], &centre[2], &centre[3]};
    DrumSvf* const sides[voices] = {&side[0], &side[1], &side[2], &side[3]};
    DrumSvfLanes a;
    DrumSvfLanes b;
    a.load(centres, voices);
    b.load(sides, voices);
    for (int n = 0; n < runFrames; ++n) {
      const DrumSvfLanes::Out yc = a.tick(FloatLanes{centreIn[n], centreIn[runFrames + n], centreIn[2 * runFrames + n],
                                                     centreIn[3 * runFrames + n]});
      const DrumSvfLanes::Out ys = b.tick(
          FloatLanes{sideIn[n], sideIn[runFrames + n], sideIn[2 * runFrames + n], sideIn[3 * runFrames + n]});
      for (int v = 0; v < voices; ++v) {
        out[2 * (v * runFrames + n)] = yc.bp[v];
        out[2 * (v * runFrames + n) + 1] = ys.bp[v];
      }
    }
    a.store(centres, voices);
    b.store(sides, voices);
  }
};

void countRealtime(benchmark::State& state) {
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * runFrames / sampleRate, benchmark::Counter::kIsRate);
}

void bandFilters(benchmark::State& state) {
  const bool inLanes = state.range(0) != 0;
  // Both ways must agree to the bit, run after run.
  Rig check;
  Rig reference;
  for (int run = 0; run < 3; ++run) {
    check.voicesInLanes();
    reference.voiceByVoice();
    if (check.out != reference.out) {
      state.SkipWithError("voices in lanes differ from voice by voice");
      return;
    }
  }
  Rig rig;
  for (auto _ : state) {
    if (inLanes) {
      rig.voicesInLanes();
    } else {
      rig.voiceByVoice();
    }
    benchmark::DoNotOptimize(rig.out.data());
  }
  countRealtime(state);
}

BENCHMARK(bandFilters)->ArgName("voices_in_lanes")->Arg(0)->Arg(1);

}  // namespace
}  // namespace tavi::tm
