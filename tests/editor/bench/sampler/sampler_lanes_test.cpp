// The sampler lanes' geometry and typed values: where each handle sits and
// what a typed number becomes, through the entry's own commit.
#include "editor/bench/sampler/sampler_lanes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/editor/bench/sampler/sampler_dress.h"
#include "tests/ui/widget_script.h"

namespace tavi {
namespace {

using testing::samplerRecord;
constexpr auto kLaneSample = tm::MachineKind::Sample;
constexpr auto kLaneGranular = tm::MachineKind::Granular;

// A lane 400 px wide; its content is the frame less 7 px all round.
constexpr ui::Rect kLane{20, 20, 407, 56};
// Written out rather than taken from contentRect(), so the expected positions don't lean on the
// code under test. It has to follow kLane by hand: 20 + 7 = 27, 407 - 14 = 393, 56 - 14 = 42.
constexpr ui::Rect kContent{27, 27, 393, 42};

// The handles are placed by calling handlePos directly, with no frame drawn and no pointer. The
// order of the records given to setParams fixes the handle numbers the cases use: 0 is tune,
// crush, attack or size.
TEST(SamplerLanes, HandlesSitWhereTheirValuesAre) {
  SpeedLane speed;
  speed.frame = kLane;
  speed.setParams({samplerRecord(kLaneGranular, "tune", 0.0f), samplerRecord(kLaneGranular, "spread", 1.0f)});
  ToneBlock tone;
  tone.frame = kLane;
  tone.setParams({samplerRecord(kLaneSample, "crush", 16.0f), samplerRecord(kLaneSample, "srr", 0.0f),
                  samplerRecord(kLaneSample, "lp", 2000.0f)});
  AmpEnvView amp;
  amp.frame = kLane;
  amp.setParams({samplerRecord(kLaneSample, "attack", 0.5f), samplerRecord(kLaneSample, "decay", 8.0f),
                 samplerRecord(kLaneSample, "level", 1.0f)});
  GrainLane grains;
  grains.frame = kLane;
  grains.setParams({samplerRecord(kLaneGranular, "size", 50.0f), samplerRecord(kLaneGranular, "density", 20.0f)});

  // Takes a value in the parameter's own units and lets the widget's record turn it into the 0..1
  // that handlePos expects. The stored value is not changed, so the other handles stay where
  // setParams put them. `which` indexes params directly and must be a valid position in it.
  auto at = [](const ParamWidget& w, int which, float value) {
    return w.handlePos(which, ParamWidget::normalise(w.params[static_cast<std::size_t>(which)], value));
  };
  // 0 is the left edge of the content and 1 the right, which lets the expected values be ratios
  // instead of pixels.
  auto share = [](float x) { return (x - kContent.x) / kContent.w; };
  const ui::Rect toneArea = tone.toneRect();
  struct Case {
    const char* what;
    float got, expected;
  };
  // The pitch handle marks a length: half the width at tune 0, doubling per octave down. So +24
  // gives 0.5 / 4 = 0.125, and -7 st gives 0.5 * 2^(7/12) = 0.74915. An octave down already fills
  // the lane, so -24 is held at 1. The longest tail ends 0.6 of the width plus 6 px right of the
  // peak at 0.3, hence 0.9 and 6.
  const Case cases[] = {
      {"tune 0 at half the width", share(at(speed, 0, 0.0f).x), 0.5f},
      {"tune -24 at the right edge", share(at(speed, 0, -24.0f).x), 1.0f},
      {"tune +24 at an eighth", share(at(speed, 0, 24.0f).x), 0.125f},
      {"spread 1 at the length of -7 st", share(at(speed, 1, 1.0f).x), 0.74915f},
      {"lp 2000 Hz mid tone area", at(tone, 2, 2000.0f).x, toneArea.x + toneArea.w / 2},
      {"16 bits at the bottom", at(tone, 0, 16.0f).y, kContent.y + kContent.h},
      {"1 bit at the top", at(tone, 0, 1.0f).y, kContent.y},
      {"no rate reduction at the bottom", at(tone, 1, 0.0f).y, kContent.y + kContent.h},
      {"the longest attack peaks at 30 %", share(at(amp, 0, 0.5f).x), 0.3f},
      {"the longest tail", at(amp, 1, 8.0f).x, kContent.x + 0.9f * kContent.w + 6},
      {"the tail at 1/e of the level", at(amp, 1, 8.0f).y, amp.levelY(kContent, 0.3679f)},
      {"density 1 near the bottom", at(grains, 1, 1.0f).y, kContent.y + kContent.h - 12},
      {"density 100 near the top", at(grains, 1, 100.0f).y, kContent.y + 4},
  };
  // One tolerance serves both units: 0.001 is about 0.4 px for a share of the width and a
  // thousandth of a pixel for a position.
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.expected, 1e-3f) << c.what;
  // The lp case above is measured against toneRect() itself and would pass wherever that rectangle
  // lay; this pins its left edge, at 27 + 180.78 + 6 = 213.78.
  EXPECT_FLOAT_EQ(toneArea.x, kContent.x + 0.46f * kContent.w + 6);

  // In a narrow lane the tail would run past the right edge: it is held there.
  amp.frame = ui::Rect{20, 20, 64, 56};
  // The content is 64 - 14 = 50 px wide, so the longest tail would land at 0.9 * 50 + 6 = 51 px,
  // one past the edge.
  const ui::Rect narrow = amp.contentRect();
  EXPECT_FLOAT_EQ(at(amp, 1, 8.0f).x, narrow.x + narrow.w);
}

// Calls the entry's commit handler directly, without opening an entry or drawing. No frame is set,
// as the conversion from typed number to stored value doesn't need one.
TEST(SamplerLanes, TypedValuesComeBackInParameterUnits) {
  SpeedLane speed;
  speed.setParams({samplerRecord(kLaneGranular, "tune", 0.0f), samplerRecord(kLaneGranular, "spread", 0.0f)});
  ToneBlock tone;
  tone.setParams({samplerRecord(kLaneSample, "crush", 16.0f), samplerRecord(kLaneSample, "srr", 0.0f),
                  samplerRecord(kLaneSample, "lp", 20000.0f)});
  GrainLane grains;
  grains.setParams({samplerRecord(kLaneGranular, "size", 50.0f), samplerRecord(kLaneGranular, "density", 20.0f)});
  AmpEnvView amp;
  amp.setParams({samplerRecord(kLaneSample, "attack", 0.001f), samplerRecord(kLaneSample, "decay", 8.0f),
                 samplerRecord(kLaneSample, "level", 0.9f)});
  std::vector<std::pair<int, float>> reports;
  // All four lanes report into one list, so a report from the wrong lane would be counted as well.
  for (SamplerLane* lane : std::vector<SamplerLane*>{&speed, &tone, &grains, &amp})
    lane->onParamChanged = [&reports](int p, float v) { reports.emplace_back(p, v); };

  struct Case {
    SamplerLane* lane;
    int id;
    float typed;
    // Needed to look up the parameter's index, which paramOf finds for a machine kind and a name
    // together.
    tm::MachineKind kind;
    const char* param;  // null: nothing is stored
    float stored;
  };
  // Attack is typed in ms and stored in seconds, so 250 becomes 0.25 and 900 is held at 0.5.
  // Percentages are divided by 100: 40 becomes 0.4, and 150 is held at 1. Decay, lp, size and
  // density keep their number apart from their limits. Crush typed as 20 is held at 16, the value
  // it already had, and is still reported. An id outside the lane's values, such as 3 or -1,
  // reports nothing.
  const Case cases[] = {
      {&amp, 0, 250.0f, kLaneSample, "attack", 0.25f},
      {&amp, 0, 900.0f, kLaneSample, "attack", 0.5f},
      {&amp, 1, 3.0f, kLaneSample, "decay", 3.0f},
      {&amp, 2, 150.0f, kLaneSample, "level", 1.0f},
      {&amp, 3, 10.0f, kLaneSample, nullptr, 0.0f},
      {&speed, 1, 50.0f, kLaneGranular, "spread", 0.5f},
      {&speed, 0, 50.0f, kLaneGranular, "tune", 24.0f},
      {&speed, 2, 50.0f, kLaneGranular, nullptr, 0.0f},
      {&tone, 1, 40.0f, kLaneSample, "srr", 0.4f},
      {&tone, 0, 20.0f, kLaneSample, "crush", 16.0f},
      {&tone, 2, 2000.0f, kLaneSample, "lp", 2000.0f},
      {&grains, 0, 30.0f, kLaneGranular, "size", 30.0f},
      {&grains, 1, 150.0f, kLaneGranular, "density", 100.0f},
      {&grains, -1, 10.0f, kLaneGranular, nullptr, 0.0f},
  };
  for (const Case& c : cases) {
    reports.clear();
    c.lane->entry.onCommit(c.id, c.typed);
    if (c.param == nullptr) {
      EXPECT_TRUE(reports.empty()) << c.id << " " << c.typed;
      continue;
    }
    // Fatal, because the next lines read reports[0].
    ASSERT_EQ(reports.size(), 1u) << c.param;
    // What is reported is the parameter's index in the machine, not the handle's id in the lane.
    EXPECT_EQ(reports[0].first, testing::paramOf(c.kind, c.param));
    EXPECT_FLOAT_EQ(reports[0].second, c.stored) << c.param << " " << c.typed;
  }
}

// The shortest decay puts the tail's knob 6 px right of the peak, inside the
// 8 px that take the peak: the nearer of the two takes a press there, and
// the peak keeps its reach where the tail is not.
TEST(SamplerLanes, TheTailsKnobBesideThePeakTakesItsOwnPress) {
  AmpEnvView amp;
  amp.frame = kLane;
  // Each case from these values: a drag moves the lane's own.
  const auto reset = [&] {
    amp.setParams({samplerRecord(kLaneSample, "attack", 0.25f), samplerRecord(kLaneSample, "decay", 0.0f),
                   samplerRecord(kLaneSample, "level", 1.0f)});
  };
  reset();
  std::vector<std::pair<int, float>> reports;
  amp.onParamChanged = [&](int param, float value) { reports.emplace_back(param, value); };
  // Runs the lane's input handling alone on each scripted frame; the page and its layout take no
  // part.
  ui::testing::WidgetScript script([&] { amp.handleInput(); });
  const float peak = amp.peakX(), tail = amp.tailKnobX();
  // The cases below depend on this gap, so the test stops here if it changes.
  ASSERT_FLOAT_EQ(tail - peak, 6.0f);
  // One height for all cases, so that they differ in x alone.
  const float y = kContent.y + kContent.h / 2;
  struct Case {
    const char* where;
    float x, dx;
    const char* moved;
  };
  // At tail - 2 the peak is 4 px away, within its reach, but the knob is 2 px away and wins. At
  // peak - 6 the peak is still within 8 px and the knob is 12 px off. The decay drags go right
  // because decay starts at its shortest and could not shrink further.
  const Case cases[] = {
      {"on the tail's knob", tail, 30, "decay"},
      {"a pixel left of the knob, nearer it than the peak", tail - 2, 30, "decay"},
      {"on the peak", peak, -20, "attack"},
      {"left of the peak", peak - 6, -20, "attack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    reset();
    reports.clear();
    script.moveTo(c.x, y);
    script.press();
    script.step();
    EXPECT_TRUE(reports.empty()) << "a press on a knob grabs it and writes nothing";
    script.moveTo(c.x + c.dx, y);
    script.step();
    script.release();
    script.steps(30);  // apart from the next press: no double click
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(reports.empty());
    for (const auto& [param, value] : reports) EXPECT_EQ(param, testing::paramOf(kLaneSample, c.moved));
  }
}

TEST(SamplerLanes, EntriesOpenInTheUnitsTheLanesShow) {
  AmpEnvView amp;
  amp.setParams({samplerRecord(kLaneSample, "attack", 0.02f), samplerRecord(kLaneSample, "decay", 0.5f),
                 samplerRecord(kLaneSample, "level", 0.9f)});
  SpeedLane speed;
  // Only tune is given, so the lane has no second value for an entry or a handle to refer to.
  speed.setParams({samplerRecord(kLaneSample, "tune", 0.0f)});
  const auto attack = amp.entryRequest(0), level = amp.entryRequest(2);
  ASSERT_TRUE(attack && level);
  EXPECT_FLOAT_EQ(attack->value, 20.0f);
  EXPECT_FLOAT_EQ(attack->maximum, 500.0f);
  EXPECT_EQ(std::string(attack->unit), "ms");
  EXPECT_FLOAT_EQ(level->value, 90.0f);
  EXPECT_EQ(std::string(level->unit), "%");
  EXPECT_FALSE(speed.entryRequest(1).has_value()) << "a sample sound has no spread";
  EXPECT_EQ(speed.handleAt(1000.0f), 0) << "without a spread every point takes the pitch";
}

TEST(SamplerLanes, OneHumpPerGrainUpToSixtyFour) {
  struct Case {
    float density;
    int humps;
  };
  // Below one grain the count is held at 1, so a sparse sound still shows a hump. 64 is the last
  // density with a hump for each grain; 100 meets the cap.
  const Case cases[] = {{0.5f, 1}, {1.0f, 1}, {20.0f, 20}, {64.0f, 64}, {100.0f, 64}};
  for (const Case& c : cases) EXPECT_EQ(GrainLane::humpCount(c.density), c.humps) << c.density;
}

}  // namespace
}  // namespace tavi
