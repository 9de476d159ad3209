/*
 * Tests the functions that derive display values from engine data: the panel group of a sampler
 * parameter, the preview length and summary of one half of a drum, and the randomised parameters
 * that apply to a hit. They are called directly on values built in place, with no editor behind
 * them. The preview test keeps changing one drum and one sample table, so its later expectations
 * depend on what was set earlier in the test.
 */
#include "editor/bench/controller/derived_view_data.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/param_catalogue.h"

namespace tavi {
namespace {

using tm::MachineKind;

TEST(DerivedViewData, EachSamplerParameterHasItsPanel) {
  struct Case {
    MachineKind kind;
    const char* id;
    bool slices;
    int group;
  };
  const Case cases[] = {
      {MachineKind::Granular, "gain", false, 1}, {MachineKind::Granular, "gain", true, 1},
      {MachineKind::Sample, "gain", false, 1},   {MachineKind::Sample, "gain", true, 0},
      {MachineKind::Sample, "slice", true, 1},   {MachineKind::Sample, "slice", false, 0},
      {MachineKind::Sample, "slot", true, 1},    {MachineKind::Drum, "level", false, 3},
      {MachineKind::Sample, "normalize", false, 2}, {MachineKind::Granular, "spread", false, 4},
      {MachineKind::Sample, "lp", false, 5},     {MachineKind::Granular, "lp", false, 0},
      {MachineKind::Granular, "density", false, 6}, {MachineKind::Sample, "loop", true, 2},
      {MachineKind::Va, "cutoff", false, 0},     {MachineKind::Sample, "fadeOut", false, 1},
  };
  // The mode counts as well as the id: gain on Sample is in group 1 when played whole and 0 with
  // slices, while on Granular it stays in 1 both ways.
  for (const Case& c : cases) EXPECT_EQ(sampleLaneGroup(c.kind, c.id, c.slices), c.group) << c.id;
}

TEST(DerivedViewData, HalfPreviewsLastTheirDecayWithRoom) {
  tm::SampleTable table;
  tm::Sound drum;
  tm::resetSound(drum, MachineKind::Drum);
  const auto set = [&](const char* id, float v) {
    drum.params[static_cast<std::size_t>(tm::paramIndexById(MachineKind::Drum, id))] = v;
  };
  struct Case {
    float decay;
    int frames;
  };
  // 1.15 x 22050 lies just below 25357.5 in doubles.
  for (const Case c : {Case{1.0f, 25357}, Case{0.1f, 8820}, Case{10.0f, 110250}}) {
    set("res_decay", c.decay);
    // The length is held between 8820 frames (0.4 s at 22050) and 110250 (5 s), which is where
    // decays of 0.1 and 10 end up.
    EXPECT_EQ(halfPreviewFrames(table, drum, true, 0), c.frames) << c.decay;
  }
  // A recorded hit whose aux1 is 0.5 plays slot 32: three seconds of it ask for the longest preview.
  std::vector<float> audio(3 * 44100, 0.1f);
  // left points into audio, so the vector must stay alive and keep its size while the table is
  // read.
  table.entries[32].left = audio.data();
  table.entries[32].frames = static_cast<int>(audio.size());
  set("exc1_type", 4.0f);
  set("exc1_aux1", 0.5f);
  set("exc1_decay", 0.1f);
  // 3 s x 2 x 1.15 is 6.9 s, cut to the 5 s limit. The decay of 0.1 alone would give the shortest
  // preview, so this length can only come from the slot's audio.
  EXPECT_EQ(halfPreviewFrames(table, drum, false, 0), 110250);
  table.entries[32].frames = 4410;  // 0.1 s: twice over with room is 0.23 s, under the shortest
  EXPECT_EQ(halfPreviewFrames(table, drum, false, 0), 8820);
  const HalfSummary s = halfSummary(drum, false, 0);
  EXPECT_EQ(s.aux1, 0.5f);
  EXPECT_EQ(s.pitch, 0.0f);
}

TEST(DerivedViewData, AHitsRandomisationsOverrideTheTracks) {
  tm::Track track;
  tm::Step step;
  track.trackRandCount = 3;
  track.trackRands[0] = {4, 0.2f};
  track.trackRands[1] = {70, 0.9f};  // no such parameter
  track.trackRands[2] = {5, 0.0f};   // no depth
  step.randCount = 2;
  step.rands[0] = {4, 0.5f};
  step.rands[1] = {9, 0.3f};
  std::vector<RandPair> out(8);
  int n = collectRands(track, &step, out.data(), 8);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(out[0].param, 4);
  EXPECT_EQ(out[0].depth, 0.5f);
  EXPECT_EQ(out[1].param, 9);
  // A full list drops a new parameter but still updates one it holds.
  n = collectRands(track, &step, out.data(), 1);
  // The track's parameter 4 takes the single place, the step then changes its depth from 0.2 to
  // 0.5, and parameter 9 finds no room.
  ASSERT_EQ(n, 1);
  EXPECT_EQ(out[0].depth, 0.5f);
  EXPECT_EQ(collectRands(track, nullptr, out.data(), 8), 1);
  EXPECT_EQ(out[0].depth, 0.2f);
}

}  // namespace
}  // namespace tavi
