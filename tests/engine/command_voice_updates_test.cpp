// The kinds of edit that also reach the playing voices at once (LFO,
// envelope, machine and chromatic settings): after the command, the sounding
// voice holds what a voice started with the new setting holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "engine/edits/edit_command_apply.h"
#include "engine/host/engine.h"
#include "tests/engine/edit_command_cases.h"
#include "tests/engine/engine_test_support.h"

namespace tavi::tm {
namespace {

using testing::command;
using testing::preparedEngine;
using testing::renderBlocks;

constexpr int kBlocksBefore = 3;  // the note of step 0 sounds through all four blocks

// One VA track whose note sounds from the first frame, with LFO 1 and
// envelope 0 running on it and LFO 0 and envelope 1 off.
Project soundingProject() {
  Project project = testing::vaProject(1);
  Track& track = project.part.tracks[0];
  track.steps[0].on = 1;
  track.steps[0].velocity = 100;
  track.steps[0].lengthTicks = 1536;
  track.lfos[0] = TrackLfo{0, 2, 3.0f, 1, 0.3f, 0, 0, 5};
  track.lfos[1] = TrackLfo{1, 5, 2.0f, 0, 0.5f, 1, 0, 5};
  track.modEnvs[0] = TrackModEnv{1, 3, 0.01f, 0.02f, 0.5f, 0.7f, 0, 2, 5};
  track.modEnvs[1] = TrackModEnv{0, 20, 0.0f, 0.0f, 0.3f, 0.4f, 0, 2, 5};
  return project;
}

// What a voice holds of a setting, apart from where its LFOs and envelopes
// happen to be in their cycle.
struct Held {
  bool row2 = false;  // the LFO row, where it does not depend on a phase
  bool row5 = false;  // the envelope row: envelopes run from the note start alone
};

std::string difference(const Voice& a, const Voice& b, Held held) {
  std::ostringstream out;
  const auto check = [&](const std::string& what, auto x, auto y) {
    if (!(x == y)) out << what << ": " << +x << " vs " << +y << "; ";
  };
  check("machine", a.kind, b.kind);
  check("chromatic", a.chromatic, b.chromatic);
  for (int i = 0; i < 2; ++i) {
    const VoiceLfo& l = a.lfos[i];
    const VoiceLfo& m = b.lfos[i];
    const std::string lfo = "LFO " + std::to_string(i);
    check(lfo + " on", l.on, m.on);
    check(lfo + " dest", l.dest, m.dest);
    check(lfo + " rate", l.rate, m.rate);
    check(lfo + " depth", l.depth, m.depth);
    check(lfo + " shape", l.shape, m.shape);
    check(lfo + " trigger", l.trigMode, m.trigMode);
    check(lfo + " sync", l.sync, m.sync);
    check(lfo + " division", l.division, m.division);
    const VoiceModEnv& e = a.modEnvs[i];
    const VoiceModEnv& f = b.modEnvs[i];
    const std::string env = "envelope " + std::to_string(i);
    check(env + " on", e.on, f.on);
    check(env + " dest", e.dest, f.dest);
    check(env + " depth", e.depth, f.depth);
    check(env + " attack", e.attack, f.attack);
    check(env + " hold", e.hold, f.hold);
    check(env + " decay", e.decay, f.decay);
    check(env + " sync", e.sync, f.sync);
    check(env + " attack division", e.attackDivision, f.attackDivision);
    check(env + " decay division", e.decayDivision, f.decayDivision);
  }
  for (int p = 0; p < ParamLayers::slotCount; ++p) {
    const std::string slot = " of slot " + std::to_string(p);
    check("base value" + slot, a.params.rows[0][p], b.params.rows[0][p]);
    if (held.row2) check("LFO row" + slot, a.params.rows[2][p], b.params.rows[2][p]);
    if (held.row5) check("envelope row" + slot, a.params.rows[5][p], b.params.rows[5][p]);
  }
  return out.str();
}

// The A voice of track 0 after `blocks` blocks of `project` from its start.
std::unique_ptr<Engine> played(const Project& project, int blocks) {
  auto engine = preparedEngine();
  engine->loadProject(project);
  renderBlocks(*engine, blocks);
  return engine;
}

TEST(CommandVoiceUpdates, TheSoundingVoiceTakesTheNewSettingAtOnce) {
  using Kind = EditKind;
  struct Case {
    const char* what;
    std::uint8_t kind;
    std::uint32_t index;
    float value;
    Held held;
  };
  const Case cases[] = {
      {"last LFO off", Kind::LfoOn, 1, 0.0f, {true, true}},
      {"LFO on", Kind::LfoOn, 0, 1.0f, {false, true}},
      {"LFO shape", Kind::LfoShape, 1, 3.0f, {false, true}},
      {"LFO destination", Kind::LfoDest, 1, 9.0f, {false, true}},
      {"LFO rate", Kind::LfoRate, 1, 7.5f, {false, true}},
      {"LFO depth", Kind::LfoDepth, 1, -0.8f, {false, true}},
      {"LFO trigger", Kind::LfoTrig, 1, 2.0f, {false, true}},
      {"LFO sync", Kind::LfoSync, 1, 1.0f, {false, true}},
      {"LFO division", Kind::LfoRateDiv, 1, 7.0f, {false, true}},
      {"last envelope off", Kind::EnvOn, 0, 0.0f, {false, true}},
      {"envelope on", Kind::EnvOn, 1, 1.0f, {false, false}},  // it starts with the next note
      {"envelope destination", Kind::EnvDest, 0, 8.0f, {false, true}},
      {"envelope attack", Kind::EnvAttack, 0, 0.02f, {false, true}},
      {"envelope hold", Kind::EnvHold, 0, 0.005f, {false, true}},
      {"envelope decay", Kind::EnvDecay, 0, 1.0f, {false, true}},
      {"envelope depth", Kind::EnvDepth, 0, -0.4f, {false, true}},
      {"envelope sync", Kind::EnvSync, 0, 1.0f, {false, true}},
      {"envelope attack division", Kind::EnvAttackDiv, 0, 4.0f, {false, true}},
      {"envelope decay division", Kind::EnvDecayDiv, 0, 7.0f, {false, true}},
      {"machine", Kind::SoundMachine, 3, 0.0f, {}},
      {"chromatic", Kind::TrackChromatic, 0, 1.0f, {false, true}},
  };
  const Project before = soundingProject();
  const auto unchanged = played(before, kBlocksBefore + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const EditCommand cmd = command(c.kind, 0, 0, c.index, c.value);
    Project after = before;
    applyEditCommand(after, cmd);

    auto engine = played(before, kBlocksBefore);
    ASSERT_EQ(engine->voiceA[0]->active, 1);
    Voice* const sounding = engine->voiceA[0];
    ASSERT_TRUE(engine->queueCommand(cmd));
    renderBlocks(*engine, 1);

    // A voice that played the note with the new setting from its start.
    const auto reference = played(after, kBlocksBefore + 1);
    const Voice& started = *reference->voiceA[0];
    ASSERT_NE(difference(*unchanged->voiceA[0], started, c.held), "") << "the command must change the voice";
    EXPECT_EQ(difference(*engine->voiceA[0], started, c.held), "");
    if (c.kind == Kind::SoundMachine) {
      // The old sound rings out in the B voice; the new one waits for the next step.
      EXPECT_EQ(engine->voiceB[0], sounding);
      EXPECT_EQ(sounding->active, 1);
    }
  }
}

}  // namespace
}  // namespace tavi::tm
