/*
 * Checks what becomes of the references to a sound's parameters when the sound changes its
 * machine. A fixture fills a project with step locks, random depths, LFOs, envelopes, velocity and
 * macro destinations that point at parameter rows by index. The main test changes the machine and
 * translates the indices back to ids, first on a plain project copy and then through the engine's
 * command queue, where both results must agree and a snapshot must bring the old state back. The
 * other tests cover a change to the same machine and indices or kinds out of range.
 */
#include "engine/edits/machine_change.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/edits/edit_command_apply.h"
#include "engine/param_catalogue.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/project_bytes.h"

namespace tavi::tm {
namespace {

using testing::projectDifference;

constexpr const char* kChainId = "space_mix";

// A missing id fails the test but does not end it: the ASSERT macros cannot be used in a function
// that returns a value. The caller goes on with whatever index came back.
int indexOf(MachineKind kind, const char* id) {
  const int index = paramIndexById(kind, id);
  EXPECT_GE(index, 0) << id;
  return index;
}

// Tests compare ids rather than indices because a parameter can sit in another row on another
// machine: row 12 of Va is row 30 of the drum in the last test.
std::string idOf(MachineKind kind, int index) { return paramInfoAt(kind, index).id; }

// The parameter ids a list names on machine `kind`, in list order.
template <typename Entry, std::size_t N>
std::vector<std::string> ids(MachineKind kind, const std::array<Entry, N>& list, std::uint8_t count) {
  std::vector<std::string> out;
  for (std::uint8_t i = 0; i < count; ++i) out.push_back(idOf(kind, list[i].param));
  return out;
}

// Sound 0 of machine `from`, played by tracks 0 and 1, with every kind of
// reference aimed at a chain row, at a machine row the new machine shares
// and at one only the old machine has. Track 2 plays sound 1, another sound
// of the same machine, with a macro destination of its own.
struct Fixture {
  MachineKind from;
  int chain, shared, oldOnly;  // indices on the old machine
  Project project{};

  Fixture(MachineKind kind, const char* sharedId, const char* oldOnlyId)
      : from(kind),
        chain(indexOf(kind, kChainId)),
        shared(indexOf(kind, sharedId)),
        oldOnly(indexOf(kind, oldOnlyId)) {
    project = testing::grooveProject(3);
    Part& part = project.part;
    resetSound(part.sounds[0], from);
    resetSound(part.sounds[1], from);
    part.tracks[1].soundIndex = 0;
    part.tracks[2].soundIndex = 1;
    // This order sets the order of the lists filled below. When the third entry goes, the chain
    // row and the shared row are left in that order, which is what `carried` expects.
    const int refs[] = {chain, shared, oldOnly};
    Macro& macro = part.macros[0];
    for (std::uint8_t t = 0; t < 2; ++t) {
      Track& track = part.tracks[t];
      Step& step = track.steps[3];
      step.on = 1;
      for (const int p : refs) {
        // The shared row's lock lies past its row, to be clamped.
        setStepLock(step, static_cast<std::uint32_t>(p), p == shared ? paramInfoAt(from, p).maxValue + 1 : 0.5f);
        setRandDepth(step.rands.data(), step.randCount, static_cast<std::uint32_t>(p), 0.3f);
        setRandDepth(track.trackRands.data(), track.trackRandCount, static_cast<std::uint32_t>(p), 0.2f);
        macro.dests[macro.destCount++] = MacroDest{t, static_cast<std::uint8_t>(p), 0.45f};
      }
      // The first LFO and the first envelope trade targets between the tracks: the LFO takes the
      // chain row on track 0 and the shared row on track 1, the envelope the other way round. Each
      // is thus tried with both kinds of surviving row.
      track.lfos[0] = TrackLfo{1, static_cast<std::uint8_t>(t == 0 ? chain : shared), 3.0f, 2, 0.5f};
      track.lfos[1] = TrackLfo{1, static_cast<std::uint8_t>(oldOnly), 4.0f, 1, -0.5f};
      track.modEnvs[0] = TrackModEnv{1, static_cast<std::uint8_t>(t == 0 ? shared : chain), 0.1f, 0.0f, 0.3f, 0.7f};
      track.modEnvs[1] = TrackModEnv{1, static_cast<std::uint8_t>(oldOnly), 0.2f, 0.1f, 0.4f, -0.6f};
    }
    // The seventh destination, after three for each of the first two tracks. It names the old-only
    // row too, but on the track whose sound keeps its machine, so it has to survive.
    macro.dests[macro.destCount++] = MacroDest{2, static_cast<std::uint8_t>(oldOnly), 0.9f};
    for (const int p : refs) part.sounds[0].velDests[part.sounds[0].velDestCount++] = VelocityDest{std::uint8_t(p), 0.25f};
  }
};

// The command names a track, not a sound, so the sound to change is found through that track. The
// machine travels as a plain number in `index`.
EditCommand machineCommand(std::uint32_t track, MachineKind kind) {
  EditCommand cmd;
  cmd.kind = EditKind::SoundMachine;
  cmd.track = track;
  cmd.index = static_cast<std::uint32_t>(kind);
  return cmd;
}

TEST(MachineChange, EveryReferenceKeepsItsParameterOrGoes) {
  using K = MachineKind;
  struct Case {
    K from, to;
    const char* shared;   // a machine row both have with the same id, unit and range
    const char* oldOnly;  // a row the new machine lacks
  };
  // The entries are the twelve ordered pairs of the four machines, so every change is tried in
  // both directions.
  const Case cases[] = {
      {K::Drum, K::Sample, "level", "bleed"},      {K::Drum, K::Va, "level", "dist_amt"},
      {K::Drum, K::Granular, "level", "res_decay"}, {K::Sample, K::Drum, "level", "fadeOut"},
      {K::Sample, K::Va, "level", "tune"},         // the same id in semitones and in hertz
      {K::Sample, K::Granular, "decay", "start"},  {K::Va, K::Drum, "level", "wave1"},
      {K::Va, K::Sample, "level", "decay"},        // the same id over another range
      {K::Va, K::Granular, "level", "attack"},     {K::Granular, K::Drum, "level", "density"},
      {K::Granular, K::Sample, "tune", "spray"},   {K::Granular, K::Va, "level", "tune"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("from ") + std::to_string(int(c.from)) + " to " + std::to_string(int(c.to)));
    const Fixture f(c.from, c.shared, c.oldOnly);
    const Project& before = f.project;
    const auto editor = std::make_unique<Project>(before);
    const EditCommand cmd = machineCommand(1, c.to);  // through the second of the two tracks
    applyEditCommand(*editor, cmd);
    const Part& part = editor->part;

    const std::vector<std::string> carried = {kChainId, c.shared};
    EXPECT_EQ(part.sounds[0].machine, c.to);
    // References are carried over but values are not: even the shared parameter starts from the
    // new machine's default.
    EXPECT_EQ(part.sounds[0].params[static_cast<std::size_t>(indexOf(c.to, c.shared))],
              paramInfoAt(c.to, indexOf(c.to, c.shared)).defaultValue);
    EXPECT_EQ(ids(c.to, part.sounds[0].velDests, part.sounds[0].velDestCount), carried);
    for (std::size_t t = 0; t < 2; ++t) {
      SCOPED_TRACE("track " + std::to_string(t));
      const Track& track = part.tracks[t];
      const Step& step = track.steps[3];
      EXPECT_EQ(ids(c.to, step.locks, step.lockCount), carried);
      // Ends the test on a wrong count, because the next lines read the first two locks.
      ASSERT_EQ(step.lockCount, 2);
      EXPECT_EQ(step.locks[0].value, 0.5f);
      EXPECT_EQ(step.locks[1].value, paramInfoAt(c.to, step.locks[1].param).maxValue) << "clamped";
      EXPECT_EQ(ids(c.to, step.rands, step.randCount), carried);
      EXPECT_EQ(ids(c.to, track.trackRands, track.trackRandCount), carried);

      const std::string first = t == 0 ? kChainId : c.shared;
      EXPECT_EQ(idOf(c.to, track.lfos[0].dest), first);
      EXPECT_EQ(track.lfos[0].on, 1);
      // The lists close up when an entry goes, but LFOs and envelopes sit in fixed slots: one that
      // lost its target is switched off in place and keeps its other settings.
      EXPECT_EQ(track.lfos[1].on, 0) << "aimed at a row the new machine lacks";
      EXPECT_EQ(track.lfos[1].rate, 4.0f);
      EXPECT_EQ(track.lfos[1].depth, -0.5f);
      EXPECT_EQ(idOf(c.to, track.modEnvs[0].dest), t == 0 ? c.shared : kChainId);
      EXPECT_EQ(track.modEnvs[0].on, 1);
      EXPECT_EQ(track.modEnvs[1].on, 0);
      EXPECT_EQ(track.modEnvs[1].decay, 0.4f);
      EXPECT_EQ(track.modEnvs[1].depth, -0.6f);
    }
    const Macro& macro = part.macros[0];
    // Seven destinations were stored and the two old-only ones on tracks 0 and 1 are dropped,
    // which leaves five.
    ASSERT_EQ(macro.destCount, 5);
    // With two survivors per track, i / 2 gives the tracks 0, 0, 1, 1 and i % 2 alternates between
    // the chain row and the shared row.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(macro.dests[i].track, i / 2);
      EXPECT_EQ(idOf(c.to, macro.dests[i].param), carried[static_cast<std::size_t>(i % 2)]);
    }
    EXPECT_EQ(macro.dests[4].track, 2) << "another sound's destination stays as it was";
    EXPECT_EQ(macro.dests[4].param, f.oldOnly);
    EXPECT_EQ(part.sounds[1].machine, c.from);

    // The engine applies the same command to its copy and reloads both tracks.
    auto engine = testing::preparedEngine();
    engine->loadProject(before);
    testing::renderBlocks(*engine, 1);
    // The command is only queued here, so the project and the voices are compared after one more
    // rendered block.
    ASSERT_TRUE(engine->queueCommand(cmd));
    testing::renderBlocks(*engine, 1);
    EXPECT_EQ(projectDifference(engine->project, *editor), "");
    EXPECT_EQ(engine->voiceA[0]->kind, static_cast<std::uint8_t>(c.to));
    EXPECT_EQ(engine->voiceA[1]->kind, static_cast<std::uint8_t>(c.to));
    EXPECT_EQ(engine->voiceA[2]->kind, static_cast<std::uint8_t>(c.from));

    // Undo hands the snapshot taken before the command back: the old machine
    // with the old references.
    engine->postProjectSnapshot(new Project(before), true);
    testing::renderBlocks(*engine, 1);
    EXPECT_EQ(projectDifference(engine->project, before), "");
    EXPECT_EQ(engine->voiceA[0]->kind, static_cast<std::uint8_t>(c.from));
    EXPECT_EQ(engine->voiceA[1]->kind, static_cast<std::uint8_t>(c.from));
    engine->drainRetiredBlocks();
  }
}

// The expected copy has nothing but its sound reset, so locks, LFOs, envelopes and macro
// destinations must come through untouched. That includes the lock past its row's maximum, which
// is not clamped when the machine stays the same.
TEST(MachineChange, TheSameMachineOnlyResetsTheParameters) {
  for (const MachineKind kind : {MachineKind::Drum, MachineKind::Sample, MachineKind::Va, MachineKind::Granular}) {
    SCOPED_TRACE(int(kind));
    const Fixture f(kind, "level", kChainId);
    auto changed = std::make_unique<Project>(f.project);
    auto expected = std::make_unique<Project>(f.project);
    applyEditCommand(*changed, machineCommand(0, kind));
    resetSound(expected->part.sounds[0], kind);
    EXPECT_EQ(projectDifference(*changed, *expected), "");
  }
}

TEST(MachineChange, ReferencesToNoRowAreDroppedAndAStoredKindPastTheFourIsTheDrum) {
  ParamCarry carry(MachineKind::Va, MachineKind::Drum);
  // Rows count from 0, so 33 is the last one and 34 the first index without a row.
  EXPECT_EQ(carry.indexFor(34), ParamCarry::kDropped) << "past the 12 + 22 rows of the old machine";
  EXPECT_EQ(carry.indexFor(300), ParamCarry::kDropped);
  EXPECT_EQ(carry.indexFor(12), 30) << "the first chain row";

  // Kind 9 is read as the drum, which makes the old and the new machine equal, so no index has to
  // move.
  const ParamCarry stored(static_cast<MachineKind>(9), MachineKind::Drum);
  EXPECT_TRUE(stored.keepsIndices());
}

}  // namespace
}  // namespace tavi::tm
