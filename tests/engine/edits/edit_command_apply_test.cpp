/*
 * Applies edit commands with valid, boundary and garbage contents and checks the project they
 * leave behind. Two broad sweeps come first: one runs the shared command cases in sequence over a
 * demo project and checks ranges, the other sends commands whose indices cannot fit and compares
 * bytes. The later tests pin exact results on small groove projects: clamping, refusal, list order
 * and the groove flag. A command edits its project in place, so checks that need an untouched base
 * work on copies, while checks on a sequence keep one project and hold references into it.
 */
#include "engine/edits/edit_command_apply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/factory/demo_project.h"
#include "tests/engine/edit_command_cases.h"
#include "tests/engine/groove_test_support.h"

namespace tavi {
namespace {

using testing::command;
using testing::grooveProject;
using Kind = tm::EditKind;


// Takes the project by value, so the caller's base stays as it was and can serve the next check.
tm::Project applied(tm::Project project, const tm::EditCommand& cmd) {
  tm::applyEditCommand(project, cmd);
  return project;
}

// Compares the whole object representation, padding included, so it suits projects copied from one
// another. Floats count by their bits: 0.0 and -0.0 differ, while a NaN equals the same NaN.
bool sameBytes(const tm::Project& a, const tm::Project& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// N is deduced from the array itself, so the search covers the whole field and stops at its end
// even when no terminator is there.
template <std::size_t N>
bool terminated(const char (&text)[N]) {
  return std::memchr(text, '\0', N) != nullptr;
}

// Both ends are included. A NaN fails both comparisons, so a NaN that reached a checked field
// makes the check fail.
bool inRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

// Everything the engine, the documents and the id pass rely on, checked over
// the whole part (tracks out of use included).
void expectInvariants(const tm::Project& project) {
  const tm::Part& part = project.part;
  // The counts use ASSERT, which leaves this function at once, because the loops over the lists
  // index up to the count and must not run past eight entries.
  ASSERT_LE(part.numTracks, 8);
  EXPECT_TRUE(inRange(part.accentAmount, 0, 1));
  EXPECT_TRUE(inRange(part.accentEvery, 1, 16));
  EXPECT_TRUE(inRange(part.accentCurve, 0, 1));
  for (const tm::Track& track : part.tracks) {
    EXPECT_TRUE(terminated(track.id));
    // -1 is the one value allowed outside the sound slots 0 to 7.
    EXPECT_TRUE(track.soundIndex >= -1 && track.soundIndex <= 7);
    EXPECT_TRUE(inRange(track.length, 1, 16));
    EXPECT_LE(track.rate, 5);
    // A swing is either exactly -1 or within 50 to 80. The clamp cases below show both sides: -0.5
    // becomes -1, while 10 becomes 50.
    EXPECT_TRUE(track.swing == -1.0f || inRange(track.swing, 50, 80));
    // 255 stands outside the groups 0 to 7 and is the value that out-of-range and NaN input ends
    // up as.
    EXPECT_TRUE(track.chokeGroup <= 7 || track.chokeGroup == 255);
    ASSERT_LE(track.trackRandCount, 8);
    for (int i = 0; i < track.trackRandCount; ++i) {
      EXPECT_LE(track.trackRands[i].param, 63);
      // Setting a depth of zero or less removes the entry instead of storing it, so an entry
      // within the count has a positive depth.
      EXPECT_GT(track.trackRands[i].depth, 0.0f);
    }
    for (const tm::TrackLfo& lfo : track.lfos) {
      EXPECT_LE(lfo.on, 1);
      EXPECT_LE(lfo.shape, 5);
      // A destination is a parameter row, and a sound has 64 of them, so 63 is the last one that
      // can be indexed.
      EXPECT_LE(lfo.dest, 63);
      EXPECT_TRUE(inRange(lfo.rate, 0.01f, 50));
      EXPECT_TRUE(inRange(lfo.depth, -1, 1));
      EXPECT_LE(lfo.trig, 4);
      EXPECT_LE(lfo.rateDiv, 9);
    }
    for (const tm::TrackModEnv& env : track.modEnvs) {
      EXPECT_LE(env.dest, 63);
      EXPECT_TRUE(inRange(env.attack, 0, 8) && inRange(env.hold, 0, 8) && inRange(env.decay, 0, 16));
      EXPECT_TRUE(inRange(env.depth, -1, 1));
      EXPECT_TRUE(env.atkDiv <= 9 && env.decDiv <= 9);
    }
    for (const tm::Step& step : track.steps) {
      EXPECT_TRUE(step.on <= 1 && step.muted <= 1 && step.slide <= 1 && step.panLocked <= 1);
      EXPECT_TRUE(step.note <= 127 && step.velocity <= 127);
      EXPECT_TRUE(inRange(step.lengthTicks, 1, 1536));
      EXPECT_TRUE(step.micro >= -64 && step.micro <= 63);
      EXPECT_LE(step.retrigCount, 32);
      // Only the upper limit is checked here. The clamp cases below cover the lower one, where a
      // command value of 0 is stored as 1.
      EXPECT_LE(step.rateTicks, 192);
      EXPECT_TRUE(inRange(step.randVel, 0, 1) && inRange(step.randTime, 0, 1) && inRange(step.randPan, 0, 1));
      EXPECT_TRUE(inRange(step.panValue, -1, 1));
      ASSERT_LE(step.lockCount, 8);
      // Only the parameter index of a lock has to be in range; its value is left out on purpose of
      // these checks, as sound parameter values are stored unchecked too.
      for (int i = 0; i < step.lockCount; ++i) EXPECT_LE(step.locks[i].param, 63);
      ASSERT_LE(step.randCount, 8);
      for (int i = 0; i < step.randCount; ++i) {
        EXPECT_LE(step.rands[i].param, 63);
        EXPECT_GT(step.rands[i].depth, 0.0f);
      }
    }
  }
  for (const tm::Sound& sound : part.sounds) {
    EXPECT_TRUE(terminated(sound.id) && terminated(sound.name));
    EXPECT_LE(static_cast<int>(sound.machine), 3);
    EXPECT_LE(sound.layers.zoneCount, 8);
    EXPECT_LE(sound.layers.mode, 2);
    // All eight zones are checked whatever the zone count is, so zones beyond the count must hold
    // usable values as well.
    for (int z = 0; z < 8; ++z) EXPECT_TRUE(sound.layers.slot[z] <= 63 && sound.layers.velMax[z] <= 127);
    ASSERT_LE(sound.velDestCount, 8);
    for (int i = 0; i < sound.velDestCount; ++i) {
      EXPECT_LE(sound.velDests[i].param, 63);
      EXPECT_TRUE(inRange(sound.velDests[i].depth, -1, 1));
    }
  }
  for (const tm::Macro& macro : part.macros) {
    EXPECT_TRUE(terminated(macro.name));
    ASSERT_LE(macro.destCount, 8);
    for (int i = 0; i < macro.destCount; ++i) {
      // 255 is the one track value accepted besides the eight real tracks.
      EXPECT_TRUE(macro.dests[i].track <= 7 || macro.dests[i].track == 255);
      EXPECT_LE(macro.dests[i].param, 63);
    }
  }
}

// Fails every ordered comparison, so it shows whether a clamp or range check still gives a defined
// result.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// All bits set: far past any list as an unsigned index, -1 when read as a signed int and 255 when
// cut to a byte.
constexpr std::uint32_t kHuge = 0xFFFFFFFFu;

// Every kind (and some past the last) with valid, boundary and garbage
// selectors and values, applied one after another to the demo project.
TEST(ApplyEditCommand, EveryKindKeepsTheProjectWithinItsInvariants) {
  // One project is carried through all kinds without a reset, so each kind meets whatever the
  // earlier ones left, such as full lists, removed tracks and extreme values.
  tm::Project project = tm::buildDemoProject();
  for (int kind = 0; kind <= testing::kLastKindTried; ++kind) {
    SCOPED_TRACE(kind);
    testing::forEachCommandOfKind(static_cast<std::uint8_t>(kind),
                                  [&](const tm::EditCommand& cmd) { tm::applyEditCommand(project, cmd); });
    expectInvariants(project);
    // Stops at the first kind that breaks something, since later kinds would start from the broken
    // project and report the same failures under the wrong number.
    if (::testing::Test::HasFailure()) return;
  }
}

// A command whose indices do not fit changes nothing beyond the groove flag.
TEST(ApplyEditCommand, CommandsThatDoNotFitChangeNothingButTheGrooveFlag) {
  const tm::Project demo = tm::buildDemoProject();
  // Runs over every value the kind byte can hold, so numbers that name no command are covered as
  // well.
  for (int kind = 0; kind <= 255; ++kind) {
    // Kind 15 reads only its value and kind 16 only its machine and text.
    if (kind == Kind::MuteMask || kind == Kind::AddTrack) continue;
    SCOPED_TRACE(kind);
    tm::Project project = demo;
    tm::applyEditCommand(project, command(static_cast<std::uint8_t>(kind), kHuge, kHuge, kHuge, kNaN));
    // These kinds raise the groove flag even when the command itself is then refused. A new kind
    // that edits the groove belongs in this list, or the check below fails for it.
    const bool grooveKind = kind == 0 || kind == 2 || kind == 3 || kind == 9 || kind == 11 || kind == 12 ||
                            kind == 41 || kind == 44;
    EXPECT_EQ(project.part.grooveEdited, grooveKind ? 1 : 0);
    // The flag was checked on its own, so it is put back before the byte comparison, which can
    // then show any other change.
    project.part.grooveEdited = 0;
    EXPECT_TRUE(sameBytes(project, demo));
  }
}

TEST(ApplyEditCommand, ToggleStepGivesAnEmptyStepAPlayableNote) {
  tm::Project project = grooveProject(1);
  tm::Step& step = project.part.tracks[0].steps[3];
  // Velocity 0 is what makes the step count as empty. Switching it on then replaces the note as
  // well, so 12 becomes 60, with velocity 100 and a length of 6 ticks.
  step.velocity = 0;
  step.note = 12;
  tm::applyEditCommand(project, command(Kind::ToggleStep, 0, 3));
  EXPECT_EQ(step.on, 1);
  EXPECT_EQ(step.note, 60);
  EXPECT_EQ(step.velocity, 100);
  EXPECT_EQ(step.lengthTicks, 6);
  EXPECT_EQ(project.part.grooveEdited, 1);

  // The step now has a velocity, so switching it off must leave this new note alone.
  step.note = 50;
  tm::applyEditCommand(project, command(Kind::ToggleStep, 0, 3));  // off keeps the note
  EXPECT_EQ(step.on, 0);
  EXPECT_EQ(step.note, 50);
  EXPECT_EQ(step.velocity, 100);

  // A step that already has a velocity is only switched on: it keeps 90 and ends with a length of
  // 1 tick, not the 6 an empty step is given.
  tm::Step& other = project.part.tracks[0].steps[4];
  other.velocity = 90;
  tm::applyEditCommand(project, command(Kind::ToggleStep, 0, 4));
  EXPECT_EQ(other.on, 1);
  EXPECT_EQ(other.velocity, 90);
  EXPECT_EQ(other.lengthTicks, 1);
}

TEST(ApplyEditCommand, DispatchChecksTrackStepAndPart) {
  const tm::Project base = grooveProject(2);
  // Tempo belongs to the whole part, yet the track selector is still checked first: track 8 is
  // refused and the tempo stays at 120.
  EXPECT_EQ(applied(base, command(Kind::Tempo, 8, 0, 0, 90)).part.bpm, 120.0f);
  EXPECT_EQ(applied(base, command(Kind::Tempo, 3, 0, 0, 90)).part.bpm, 90.0f);  // a track out of use is fine
  EXPECT_EQ(applied(base, command(Kind::Swing, 7, 0, 0, 1000)).part.swing, 1000.0f);  // stored unchecked

  // Step 16 is one past the last step. The command is refused, but only after the groove flag was
  // raised, so the flag is cleared before the bytes are compared.
  tm::Project refused = applied(base, command(Kind::StepField, 0, 16, 0, 5));
  EXPECT_EQ(refused.part.grooveEdited, 1);
  refused.part.grooveEdited = 0;
  EXPECT_TRUE(sameBytes(refused, base));

  tm::EditCommand otherPart = command(Kind::TrackGain, 1, 0, 0, 0.3f);
  // The part number does not cause a refusal: a command for part 3 edits the project's single
  // part.
  otherPart.part = 3;
  EXPECT_EQ(applied(base, otherPart).part.tracks[1].gain, 0.3f);

  // One index below and one above the eight sounds. The sound kinds must leave the project alone
  // instead of indexing outside the array, and they do not raise the groove flag, so the bytes are
  // compared directly.
  for (std::int8_t sound : {std::int8_t{-1}, std::int8_t{20}}) {
    tm::Project project = base;
    project.part.tracks[0].soundIndex = sound;
    const tm::Project before = project;
    tm::applyEditCommand(project, command(Kind::SoundParam, 0, 0, 2, 0.9f));
    tm::applyEditCommand(project, command(Kind::SoundMachine, 0, 0, 1));
    EXPECT_TRUE(sameBytes(project, before)) << int{sound};
  }
}

TEST(ApplyEditCommand, ClampsEachFieldIntoItsRange) {
  struct Case {
    std::uint8_t kind;
    std::uint32_t index;
    float value;
    float expected;
  };
  // Read back from track 0 of a two-track project (step 0, LFO 0, envelope 0).
  const auto read = [](const tm::Project& p, std::uint8_t kind, std::uint32_t index) -> float {
    const tm::Track& t = p.part.tracks[0];
    const tm::Step& s = t.steps[0];
    switch (kind) {
      case Kind::StepField: {
        // The order follows the sub-kind numbers of StepField, because the command's index also
        // picks the entry here. A new sub-kind needs its field at the matching position.
        const float fields[] = {float(s.velocity), float(s.note),    float(s.lengthTicks), float(s.micro),
                                float(s.slide),    float(s.retrigCount), float(s.rateTicks), float(s.velCurve),
                                float(s.muted),    s.randVel,         s.randTime,          s.randPan,
                                float(s.panLocked), s.panValue};
        return fields[index];
      }
      case Kind::LfoShape: return t.lfos[0].shape;
      case Kind::LfoRate: return t.lfos[0].rate;
      case Kind::EnvDecay: return t.modEnvs[0].decay;
      case Kind::TrackRate: return t.rate;
      case Kind::TrackLength: return t.length;
      case Kind::TrackSwing: return t.swing;
      case Kind::ChokeGroup: return t.chokeGroup;
      case Kind::MuteMask: return p.part.muteMask;
      // Index 1 reads the accent interval and any other index the amount, so a case for the accent
      // curve would need a branch of its own.
      case Kind::Accent: return index == 1 ? float(p.part.accentEvery) : p.part.accentAmount;
      // No case expects -999, so a kind added to the table without a reader here fails instead of
      // passing by chance.
      default: return -999;
    }
  };
  // Whole-number step fields are cut toward zero (99.9 gives 99, -3.7 gives -3), and a switch
  // turns on only above 0.5, so 0.5 is off and 0.51 on. The choke group is rounded instead, 3.4 to
  // 3 and 3.6 to 4, but its range is checked before rounding: 7.2 gives 255, not 7, and -0.1 gives
  // 255, not 0. A NaN random time ends at the upper limit, 1.
  const Case cases[] = {
      {Kind::StepField, 0, 200, 127},       {Kind::StepField, 0, 99.9f, 99},   {Kind::StepField, 2, 0, 1},
      {Kind::StepField, 3, -100, -64},      {Kind::StepField, 3, -3.7f, -3},   {Kind::StepField, 4, 0.5f, 0},
      {Kind::StepField, 4, 0.51f, 1},       {Kind::StepField, 5, 40, 32},      {Kind::StepField, 6, 0, 1},
      {Kind::StepField, 7, -300, -128},     {Kind::StepField, 9, 2, 1},        {Kind::StepField, 13, -2, -1},
      {Kind::StepField, 10, kNaN, 1},       {Kind::LfoShape, 0, 9, 5},         {Kind::LfoRate, 0, 0, 0.01f},
      {Kind::EnvDecay, 0, 20, 16},          {Kind::TrackRate, 0, 7, 5},        {Kind::TrackLength, 0, 0, 1},
      {Kind::TrackLength, 0, 40, 16},       {Kind::TrackSwing, 0, 90, 80},     {Kind::TrackSwing, 0, 10, 50},
      {Kind::TrackSwing, 0, -0.5f, -1},     {Kind::ChokeGroup, 0, 3.4f, 3},    {Kind::ChokeGroup, 0, 3.6f, 4},
      {Kind::ChokeGroup, 0, 7.2f, 255},     {Kind::ChokeGroup, 0, -0.1f, 255}, {Kind::ChokeGroup, 0, kNaN, 255},
      {Kind::MuteMask, 0, 300, 255},        {Kind::MuteMask, 0, -5, 0},        {Kind::Accent, 1, 0, 1},
      {Kind::Accent, 0, 1.5f, 1},
  };
  const tm::Project base = grooveProject(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << int{c.kind} << " index " << c.index << " value " << c.value);
    // Each case edits its own copy of the base, so the order of the cases does not matter.
    EXPECT_EQ(read(applied(base, command(c.kind, 0, 0, c.index, c.value)), c.kind, c.index), c.expected);
  }
}

TEST(ApplyEditCommand, SubKindsAndIndicesNeverWrapOntoAnotherField) {
  // In the first check, clearing a lock on a step without locks stands for a command that raises
  // only the groove flag. Sub-kind 256 must give the same project, so it wrote no velocity.
  const tm::Project base = grooveProject(2);
  // 256 and 300 would select velocity and parameter 44 once cut to a byte.
  EXPECT_TRUE(sameBytes(applied(base, command(Kind::StepField, 0, 0, 256, 1)), applied(base, command(Kind::ClearStepLock))));
  // 300 - 256 is 44, a valid parameter, so an index cut to a byte before its check would add a
  // lock here.
  const tm::Project lock = applied(base, command(Kind::SetStepLock, 0, 0, 300, 0.5f));
  EXPECT_EQ(lock.part.tracks[0].steps[0].lockCount, 0);
  const tm::Project rand = applied(base, command(Kind::SetStepRand, 0, 0, 300, 0.5f));
  EXPECT_EQ(rand.part.tracks[0].steps[0].randCount, 0);
  // Cut to a byte, 256 would be 0, the accent amount, which would then become 0.7.
  const tm::Project accent = applied(base, command(Kind::Accent, 0, 0, 256, 0.7f));
  EXPECT_EQ(accent.part.accentAmount, 0.0f);
  // The track of a macro destination is checked at full width too, so 300 adds no entry.
  const tm::Project dest = applied(base, command(Kind::SetMacroDest, 300, 5, 0, 0.5f));
  EXPECT_EQ(dest.part.macros[0].destCount, 0);
}

TEST(ApplyEditCommand, LocksAndRandomisationsAddUpdateAndRemove) {
  tm::Project project = grooveProject(1);
  const tm::Step& step = project.part.tracks[0].steps[2];
  // Fills the list to its limit of eight with parameters 0 to 7, so that entry p holds parameter
  // p.
  for (std::uint32_t p = 0; p < 8; ++p) tm::applyEditCommand(project, command(Kind::SetStepLock, 0, 2, p, p * 0.1f));
  tm::applyEditCommand(project, command(Kind::SetStepLock, 0, 2, 9, 1.0f));   // full: ignored
  tm::applyEditCommand(project, command(Kind::SetStepLock, 0, 2, 3, 0.75f));  // update still works
  ASSERT_EQ(step.lockCount, 8);
  // An update changes the entry in place: parameter 3 is still entry 3 and the count is still 8.
  EXPECT_EQ(step.locks[3].value, 0.75f);
  // Removing parameter 1 leaves 0, 2, 3, 4, 5, 6, 7 in that order, so entry 1 holds 2 and entry 6
  // holds 7.
  tm::applyEditCommand(project, command(Kind::ClearStepLock, 0, 2, 1));
  ASSERT_EQ(step.lockCount, 7);
  EXPECT_EQ(step.locks[1].param, 2);  // later locks moved down
  EXPECT_EQ(step.locks[6].param, 7);
  tm::applyEditCommand(project, command(Kind::ClearStepLock, 0, 2, 1));  // none left: nothing
  EXPECT_EQ(step.lockCount, 7);

  tm::applyEditCommand(project, command(Kind::SetStepRand, 0, 2, 5, 0.0f));  // depth 0, no entry
  EXPECT_EQ(step.randCount, 0);
  for (std::uint32_t p = 0; p < 8; ++p) tm::applyEditCommand(project, command(Kind::SetStepRand, 0, 2, p, 0.2f));
  tm::applyEditCommand(project, command(Kind::SetStepRand, 0, 2, 20, 0.3f));  // full
  EXPECT_EQ(step.randCount, 8);
  tm::applyEditCommand(project, command(Kind::SetStepRand, 0, 2, 4, -1.0f));  // depth <= 0 removes
  tm::applyEditCommand(project, command(Kind::ClearStepRand, 0, 2, 0));
  ASSERT_EQ(step.randCount, 6);
  // Parameters 4 and 0 are gone from 0 to 7, which leaves 1, 2, 3, 5, 6, 7: entry 0 holds 1 and
  // entry 3 holds 5.
  EXPECT_EQ(step.rands[0].param, 1);
  EXPECT_EQ(step.rands[3].param, 5);

  tm::applyEditCommand(project, command(Kind::TrackRand, 0, 0, 64, 0.5f));  // past the sound's parameters
  tm::applyEditCommand(project, command(Kind::TrackRand, 0, 0, 63, 0.5f));
  ASSERT_EQ(project.part.tracks[0].trackRandCount, 1);
  EXPECT_EQ(project.part.tracks[0].trackRands[0].param, 63);
}

TEST(ApplyEditCommand, SoundKindsEditTheTracksSound) {
  tm::Project project = grooveProject(2);
  // Track number and sound number now differ, so a kind that used the track as the sound index
  // would write to sound 1 and be noticed.
  project.part.tracks[1].soundIndex = 0;  // track 1 plays sound 0
  tm::Sound& sound = project.part.sounds[0];
  tm::copyBounded(sound.name, "Boom", sizeof sound.name);

  tm::applyEditCommand(project, command(Kind::SoundParam, 1, 0, 63, 1e9f));  // unchecked value
  EXPECT_EQ(sound.params[63], 1e9f);
  tm::applyEditCommand(project, command(Kind::SoundMachine, 1, 0, 4));  // not a machine
  EXPECT_EQ(sound.machine, tm::MachineKind::Drum);
  // Changing the machine resets the parameters, so the 1e9 stored above becomes 0, while the sound
  // keeps its name.
  tm::applyEditCommand(project, command(Kind::SoundMachine, 1, 0, 0));
  EXPECT_EQ(sound.machine, tm::MachineKind::Sample);
  EXPECT_EQ(sound.params[63], 0.0f);
  EXPECT_STREQ(sound.name, "Boom");

  // The index carries the mode and the value the zone count. An index with all bits set ends as
  // mode 0, as a signed -1 would, while 5 below is brought down to 2.
  tm::applyEditCommand(project, command(Kind::LayerMode, 1, 0, kHuge, 3));
  EXPECT_EQ(sound.layers.mode, 0);
  EXPECT_EQ(sound.layers.zoneCount, 3);
  tm::applyEditCommand(project, command(Kind::LayerMode, 1, 0, 5, 12));
  EXPECT_EQ(sound.layers.mode, 2);
  EXPECT_EQ(sound.layers.zoneCount, 8);
  tm::applyEditCommand(project, command(Kind::LayerSlot, 1, 0, 7, 70));
  // Zone 8 is one past the last and must be ignored. Were it clamped to zone 7, the 63 stored just
  // before would turn into 5.
  tm::applyEditCommand(project, command(Kind::LayerSlot, 1, 0, 8, 5));
  tm::applyEditCommand(project, command(Kind::LayerVelMax, 1, 0, 2, 200));
  EXPECT_EQ(sound.layers.slot[7], 63);
  EXPECT_EQ(sound.layers.velMax[2], 127);

  tm::applyEditCommand(project, command(Kind::VelocityRoute, 1, 0, 4, 2.5f));
  // A velocity route may have a negative depth; only 0 removes it here, unlike randomness, where
  // anything up to 0 does.
  tm::applyEditCommand(project, command(Kind::VelocityRoute, 1, 0, 9, -0.5f));
  ASSERT_EQ(sound.velDestCount, 2);
  EXPECT_EQ(sound.velDests[0].depth, 1.0f);
  // Removing the first route moves the second one down, so parameter 9 becomes entry 0.
  tm::applyEditCommand(project, command(Kind::VelocityRoute, 1, 0, 4, 0.0f));
  ASSERT_EQ(sound.velDestCount, 1);
  EXPECT_EQ(sound.velDests[0].param, 9);
}

TEST(ApplyEditCommand, MacroKindsCheckTheirOwnIndices) {
  tm::Project project = grooveProject(3);
  tm::Macro& macro = project.part.macros[2];
  for (std::uint32_t p = 0; p < 8; ++p) {
    // For macro destinations the track selector names the track, the step selector the parameter
    // and the index the macro. A destination is identified by its track and parameter together.
    tm::applyEditCommand(project, command(Kind::SetMacroDest, 1, p, 2, 0.1f));
  }
  tm::applyEditCommand(project, command(Kind::SetMacroDest, 2, 0, 2, 0.9f));   // a new pair on a full macro
  tm::applyEditCommand(project, command(Kind::SetMacroDest, 1, 3, 2, 5.0f));   // an existing pair, unchecked
  ASSERT_EQ(macro.destCount, 8);
  EXPECT_EQ(macro.dests[3].target, 5.0f);
  tm::applyEditCommand(project, command(Kind::RemoveMacroDest, 1, 0, 2));
  EXPECT_EQ(macro.destCount, 7);
  EXPECT_EQ(macro.dests[0].param, 1);
  // Cut to a byte, 257 would be 1, and track 1 with parameter 1 is still in the list, so a wrap
  // would bring the count down to 6.
  tm::applyEditCommand(project, command(Kind::RemoveMacroDest, 257, 1, 2));  // no wrap onto track 1
  EXPECT_EQ(macro.destCount, 7);
  tm::applyEditCommand(project, command(Kind::SetMacroDest, 0, 40, 1, 0.2f));  // step carries a parameter
  EXPECT_EQ(project.part.macros[1].dests[0].param, 40);

  tm::applyEditCommand(project, command(Kind::MacroValue, 0, 0, 4, 0.5f));
  tm::applyEditCommand(project, command(Kind::MacroValue, 0, 0, 3, 7.0f));
  EXPECT_EQ(project.part.macros[3].value, 7.0f);

  tm::EditCommand name = command(Kind::MacroName, 0, 0, 1);
  std::memset(name.text, 'm', sizeof name.text);  // unterminated
  tm::applyEditCommand(project, name);
  // The copy stops after 23 characters to leave room for the terminator, although the command's
  // text has none.
  EXPECT_EQ(std::strlen(project.part.macros[1].name), 23u);
}

TEST(ApplyEditCommand, MuteAndTrackListKindsGoThroughTheirOwnChecks) {
  tm::Project project = grooveProject(3);
  // Track 2 sets bit 2 of the mask, and track 8 has no bit and is refused. A value must be above
  // 0.5 to mute, so the 0.5 further down clears the bit again.
  tm::applyEditCommand(project, command(Kind::MuteTrack, 2, 0, 0, 1.0f));
  tm::applyEditCommand(project, command(Kind::MuteTrack, 8, 0, 0, 1.0f));
  EXPECT_EQ(project.part.muteMask, 0b100);
  tm::applyEditCommand(project, command(Kind::MuteTrack, 2, 0, 0, 0.5f));
  EXPECT_EQ(project.part.muteMask, 0);

  // The index selects the machine, here 2 for granular, and the text names the new sound, which
  // takes the slot after the three in use.
  tm::EditCommand add = command(Kind::AddTrack, 0, 0, 2);
  tm::copyBounded(add.text, "Grain", sizeof add.text);
  tm::applyEditCommand(project, add);
  ASSERT_EQ(project.part.numTracks, 4);
  EXPECT_EQ(project.part.sounds[3].machine, tm::MachineKind::Granular);
  EXPECT_STREQ(project.part.sounds[3].name, "Grain");

  tm::applyEditCommand(project, command(Kind::DuplicateTrack, 3));
  EXPECT_EQ(project.part.numTracks, 5);
  // Removing a track takes its sound away as well and moves the later ones down, so the former
  // second sound is now in slot 0.
  tm::applyEditCommand(project, command(Kind::RemoveTrack, 0));
  EXPECT_EQ(project.part.numTracks, 4);
  EXPECT_STREQ(project.part.sounds[0].name, "Snare");
}

TEST(ApplyEditCommand, SpreadHitsUsesTheTrackLengthAndMarksTheGroove) {
  tm::Project project = grooveProject(1);
  project.part.tracks[0].length = 8;
  // Three hits in 8 steps fall on 0, 3 and 6. The rotation of 17 wraps around the loop, 17 - 2 * 8
  // = 1, and moves them to 1, 4 and 7.
  tm::applyEditCommand(project, command(Kind::SpreadHits, 0, 17, 3));  // the rotation is no step index
  EXPECT_EQ(testing::stepsOn(project.part.tracks[0]), (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(project.part.grooveEdited, 1);

  project.part.tracks[0].length = 0;  // a loop of 0 spreads over all 16 steps
  tm::applyEditCommand(project, command(Kind::SpreadHits, 0, 0, 4));
  EXPECT_EQ(testing::stepsOn(project.part.tracks[0]), (std::vector<int>{0, 4, 8, 12}));
}

}  // namespace
}  // namespace tavi
