// The bench controller's edits and refresh, checked on the editor's project
// and the commands it queued, in frames without a window.
#include "editor/bench/controller/bench_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/param_catalogue.h"
#include "tests/editor/editor_fixture.h"

namespace tavi {
namespace {

using testing::EditorFixture;
using K = tm::EditKind;

// The first frame lets the editor set itself up, and draining then discards whatever it queued.
// Later calls to drained() so return only the commands of the test's own edits.
struct Rig {
  Rig() {
    f.frameAt(0);
    f.drained();
  }
  BenchController& bench() { return f.view->benchController(); }
  tm::Part& part() { return f.host->project.part; }
  tm::Track& track(int t) { return part().tracks[static_cast<std::size_t>(t)]; }
  EditorFixture f;
};

// The same setParam call has two targets. With no step selected, or with the selected step off, it
// edits the sound; with the selected step on, it writes a lock on that step. Each call must queue
// exactly one command, whichever way it goes.
TEST(BenchEdits, AParameterIsALockOnlyOnASelectedHitThatIsOn) {
  Rig r;
  r.f.view->setCurrentTrack(0);
  struct Case {
    int step;
    std::uint8_t on;
    std::uint8_t kind;
  };
  for (const Case c : {Case{-1, 0, K::SoundParam}, Case{3, 1, K::SetStepLock}, Case{3, 0, K::SoundParam}}) {
    r.f.view->setCurrentStep(c.step);
    if (c.step >= 0) r.track(0).steps[static_cast<std::size_t>(c.step)].on = c.on;
    r.bench().setParam(5, 0.3f);
    const std::vector<tm::EditCommand> sent = r.f.drained();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, c.kind);
    EXPECT_EQ(sent[0].index, 5u);
  }
}

// Covers four edits in turn on one rig. Solo works through the mute mask: soloing track 2 of 4
// sets the bits of tracks 0, 1 and 3, which is 0b1011, and a second solo of the same track clears
// the mask. Track 4 is one past the end and must leave it alone.
TEST(BenchEdits, SoloRetrigMicroAndLayers) {
  Rig r;
  r.part().numTracks = 4;
  r.bench().soloTrack(2);
  EXPECT_EQ(r.part().muteMask, 0b1011);
  r.bench().soloTrack(2);
  EXPECT_EQ(r.part().muteMask, 0);
  r.bench().soloTrack(4);
  EXPECT_EQ(r.part().muteMask, 0) << "no such track";

  r.f.view->setCurrentTrack(0);
  tm::Step& step = r.track(0).steps[2];
  struct Case {
    int ticks;
    bool faster;
    int expected;
  };
  // A rate between two entries of the rate list counts as the slower one before stepping: 20 is
  // taken as 24, so faster gives 16 and slower 32, and 28 is taken as 32, so faster gives 24.
  // Going faster from 6 wraps round to 96.
  for (const Case c : {Case{20, true, 16}, Case{20, false, 32}, Case{28, true, 24}, Case{6, true, 96}}) {
    step.rateTicks = static_cast<std::uint16_t>(c.ticks);
    r.f.view->benchPage().groove.onRetrigRate(2, c.faster);
    EXPECT_EQ(step.rateTicks, c.expected) << c.ticks;
  }
  r.f.view->benchPage().groove.onMicroTiming(2, 1.0f);
  // The stored range is -64..63, so full right must stop at 63, not 64.
  EXPECT_EQ(step.micro, 63);
  r.f.view->benchPage().groove.onMicroTiming(2, -1.0f);
  EXPECT_EQ(step.micro, -64);
  // Drops the commands of the edits above, so that the next drain holds only those of setLayers.
  r.f.drained();

  tm::Sound& sound = r.part().sounds[static_cast<std::size_t>(r.track(0).soundIndex)];
  sound.layers.zoneCount = 2;
  // Going from two zones to four spreads the tops evenly over 127 and rounds them: 31.75, 63.5,
  // 95.25 and 127 become 32, 64, 95 and 127. Calling again with the same count must not send new
  // tops, since that would overwrite bounds the user has dragged.
  r.bench().setLayers(4, 1);
  std::vector<float> tops;
  for (const tm::EditCommand& c : r.f.drained())
    if (c.kind == K::LayerVelMax) tops.push_back(c.value);
  EXPECT_EQ(tops, (std::vector<float>{32, 64, 95, 127}));
  r.bench().setLayers(4, 2);
  const std::vector<tm::EditCommand> same = r.f.drained();
  ASSERT_EQ(same.size(), 1u) << "the same count: only count and mode";
  EXPECT_EQ(same[0].kind, K::LayerMode);
}

// cycleLfoRate steps from free running into the synced divisions, starting at 0, and after
// division 9 returns to free running with the division left as it was. assignLfo looks first for
// an LFO that is on and aimed at the parameter, then for one that is off; if both are busy
// elsewhere it does nothing rather than steal one.
TEST(BenchEdits, LfoRatesCycleAndReachPicksTheAimedOrAFreeLfo) {
  Rig r;
  r.f.view->setCurrentTrack(0);
  tm::TrackLfo& l0 = r.track(0).lfos[0];
  tm::TrackLfo& l1 = r.track(0).lfos[1];
  l0 = tm::TrackLfo{};
  l1 = tm::TrackLfo{};
  r.bench().cycleLfoRate(0);
  EXPECT_EQ(l0.sync, 1);
  EXPECT_EQ(l0.rateDiv, 0);
  l0.rateDiv = 9;
  r.bench().cycleLfoRate(0);
  EXPECT_EQ(l0.sync, 0);
  EXPECT_EQ(l0.rateDiv, 9);

  l0.on = 1;
  l0.dest = 3;
  l1.on = 1;
  l1.dest = 7;
  r.bench().assignLfo(7, 0.4f);
  EXPECT_EQ(l1.depth, 0.4f) << "the LFO already aimed at the parameter";
  EXPECT_EQ(l0.dest, 3);
  r.bench().assignLfo(9, 0.5f);
  EXPECT_EQ(l0.dest, 3) << "none free: nothing";
  EXPECT_EQ(l1.dest, 7);
  l0.on = 0;
  r.bench().assignLfo(9, 0.5f);
  EXPECT_EQ(l0.dest, 9);
  EXPECT_EQ(l0.on, 1);
}

// Adding a stage sends the edits that move it away from neutral, hold first and then decay. The
// indices are looked up for the sound's own machine, since that is what the controller must
// address. The edit also has to ask for a preview.
TEST(BenchEdits, AddingTheAmpStageSetsHoldBeforeDecay) {
  Rig r;
  r.f.view->setCurrentTrack(0);
  r.f.view->benchPage().chain.onAddStage(tm::chainstage::Stage{1});
  const std::vector<tm::EditCommand> sent = r.f.drained();
  ASSERT_EQ(sent.size(), 2u);
  const tm::MachineKind kind = r.part().sounds[static_cast<std::size_t>(r.track(0).soundIndex)].machine;
  EXPECT_EQ(static_cast<int>(sent[0].index), tm::paramIndexById(kind, "amp_hold"));
  EXPECT_EQ(static_cast<int>(sent[1].index), tm::paramIndexById(kind, "amp_decay"));
  EXPECT_GT(r.f.host->preview.requestCount(), 0u) << "then heard";
}

// A stage is shown by its parameters' values alone; no flag is stored for it. After resetSound
// none shows, then amp_decay at 7.9 brings up stage 1 and flt2_cutoff at 5000 stage 3. The values
// are written straight into the sound, so the view learns of them only through refresh().
TEST(BenchRefresh, ChainStagesShowWhenTheyLeaveNeutral) {
  Rig r;
  r.f.view->setCurrentTrack(0);
  tm::Sound& sound = r.part().sounds[static_cast<std::size_t>(r.track(0).soundIndex)];
  tm::resetSound(sound, sound.machine);
  const auto set = [&](const char* id, float v) {
    sound.params[static_cast<std::size_t>(tm::paramIndexById(sound.machine, id))] = v;
  };
  BenchController& bench = r.bench();
  const auto& present = r.f.view->benchPage().chain.present;
  bench.refresh();
  EXPECT_EQ(std::count(present.begin(), present.end(), true), 0) << "neutral: no stage";
  set("amp_decay", 7.9f);
  set("flt2_cutoff", 5000.0f);
  bench.refresh();
  EXPECT_TRUE(present[1]);
  EXPECT_TRUE(present[3]);
  EXPECT_FALSE(present[0]);
}

// Each step holds one edge case: a lock on a step that is off still shows, velocity 0 on a step
// that is on counts as silent, a rate of 0 ticks is shown as 24, and micro timing of -64 maps to
// -1.
TEST(BenchRefresh, StepRecordsAndRandomisedSoundsAreRepeatable) {
  Rig r;
  r.f.view->setCurrentTrack(0);
  tm::Track& track = r.track(0);
  track.steps = {};
  track.steps[1].lockCount = 1;  // off, with a lock
  track.steps[2].on = 1;
  track.steps[2].velocity = 0;
  track.steps[3].on = 1;
  track.steps[3].velocity = 100;
  track.steps[3].rateTicks = 0;
  track.steps[3].micro = -64;
  r.bench().refresh();
  const auto& cells = r.f.view->benchPage().groove.cells;
  EXPECT_EQ(cells[1].locked, 1);
  EXPECT_EQ(cells[1].on, 0);
  EXPECT_EQ(cells[2].silent, 1);
  EXPECT_EQ(cells[2].level, 0.0f);
  EXPECT_EQ(cells[3].retrigRate, 24);
  EXPECT_EQ(cells[3].micro, -1.0f);

  const tm::Sound& sound = r.part().sounds[static_cast<std::size_t>(track.soundIndex)];
  const tm::ParamRand entries[] = {{static_cast<std::uint8_t>(tm::paramIndexById(sound.machine, "res_decay")), 0.5f}};
  // The last argument seeds the randomisation: equal seeds must give equal parameters and a
  // neighbouring seed different ones, so a randomised hit can be rendered again with the same
  // result.
  const tm::Sound a = randomisedSound(sound, entries, 1, 978);
  const tm::Sound b = randomisedSound(sound, entries, 1, 978);
  const tm::Sound c = randomisedSound(sound, entries, 1, 979);
  EXPECT_EQ(a.params, b.params);
  EXPECT_NE(a.params, c.params);
  EXPECT_NE(a.params, sound.params);
}

// A hidden sample view must not keep pointing into a pool sample: it is
// emptied whenever the current sound is no sample or granular sound.
TEST(BenchRefresh, TheSampleViewIsEmptiedForADrumOrAnalogueTrack) {
  Rig r;
  auto sample = std::make_unique<tm::Sample>();
  sample->left.assign(4410, 0.25f);
  sample->frames = 4410;
  r.f.host->pool.samples.resize(1);
  r.f.host->pool.samples[0] = std::move(sample);
  tm::SampleSlot& slot = r.f.host->project.slots[0];
  std::snprintf(slot.name, sizeof slot.name, "%s", "loop");
  slot.sliceCount = 2;
  slot.slices[1] = 0.5f;
  // The counts are only ever raised, so a demo project that already has more slots or tracks keeps
  // them.
  r.f.host->project.slotCount = std::max<std::uint8_t>(r.f.host->project.slotCount, 1);
  r.part().numTracks = std::max<std::uint8_t>(r.part().numTracks, 3);
  // Tracks 1 and 2 get the sounds of their own number, which become the sample and the Va sound
  // below. Track 0 keeps the sound it had.
  for (int t : {1, 2}) r.track(t).soundIndex = static_cast<std::int8_t>(t);
  tm::Sound& sliced = r.part().sounds[1];
  tm::resetSound(sliced, tm::MachineKind::Sample);
  sliced.params[static_cast<std::size_t>(tm::paramIndexById(tm::MachineKind::Sample, "window_mode"))] = 1.0f;
  tm::resetSound(r.part().sounds[2], tm::MachineKind::Va);
  const SampleView& panel = r.f.view->benchPage().sampler.samplePanel;
  // Each round returns to the sample track and asserts that the view is filled before switching
  // away. Without that the second round would find the view already empty and prove nothing.
  for (int other : {0, 2}) {
    r.f.view->setCurrentTrack(1);
    r.bench().refresh();
    ASSERT_NE(panel.samples, nullptr);
    ASSERT_EQ(panel.sliceCount, 2u);
    r.f.view->setCurrentTrack(other);
    r.bench().refresh();
    EXPECT_EQ(panel.samples, nullptr) << "track " << other;
    EXPECT_EQ(panel.frames, 0);
    EXPECT_EQ(panel.sliceMarkers, nullptr);
    EXPECT_EQ(panel.sliceCount, 0u);
  }
}

}  // namespace
}  // namespace tavi
