#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/dsp/core/machine.h"
#include "engine/dsp/core/param_info.h"
#include "engine/dsp/core/param_layers.h"
#include "engine/model/sample_table.h"

// Small measuring tools shared by the DSP tests.
namespace tavi::tm::test {

inline constexpr double rate = 48000.0;

// Writes the defaults of `count` table rows into row 0 of `layers` from `base` on.
inline void writeDefaults(ParamLayers& layers, const ParamInfo* rows, int count, int base) {
  for (int i = 0; i < count; ++i) layers.rows[0][base + i] = rows[i].defaultValue;
}

// Frequency of a periodic signal from its rising zero crossings in [from, to).
inline double measureFrequency(const std::vector<float>& x, int from, int to, double sampleRate) {
  double first = -1.0;
  double last = -1.0;
  int periods = -1;
  for (int n = from + 1; n < to; ++n) {
    if (x[n - 1] < 0.0f && x[n] >= 0.0f) {
      const double at = (n - 1) + x[n - 1] / (x[n - 1] - x[n]);
      if (first < 0.0) first = at;
      last = at;
      ++periods;
    }
  }
  return periods > 0 ? periods * sampleRate / (last - first) : 0.0;
}

// Steady-state gain of `process` (float -> float, one sample at a time) for a
// sine at `hz`, measured after the filter has settled.
template <typename Process>
double sineGain(Process&& process, double hz, double sampleRate) {
  const int settle = static_cast<int>(sampleRate * 0.5);
  const int measure = static_cast<int>(sampleRate * 0.5);
  double peak = 0.0;
  for (int n = 0; n < settle + measure; ++n) {
    const double y = process(static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * n / sampleRate)));
    if (n >= settle) peak = std::max(peak, std::fabs(y));
  }
  return peak;
}

// True when no value is a denormal (those would make the render path crawl).
inline bool noSubnormals(const float* x, int n) {
  for (int i = 0; i < n; ++i) {
    if (std::fpclassify(x[i]) == FP_SUBNORMAL) return false;
  }
  return true;
}

// Rows of a machine's table set to chosen values over its defaults, named for
// failure messages.
struct ParamCase {
  std::string what;
  std::vector<std::pair<int, float>> rows;  // (row, value)
};

// Writes the case's values over row 0 of `layers` from `base` on.
inline void applyCase(ParamLayers& layers, const ParamCase& c, int base = 0) {
  for (const auto& [row, value] : c.rows) layers.rows[0][base + row] = value;
}

// Every row at its minimum, maximum and default alone, the others at their
// defaults; then all rows at their minimum, all at their maximum and all at
// their default together.
inline std::vector<ParamCase> limitCases(const ParamInfo* rows, int count) {
  std::vector<ParamCase> cases;
  for (int p = 0; p < count; ++p) {
    const ParamInfo& info = rows[p];
    for (float v : {info.minValue, info.maxValue, info.defaultValue})
      cases.push_back({std::string(info.id) + " = " + std::to_string(v), {{p, v}}});
  }
  ParamCase lows{"all at minimum", {}}, highs{"all at maximum", {}}, defaults{"all at default", {}};
  for (int p = 0; p < count; ++p) {
    lows.rows.emplace_back(p, rows[p].minValue);
    highs.rows.emplace_back(p, rows[p].maxValue);
    defaults.rows.emplace_back(p, rows[p].defaultValue);
  }
  cases.insert(cases.end(), {lows, highs, defaults});
  return cases;
}

// Every row at NaN, +infinity and -infinity in turn, the others at their
// defaults: what a runaway modulation sum can hand a machine.
inline std::vector<ParamCase> nonFiniteCases(const ParamInfo* rows, int count) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  std::vector<ParamCase> cases;
  for (int p = 0; p < count; ++p) {
    for (float v : {std::numeric_limits<float>::quiet_NaN(), inf, -inf})
      cases.push_back({std::string(rows[p].id) + " = " + std::to_string(v), {{p, v}}});
  }
  return cases;
}

// Largest difference between `now` and `before`, relative to the largest
// magnitude of `before`: how far a stage reworked for speed moved its output.
inline double relativeDeviation(const std::vector<float>& now, const std::vector<float>& before) {
  double peak = 0.0;
  double worst = 0.0;
  for (std::size_t i = 0; i < before.size() && i < now.size(); ++i) {
    peak = std::max(peak, std::fabs(static_cast<double>(before[i])));
    worst = std::max(worst, std::fabs(static_cast<double>(now[i]) - before[i]));
  }
  if (now.size() != before.size()) return std::numeric_limits<double>::infinity();
  return peak > 0.0 ? worst / peak : worst;
}

// True when every value is finite.
inline bool allFinite(const float* x, int n) {
  return std::all_of(x, x + n, [](float v) { return std::isfinite(v); });
}

// A short tone in slots 0 and 63, the two ends of the slot range, sliced in
// three, mono or with a second channel, at the tests' rate. The data vectors
// are exactly as long as the sample, so the sanitizer catches a read past
// either end.
struct SlotTones {
  std::vector<float> left;
  std::vector<float> right;  // empty for a mono sample
  std::vector<float> slices = {0.0f, 0.3f, 0.7f};
  SampleTable table;

  SlotTones(int frames, bool stereo) : left(frames), right(stereo ? frames : 0) {
    for (int i = 0; i < frames; ++i) {
      left[i] = 0.8f * static_cast<float>(std::sin(0.05 * i));
      if (stereo) right[i] = -0.6f * static_cast<float>(std::sin(0.031 * i));
    }
    for (int slot : {0, 63}) {
      SampleTableEntry& e = table[slot];
      e.left = left.data();
      e.right = stereo ? right.data() : nullptr;
      e.frames = frames;
      e.sampleRate = rate;
      e.slices = slices.data();
      e.sliceCount = static_cast<std::uint32_t>(slices.size());
      e.peak = 0.8f;
    }
  }
};

// Prepares `machine`, sets its table's defaults and the rows of `c`, and plays
// one note for `frames` samples in blocks of 256, through the stereo path when
// `stereo`, else the mono one. Returns the left (or only) channel followed by
// the right one, which the mono path leaves at 0.
inline std::vector<float> playCase(Machine& machine, const ParamCase& c, bool stereo, int frames = 3 * 1024) {
  constexpr int block = 256;
  ParamLayers params;
  writeDefaults(params, machine.paramInfo(0), machine.paramCount(), 0);
  applyCase(params, c);
  machine.prepare(rate);
  machine.trigger(60.0f, 1.0f);
  std::vector<float> out(2 * static_cast<std::size_t>(frames), 0.0f);
  for (int start = 0; start < frames; start += block) {
    const int n = std::min(block, frames - start);
    if (stereo) {
      machine.renderStereo(out.data() + start, out.data() + frames + start, n, params);
    } else {
      machine.render(out.data() + start, n, params);
    }
  }
  return out;
}

// Plays every limit case of a pool machine's table over a mono and a stereo
// tone: the output stays finite and off denormals, and so does the running
// state that `state(machine)` lists; most cases must actually sound.
template <class M, class State>
void expectLimitsFiniteAndOffDenormals(const ParamInfo* rows, int count, int toneFrames, State state) {
  const std::vector<ParamCase> cases = limitCases(rows, count);
  for (bool stereo : {false, true}) {
    const SlotTones tones(toneFrames, stereo);
    int sounding = 0;
    for (const ParamCase& c : cases) {
      M machine;
      machine.sampleTable = &tones.table;
      const std::vector<float> out = playCase(machine, c, stereo);
      const std::string what = c.what + (stereo ? " (stereo)" : " (mono)");
      const int n = static_cast<int>(out.size());
      ASSERT_TRUE(allFinite(out.data(), n)) << what;
      ASSERT_TRUE(noSubnormals(out.data(), n)) << what;
      const std::vector<float> running = state(machine);
      ASSERT_TRUE(noSubnormals(running.data(), static_cast<int>(running.size()))) << what;
      sounding += std::any_of(out.begin(), out.end(), [](float x) { return x != 0.0f; });
    }
    EXPECT_GT(sounding, static_cast<int>(cases.size()) * 3 / 4) << "the sweep must play notes, not silence";
  }
}

// Plays every row of a pool machine's table at NaN and both infinities over a
// mono and a stereo tone. Rows named in `carried` reach the sound as they
// are; every other row must leave the output finite.
template <class M>
void expectNonFiniteRowsContained(const ParamInfo* rows, int count, int toneFrames,
                                  const std::set<std::string>& carried) {
  for (bool stereo : {false, true}) {
    const SlotTones tones(toneFrames, stereo);
    for (const ParamCase& c : nonFiniteCases(rows, count)) {
      M machine;
      machine.sampleTable = &tones.table;
      const std::vector<float> out = playCase(machine, c, stereo);
      if (carried.count(rows[c.rows[0].first].id) != 0) continue;
      EXPECT_TRUE(allFinite(out.data(), static_cast<int>(out.size()))) << c.what << (stereo ? " (stereo)" : " (mono)");
    }
  }
}

}  // namespace tavi::tm::test
