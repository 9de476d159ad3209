// The engine's audio must not depend on how the audio device cuts time into
// blocks: the voices keep their own control grid, and stretches in which
// nothing moves are rendered in one go only where that gives the same samples
// as rendering them eight frames at a time. Blocks of 7 frames never hold two
// whole control blocks, so they are rendered the slow way throughout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/factory/demo_project.h"
#include "engine/host/engine.h"
#include "engine/param_catalogue.h"
#include "engine/samples/sample_table_builder.h"
#include "tests/engine/engine_stress_support.h"
#include "tests/engine/engine_test_support.h"

namespace tavi::tm {
namespace {

using testing::kTestBlock;
using testing::kTestRate;

struct Render {
  std::vector<float> left;
  std::vector<float> right;
};

void setParam(Sound& sound, const char* id, float value) {
  const int index = paramIndexById(sound.machine, id);
  ASSERT_GE(index, 0) << id;
  sound.params[static_cast<std::size_t>(index)] = value;
}

std::uint8_t paramOf(const Sound& sound, const char* id) {
  return static_cast<std::uint8_t>(paramIndexById(sound.machine, id));
}

void playEvery(Track& track, int spacing, int first = 0) {
  for (int s = first; s < static_cast<int>(kStepsPerTrack); s += spacing) track.steps[static_cast<std::size_t>(s)].on = 1;
}

// Every machine, every chain stage with ringing tails, chokes, a reversed
// sound, slides, modulation that runs out, velocity routes and notes that end
// inside a stretch while their tails ring on.
Project everythingProject() {
  Project project = testing::grooveProject(8);
  Part& part = project.part;
  part.bpm = 132.0f;
  const auto sound = [&](int t, MachineKind kind) -> Sound& {
    Sound& s = part.sounds[static_cast<std::size_t>(t)];
    resetSound(s, kind);
    return s;
  };
  const auto track = [&](int t) -> Track& { return part.tracks[static_cast<std::size_t>(t)]; };

  Sound& va = sound(0, MachineKind::Va);
  setParam(va, "decay", 0.02f);
  setParam(va, "fx_srr", 0.5f);
  track(0).chromatic = 1;
  playEvery(track(0), 3);
  track(0).steps[3].slide = 1;
  track(0).steps[3].note = 67;
  track(0).steps[6].lengthTicks = 40;

  Sound& sample = sound(1, MachineKind::Sample);
  setParam(sample, "slot", 0.0f);
  setParam(sample, "fx_drive", 3.0f);
  setParam(sample, "fx_shape", 1.0f);
  setParam(sample, "fx_crush", 9.0f);
  setParam(sample, "fx_srr", 0.2f);
  track(1).chokeGroup = 1;
  playEvery(track(1), 4);

  Sound& granular = sound(2, MachineKind::Granular);
  setParam(granular, "slot", 1.0f);
  setParam(granular, "density", 60.0f);
  setParam(granular, "spray", 0.4f);
  setParam(granular, "flt2_cutoff", 900.0f);
  setParam(granular, "flt2_type", 1.0f);
  track(2).chokeGroup = 1;
  playEvery(track(2), 4, 2);

  Sound& heavy = sound(3, MachineKind::Drum);
  setParam(heavy, "res_type", 7.0f);
  setParam(heavy, "res_decay", 1.5f);
  setParam(heavy, "exc1_type", 6.0f);
  setParam(heavy, "exc1_level", 0.8f);
  setParam(heavy, "exc1_aux1", 0.5f);
  setParam(heavy, "exc1_width", 0.7f);
  setParam(heavy, "exc2_type", 3.0f);
  setParam(heavy, "exc2_level", 0.8f);
  setParam(heavy, "exc2_width", 0.7f);
  setParam(heavy, "ts_attack", 0.5f);
  setParam(heavy, "amp_attack", 0.01f);
  setParam(heavy, "amp_hold", 0.05f);
  setParam(heavy, "amp_decay", 0.4f);
  setParam(heavy, "space_mix", 0.3f);
  heavy.velDestCount = 1;
  heavy.velDests[0] = VelocityDest{paramOf(heavy, "res_tone"), 0.5f};
  playEvery(track(3), 5);

  Sound& backwards = sound(4, MachineKind::Drum);
  setParam(backwards, "res_type", 2.0f);
  setParam(backwards, "voice_rev", 1.0f);
  playEvery(track(4), 8, 1);

  Sound& modulated = sound(5, MachineKind::Drum);
  setParam(modulated, "res_type", 3.0f);
  setParam(modulated, "res_decay", 1.0f);
  track(5).lfos[0] = TrackLfo{.on = 1, .dest = paramOf(modulated, "res_tune"), .rate = 6.0f, .shape = 1,
                              .depth = 0.2f, .trig = 3, .sync = 0, .rateDiv = 5};
  track(5).modEnvs[0] = TrackModEnv{.on = 1, .dest = paramOf(modulated, "res_aux1"), .attack = 0.0f, .hold = 0.02f,
                                    .decay = 0.05f, .depth = 0.3f, .sync = 0, .atkDiv = 2, .decDiv = 5};
  playEvery(track(5), 4, 1);

  // Short notes whose filter and room ring well past them.
  Sound& plucked = sound(6, MachineKind::Drum);
  setParam(plucked, "res_type", 1.0f);
  setParam(plucked, "res_decay", 0.02f);
  setParam(plucked, "flt_cutoff", 400.0f);
  setParam(plucked, "flt_reso", 0.95f);
  setParam(plucked, "space_mix", 0.6f);
  setParam(plucked, "space_size", 0.9f);
  playEvery(track(6), 2, 1);
  track(6).steps[5].retrigCount = 3;
  track(6).steps[5].rateTicks = 8;

  // Short notes without a tail: the rate reducer holds their last sample.
  Sound& synced = sound(7, MachineKind::Drum);
  setParam(synced, "amp_sync", 1.0f);
  setParam(synced, "amp_dec_div", 4.0f);
  setParam(synced, "res_decay", 0.03f);
  setParam(synced, "exc1_type", 5.0f);
  setParam(synced, "exc1_level", 0.7f);
  setParam(synced, "fx_srr", 0.6f);
  playEvery(track(7), 3);
  return project;
}

Render render(const Project& project, const SampleTable* table, int frames, std::initializer_list<int> sizes) {
  auto engine = std::make_unique<Engine>();
  engine->prepare(kTestRate, kTestBlock);
  engine->setSampleTable(table);
  engine->loadProject(project);
  Render out;
  testing::Block b;
  int done = 0;
  for (auto size = sizes.begin(); done < frames; ++size) {
    if (size == sizes.end()) size = sizes.begin();
    const int n = std::min(*size, frames - done);
    engine->process(b.left.data(), b.right.data(), n, ProcessContext{});
    out.left.insert(out.left.end(), b.left.begin(), b.left.begin() + n);
    out.right.insert(out.right.end(), b.right.begin(), b.right.begin() + n);
    done += n;
  }
  return out;
}

// Frames where the two renders differ in any bit, either side.
int differingFrames(const Render& a, const Render& b) {
  int count = 0;
  for (std::size_t i = 0; i < a.left.size(); ++i) {
    if (std::memcmp(&a.left[i], &b.left[i], sizeof(float)) != 0 ||
        std::memcmp(&a.right[i], &b.right[i], sizeof(float)) != 0)
      ++count;
  }
  return count;
}

TEST(EngineBlockSize, AudioIsTheSameWhateverTheBlockSize) {
  SamplePool pool = testing::stressPool(1.0f);
  auto table = std::make_unique<SampleTable>();
  Project everything = everythingProject();
  buildSampleTable(pool, *table, everything.slots);

  struct Case {
    const char* name;
    Project project;
    double seconds;
  };
  const Case cases[] = {{"demo", buildDemoProject(), 8.0}, {"everything", everything, 6.0}};
  for (const Case& c : cases) {
    const int frames = static_cast<int>(c.seconds * kTestRate);
    const Render whole = render(c.project, table.get(), frames, {kTestBlock});
    float peak = 0.0f;
    for (const float x : whole.left) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.01f) << c.name;
    EXPECT_EQ(differingFrames(whole, render(c.project, table.get(), frames, {7})), 0) << c.name;
    EXPECT_EQ(differingFrames(whole, render(c.project, table.get(), frames, {333, 1, 64, 100})), 0) << c.name;
  }
}

}  // namespace
}  // namespace tavi::tm
