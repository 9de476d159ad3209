// Each command kind, and each sub-kind, read back by the field it must write:
// the whole project after the command equals the starting project with only
// that field changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/edits/edit_command_apply.h"
#include "engine/edits/unique_ids.h"
#include "engine/param_catalogue.h"
#include "tests/engine/distinct_project.h"
#include "tests/engine/edit_command_cases.h"
#include "tests/engine/project_bytes.h"

namespace tavi {
namespace {

using Kind = tm::EditKind;
using Field = tm::StepFieldKind;

// Where the commands point: a track, step, LFO, envelope, macro and
// parameter that are none of the first, so a wrong index shows.
constexpr std::uint32_t kTrack = 2;
constexpr std::uint32_t kStep = 5;
constexpr std::uint32_t kSecond = 1;  // LFO and envelope
constexpr std::uint32_t kMacro = 2;
// Used by the sound parameter row alone. Rows that add to a list use parameters of their own that
// the list does not hold yet, so they append instead of updating.
constexpr std::uint32_t kParam = 7;

// A command on the track and step above.
tm::EditCommand change(std::uint8_t kind, std::uint32_t index, float value, std::uint32_t track = kTrack,
                  std::uint32_t step = kStep) {
  // The argument order differs from the shared helper: index and value come first here, because
  // most rows keep the default track and step.
  return testing::command(kind, track, step, index, value);
}

// For kinds that read the command's text; the value stays 0.
tm::EditCommand named(std::uint8_t kind, std::uint32_t index, const char* text) {
  tm::EditCommand cmd = change(kind, index, 0.0f);
  tm::copyBounded(cmd.text, text, sizeof cmd.text);
  return cmd;
}

// Every parameter of a fresh sound of `kind`, from the catalogue.
void setDefaults(tm::Sound& sound, tm::MachineKind kind) {
  sound.machine = kind;
  const int count = static_cast<int>(tm::paramCountForKind(kind));
  // Rows past the machine's own count are set to 0, so nothing of the previous machine stays
  // behind in any of the 64.
  for (int p = 0; p < 64; ++p) sound.params[p] = p < count ? tm::paramInfoAt(kind, p).defaultValue : 0.0f;
}

// One command with its expected effect, written independently of the applier so that the two can
// be compared.
struct Row {
  std::string what;
  tm::EditCommand cmd;
  std::function<void(tm::Project&)> expect;  // turns the starting project into the expected one
};

// The rows, built on the starting project `s` so that each command writes a
// value its field does not hold yet.
std::vector<Row> rows(const tm::Project& s) {
  // The lambdas below capture by copy, and copying a captured reference copies the object it
  // refers to. The expectations therefore read the starting values even while they change the
  // project they are given.
  const tm::Track& track = s.part.tracks[kTrack];
  const tm::Step& step = track.steps[kStep];
  const tm::TrackLfo& lfo = track.lfos[kSecond];
  const tm::TrackModEnv& env = track.modEnvs[kSecond];
  // Gives the value that switches a field to its other state, so the row is sure to change
  // something. The expectations match it with ^= 1, which needs the field to hold 0 or 1.
  const auto flip = [](std::uint8_t v) { return v != 0 ? 0.0f : 1.0f; };
  // This helper and the ones after it return references into the project passed in, so an
  // expectation writes to that project and not to the starting one.
  const auto T = [](tm::Project& p) -> tm::Track& { return p.part.tracks[kTrack]; };
  const auto S = [](tm::Project& p) -> tm::Step& { return p.part.tracks[kTrack].steps[kStep]; };
  const auto sound = [](tm::Project& p) -> tm::Sound& { return p.part.sounds[kTrack]; };  // track 2 plays sound 2
  const auto L = [](tm::Project& p) -> tm::TrackLfo& { return p.part.tracks[kTrack].lfos[kSecond]; };
  const auto E = [](tm::Project& p) -> tm::TrackModEnv& { return p.part.tracks[kTrack].modEnvs[kSecond]; };
  // Rows that leave this out also state something: their kind must not raise the groove flag.
  const auto groove = [](tm::Project& p) { p.part.grooveEdited = 1; };

  // The target step starts with two locks and two randomisations, so a new one is expected at
  // entry 2 with a count of 3. Clearing the first moves the second down and lowers the count to 1,
  // while the entry past the count keeps its old content. Rows for switches use the flipped value,
  // the others a value the fixture does not hold.
  std::vector<Row> r = {
      {"toggle step", change(Kind::ToggleStep, 0, 0), [=](tm::Project& p) { S(p).on = 1, groove(p); }},
      {"sound parameter", change(Kind::SoundParam, kParam, 0.123f),
       [=](tm::Project& p) { sound(p).params[kParam] = 0.123f; }},
      {"set step lock", change(Kind::SetStepLock, 9, 0.77f),
       [=](tm::Project& p) { S(p).locks[2] = {9, 0.77f}, S(p).lockCount = 3, groove(p); }},
      {"clear step lock", change(Kind::ClearStepLock, step.locks[0].param, 0),
       [=](tm::Project& p) { S(p).locks[0] = step.locks[1], S(p).lockCount = 1, groove(p); }},
      {"track gain", change(Kind::TrackGain, 0, 0.61f), [=](tm::Project& p) { T(p).gain = 0.61f; }},
      {"track pan", change(Kind::TrackPan, 0, -0.33f), [=](tm::Project& p) { T(p).pan = -0.33f; }},
      {"tempo", change(Kind::Tempo, 0, 97.5f), [](tm::Project& p) { p.part.bpm = 97.5f; }},
      {"swing", change(Kind::Swing, 0, 61.0f), [](tm::Project& p) { p.part.swing = 61.0f; }},
      {"macro value", change(Kind::MacroValue, kMacro, 0.42f), [](tm::Project& p) { p.part.macros[kMacro].value = 0.42f; }},
      {"step velocity", change(Kind::StepField, Field::Velocity, 77), [=](tm::Project& p) { S(p).velocity = 77, groove(p); }},
      {"step note", change(Kind::StepField, Field::Note, 48), [=](tm::Project& p) { S(p).note = 48, groove(p); }},
      {"step length", change(Kind::StepField, Field::LengthTicks, 300),
       [=](tm::Project& p) { S(p).lengthTicks = 300, groove(p); }},
      {"step micro", change(Kind::StepField, Field::Micro, -20), [=](tm::Project& p) { S(p).micro = -20, groove(p); }},
      {"step slide", change(Kind::StepField, Field::Slide, flip(step.slide)),
       [=](tm::Project& p) { S(p).slide ^= 1, groove(p); }},
      {"step retrigs", change(Kind::StepField, Field::RetrigCount, 7),
       [=](tm::Project& p) { S(p).retrigCount = 7, groove(p); }},
      {"step retrig rate", change(Kind::StepField, Field::RateTicks, 48),
       [=](tm::Project& p) { S(p).rateTicks = 48, groove(p); }},
      {"step velocity curve", change(Kind::StepField, Field::VelCurve, -40),
       [=](tm::Project& p) { S(p).velCurve = -40, groove(p); }},
      {"step muted", change(Kind::StepField, Field::Muted, flip(step.muted)),
       [=](tm::Project& p) { S(p).muted ^= 1, groove(p); }},
      {"step random velocity", change(Kind::StepField, Field::RandVel, 0.25f),
       [=](tm::Project& p) { S(p).randVel = 0.25f, groove(p); }},
      {"step random time", change(Kind::StepField, Field::RandTime, 0.35f),
       [=](tm::Project& p) { S(p).randTime = 0.35f, groove(p); }},
      {"step random pan", change(Kind::StepField, Field::RandPan, 0.45f),
       [=](tm::Project& p) { S(p).randPan = 0.45f, groove(p); }},
      {"step pan locked", change(Kind::StepField, Field::PanLocked, flip(step.panLocked)),
       [=](tm::Project& p) { S(p).panLocked ^= 1, groove(p); }},
      {"step pan value", change(Kind::StepField, Field::PanValue, -0.55f),
       [=](tm::Project& p) { S(p).panValue = -0.55f, groove(p); }},
      {"machine, carrying the references of the track that plays the sound to the new machine's rows",
       change(Kind::SoundMachine, 1, 0),
       [=](tm::Project& p) {
         // Drum to VA: the fixture's machine rows on track 2 are exciter and
         // body rows the VA lacks; its chain rows move down by 30 - 12.
         constexpr int chainShift = 30 - 12;
         // The parameters start over from the new machine's defaults; only references to chain
         // rows can be carried across.
         setDefaults(sound(p), tm::MachineKind::Va);
         // The first route pointed at a machine row and is dropped. The second pointed at row 32,
         // which is now 32 - 18 = 14, and moves to entry 0 with its depth unchanged.
         sound(p).velDests[0] = {32 - chainShift, sound(p).velDests[1].depth}, sound(p).velDestCount = 1;
         for (tm::Step& st : T(p).steps) {
           // Both locks of a step were on machine rows, so none is left.
           st.lockCount = 0;
           // Of the two randomisations the second survives: row 30 becomes 30 - 18 = 12, the first
           // chain row of the new machine.
           st.rands[0] = {30 - chainShift, st.rands[1].depth}, st.randCount = 1;
         }
         T(p).trackRandCount = 0;
         // LFOs and envelopes sit in fixed slots and cannot be removed from a list, so those that
         // lost their row are switched off and keep their other settings.
         for (tm::TrackLfo& l : T(p).lfos) l.on = 0;
         for (tm::TrackModEnv& e : T(p).modEnvs) e.on = 0;
         for (tm::Macro& m : p.part.macros) {  // the first three each have one destination on track 2
           const auto on2 = std::find_if(m.dests.begin(), m.dests.begin() + m.destCount,
                                         [](const tm::MacroDest& d) { return d.track == kTrack; });
           // A macro without a destination on this track must stay exactly as it was.
           if (on2 == m.dests.begin() + m.destCount) continue;
           // Closes the gap and keeps the order. The count is lowered only afterwards, because it
           // still marks the end of the range being copied.
           std::copy(on2 + 1, m.dests.begin() + m.destCount, on2);
           --m.destCount;
         }
       }},
      {"set step randomness", change(Kind::SetStepRand, 11, 0.3f),
       [=](tm::Project& p) { S(p).rands[2] = {11, 0.3f}, S(p).randCount = 3, groove(p); }},
      {"clear step randomness", change(Kind::ClearStepRand, step.rands[0].param, 0),
       [=](tm::Project& p) { S(p).rands[0] = step.rands[1], S(p).randCount = 1, groove(p); }},
      {"track randomness", change(Kind::TrackRand, 12, 0.4f),
       [=](tm::Project& p) { T(p).trackRands[1] = {12, 0.4f}, T(p).trackRandCount = 2; }},
      {"mute track", change(Kind::MuteTrack, 0, 1.0f), [](tm::Project& p) { p.part.muteMask |= 1u << kTrack; }},
      {"mute mask", change(Kind::MuteMask, 0, 10.0f), [](tm::Project& p) { p.part.muteMask = 10; }},
      {"add track", named(Kind::AddTrack, 2, "Grain"),
       [](tm::Project& p) {
         tm::Part& part = p.part;
         // Tracks 0 to 3 are in use, so the new track takes slot 4, together with the sound of the
         // same number.
         part.tracks[4] = tm::Track{};
         part.tracks[4].soundIndex = 4;
         part.sounds[4] = tm::Sound{};
         setDefaults(part.sounds[4], tm::MachineKind::Granular);
         // Six bytes: the five letters and the terminator.
         std::memcpy(part.sounds[4].name, "Grain", 6);
         part.numTracks = 5;
         // Runs the shared id pass on the finished part, so the row expects the ids that pass
         // gives, not ids spelled out here.
         tm::assignUniqueIds(part);
       }},
      {"remove track", change(Kind::RemoveTrack, 0, 0, 1),
       [](tm::Project& p) {
         tm::Part& part = p.part;
         // Tracks 2 and 3 move down to 1 and 2, and the slot left at the end goes back to a
         // default track.
         std::copy(part.tracks.begin() + 2, part.tracks.begin() + 4, part.tracks.begin() + 1);
         part.tracks[3] = tm::Track{};
         // All later sounds move down, not just those of tracks in use, so the last slot is the
         // one that becomes empty.
         std::copy(part.sounds.begin() + 2, part.sounds.end(), part.sounds.begin() + 1);
         part.sounds[7] = tm::Sound{};
         part.numTracks = 3;
         // The sounds moved down by one, so the tracks that moved have to point one lower to keep
         // playing the same sound.
         part.tracks[1].soundIndex = 1;
         part.tracks[2].soundIndex = 2;
         part.muteMask = 0b0001;  // bit 1 was clear, higher bits were clear
         for (tm::Macro& m : part.macros) {
           // Counts the destinations written back so far. It never gets ahead of the entry being
           // read, so the list can be packed in place.
           int kept = 0;
           for (int i = 0; i < m.destCount; ++i) {
             tm::MacroDest d = m.dests[i];
             // Destinations on the removed track go away, and those on later tracks are lowered by
             // one to follow their track. With three destinations, one of them on track 1, two
             // stay and entry 2 is cleared.
             if (d.track == 1) continue;
             if (d.track > 1) --d.track;
             m.dests[kept++] = d;
           }
           // Entries left over are reset here, whereas the row that removes a single macro
           // destination leaves its tail as it was.
           for (int i = kept; i < m.destCount; ++i) m.dests[i] = tm::MacroDest{};
           m.destCount = static_cast<std::uint8_t>(kept);
         }
       }},
      {"duplicate track", change(Kind::DuplicateTrack, 0, 0),
       [](tm::Project& p) {
         tm::Part& part = p.part;
         part.tracks[4] = part.tracks[kTrack];
         // The copy plays a sound of its own, so later edits to one track's sound do not reach the
         // other.
         part.tracks[4].soundIndex = 4;
         part.sounds[4] = part.sounds[kTrack];
         // The source has no choke group at the start. Both tracks are given the lowest free one,
         // 2, so that they share it.
         part.tracks[kTrack].chokeGroup = part.tracks[4].chokeGroup = 2;  // tracks 0 and 1 use 0 and 1
         part.numTracks = 5;
         // Track and sound were copied with their ids, so the id pass has to come after the
         // copies.
         tm::assignUniqueIds(part);
       }},
      {"LFO on", change(Kind::LfoOn, kSecond, flip(lfo.on)), [=](tm::Project& p) { L(p).on ^= 1; }},
      {"LFO shape", change(Kind::LfoShape, kSecond, 5), [=](tm::Project& p) { L(p).shape = 5; }},
      {"LFO destination", change(Kind::LfoDest, kSecond, 21), [=](tm::Project& p) { L(p).dest = 21; }},
      {"LFO rate", change(Kind::LfoRate, kSecond, 7.5f), [=](tm::Project& p) { L(p).rate = 7.5f; }},
      {"LFO depth", change(Kind::LfoDepth, kSecond, -0.4f), [=](tm::Project& p) { L(p).depth = -0.4f; }},
      {"LFO trigger", change(Kind::LfoTrig, kSecond, 4), [=](tm::Project& p) { L(p).trig = 4; }},
      {"LFO sync", change(Kind::LfoSync, kSecond, flip(lfo.sync)), [=](tm::Project& p) { L(p).sync ^= 1; }},
      {"LFO division", change(Kind::LfoRateDiv, kSecond, 9), [=](tm::Project& p) { L(p).rateDiv = 9; }},
      {"envelope on", change(Kind::EnvOn, kSecond, flip(env.on)), [=](tm::Project& p) { E(p).on ^= 1; }},
      {"envelope destination", change(Kind::EnvDest, kSecond, 33), [=](tm::Project& p) { E(p).dest = 33; }},
      {"envelope attack", change(Kind::EnvAttack, kSecond, 1.5f), [=](tm::Project& p) { E(p).attack = 1.5f; }},
      {"envelope hold", change(Kind::EnvHold, kSecond, 0.7f), [=](tm::Project& p) { E(p).hold = 0.7f; }},
      {"envelope decay", change(Kind::EnvDecay, kSecond, 3.3f), [=](tm::Project& p) { E(p).decay = 3.3f; }},
      {"envelope depth", change(Kind::EnvDepth, kSecond, 0.6f), [=](tm::Project& p) { E(p).depth = 0.6f; }},
      {"envelope sync", change(Kind::EnvSync, kSecond, flip(env.sync)), [=](tm::Project& p) { E(p).sync ^= 1; }},
      {"envelope attack division", change(Kind::EnvAttackDiv, kSecond, 8), [=](tm::Project& p) { E(p).atkDiv = 8; }},
      {"envelope decay division", change(Kind::EnvDecayDiv, kSecond, 1), [=](tm::Project& p) { E(p).decDiv = 1; }},
      {"macro name", named(Kind::MacroName, kMacro, "Wob"),
       [](tm::Project& p) { std::memcpy(p.part.macros[kMacro].name, "Wob", 4); }},  // the old tail stays
      {"set macro destination", change(Kind::SetMacroDest, kMacro, 0.85f, 3, 14),
       [](tm::Project& p) { p.part.macros[kMacro].dests[3] = {3, 14, 0.85f}, p.part.macros[kMacro].destCount = 4; }},
      {"remove macro destination",
       change(Kind::RemoveMacroDest, kMacro, 0, s.part.macros[kMacro].dests[0].track,
               s.part.macros[kMacro].dests[0].param),
       [=](tm::Project& p) {
         // The later two destinations move down in order. Entry 2 is left alone, so it still holds
         // its old content beyond the new count of 2.
         tm::Macro& m = p.part.macros[kMacro];
         m.dests[0] = s.part.macros[kMacro].dests[1];
         m.dests[1] = s.part.macros[kMacro].dests[2];
         m.destCount = 2;
       }},
      {"accent amount", change(Kind::Accent, tm::AccentField::Amount, 0.8f),
       [](tm::Project& p) { p.part.accentAmount = 0.8f; }},
      {"accent every", change(Kind::Accent, tm::AccentField::Every, 5), [](tm::Project& p) { p.part.accentEvery = 5; }},
      {"accent curve", change(Kind::Accent, tm::AccentField::Curve, 0.2f),
       [](tm::Project& p) { p.part.accentCurve = 0.2f; }},
      {"track rate", change(Kind::TrackRate, 0, 5), [=](tm::Project& p) { T(p).rate = 5; }},
      {"track length", change(Kind::TrackLength, 0, 12), [=](tm::Project& p) { T(p).length = 12, groove(p); }},
      {"track chromatic", change(Kind::TrackChromatic, 0, flip(track.chromatic)),
       [=](tm::Project& p) { T(p).chromatic ^= 1; }},
      {"track swing", change(Kind::TrackSwing, 0, 66), [=](tm::Project& p) { T(p).swing = 66; }},
      {"spread hits", change(Kind::SpreadHits, 3, 0, kTrack, 1),  // 3 hits in 8 steps, one step later
       [=](tm::Project& p) {
         // The hits at 0, 3 and 6 move one step later to 1, 4 and 7. Steps from 8 on lie outside
         // the loop and keep their state.
         for (int i = 0; i < 8; ++i) T(p).steps[i].on = i == 1 || i == 4 || i == 7 ? 1 : 0;
         groove(p);
       }},
      {"choke group", change(Kind::ChokeGroup, 0, 5), [=](tm::Project& p) { T(p).chokeGroup = 5; }},
      {"layer mode", change(Kind::LayerMode, 1, 3),
       [=](tm::Project& p) { sound(p).layers.zoneCount = 3, sound(p).layers.mode = 1; }},
      {"layer slot", change(Kind::LayerSlot, 6, 41), [=](tm::Project& p) { sound(p).layers.slot[6] = 41; }},
      {"layer top velocity", change(Kind::LayerVelMax, 6, 99),
       [=](tm::Project& p) { sound(p).layers.velMax[6] = 99; }},
      {"velocity route", change(Kind::VelocityRoute, 20, -0.6f),
       [=](tm::Project& p) { sound(p).velDests[2] = {20, -0.6f}, sound(p).velDestCount = 3; }},
  };
  return r;
}

TEST(EditCommandFields, EachKindWritesItsOwnFieldAndNothingElse) {
  const tm::Project start = testing::distinctProject();
  // The fixture the rows rely on.
  const tm::Part& part = start.part;
  // These use ASSERT because the rows have the fixture's layout written into them: with another
  // track count, for example, the added track would not land in slot 4.
  ASSERT_EQ(part.numTracks, 4);
  ASSERT_EQ(part.tracks[kTrack].soundIndex, static_cast<int>(kTrack));
  // Duplicating assigns a new choke group only in the case the row describes, a source that has
  // none.
  ASSERT_EQ(part.tracks[kTrack].chokeGroup, tm::kNoChokeGroup);
  // Bit 0 is set, so muting track 2 gives 0b0101, and removing track 1 must leave bit 0 where it
  // is.
  ASSERT_EQ(part.muteMask, 0b0001);
  ASSERT_EQ(part.tracks[kTrack].steps[kStep].on, 0);
  // With velocity 0, switching the step on would also fill in a default note, velocity and length,
  // and the toggle row would expect too little.
  ASSERT_NE(part.tracks[kTrack].steps[kStep].velocity, 0);
  ASSERT_EQ(part.macros[kMacro].destCount, 3);

  const std::vector<Row> table = rows(start);
  // One counter for each kind from 0 to Last, so a row's kind must not be past Last.
  std::vector<int> kindsSeen(tm::EditKind::Last + 1, 0);
  for (const Row& row : table) {
    SCOPED_TRACE(row.what);
    ++kindsSeen[row.cmd.kind];
    // Both projects start as copies of the same fixture: one goes through the applier, the other
    // through the row's expectation.
    tm::Project actual = start;
    tm::applyEditCommand(actual, row.cmd);
    tm::Project expected = start;
    row.expect(expected);
    // Without this, a row whose value the fixture already holds would pass even if the command did
    // nothing.
    ASSERT_NE(testing::projectDifference(expected, start), "") << "the row must change something";
    EXPECT_EQ(testing::projectDifference(actual, expected), "");
  }
  // A kind added to the enum fails here until it has a row of its own.
  for (int kind = 0; kind <= tm::EditKind::Last; ++kind) EXPECT_GT(kindsSeen[kind], 0) << "no row for kind " << kind;
  // These two kinds pick their field by index, so one row would not be enough: there is one for
  // each of the 14 step fields and the 3 accent fields, and a new sub-kind needs a row and a
  // higher number here.
  EXPECT_EQ(kindsSeen[Kind::StepField], 14);
  EXPECT_EQ(kindsSeen[Kind::Accent], 3);
}

}  // namespace
}  // namespace tavi
