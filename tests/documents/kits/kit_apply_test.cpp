/*
 * Exercises applyKitToPart, which changes a part in place, giving it a kit's sounds, macros and
 * track settings but the kit's groove only under conditions. The builders give part and kit
 * different values, so a field read after the call shows its source. The groove moves when the
 * part's is unedited and the kit has a set step on one of its eight tracks; otherwise the part's
 * stays, with its step locks matched to the kit's sounds by parameter id.
 */
#include "documents/kits/kit_apply.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "documents/kits/builtin_kits.h"
#include "engine/edits/edit_command_apply.h"
#include "engine/param_catalogue.h"
#include "engine/model/copy_bounded.h"

namespace tavi {
namespace {

// The part the user is editing: six tracks with a groove of its own.
tm::Part currentPart(std::uint8_t grooveEdited) {
  tm::Part part{};
  part.numTracks = 6;
  part.grooveEdited = grooveEdited;
  part.muteMask = 0x05;
  part.accentAmount = 0.4f;
  part.accentEvery = 3;
  part.accentCurve = 0.8f;
  part.bpm = 101.0f;
  part.swing = 61.0f;
  part.length = 12;
  part.seed = 42;
  tm::copyBounded(part.name, "My part", sizeof part.name);
  tm::copyBounded(part.kitName, "Old kit", sizeof part.kitName);
  // All eight tracks are filled though six are in use, so the checks reach past numTracks. Each
  // has step 1 set: 8 set steps against at most 1 in kitPart.
  for (std::size_t t = 0; t < 8; ++t) {
    part.tracks[t].soundIndex = static_cast<std::int8_t>(t);
    part.tracks[t].length = 10;
    part.tracks[t].steps[1].on = 1;
  }
  return part;
}

// A kit of three tracks whose groove lies in `onTrack` (none when -1).
tm::Part kitPart(int onTrack) {
  tm::Part kit{};
  kit.numTracks = 3;
  kit.bpm = 140.0f;
  kit.swing = 52.0f;
  kit.length = 16;
  kit.seed = 7;
  // Mutes and accents must not reach the part, so these values would reveal a copy: 0xff against
  // 0x05, 1.0 against 0.4.
  kit.muteMask = 0xff;
  kit.accentAmount = 1.0f;
  kit.grooveEdited = 1;
  tm::copyBounded(kit.kitName, "New kit", sizeof kit.kitName);
  tm::copyBounded(kit.name, "Kit part", sizeof kit.name);
  kit.kitTagCount = 1;
  tm::copyBounded(kit.kitTags[0], "fresh", tm::kShortTextBytes);
  for (std::size_t t = 0; t < 8; ++t) {
    // Tracks 0 to 7 play sounds 0, 1, 2, 0, 1, 2, 0, 1, so track 0 gets the VA sound set below and
    // track 1 does not.
    kit.tracks[t].soundIndex = static_cast<std::int8_t>(t % 3);
    kit.tracks[t].gain = 0.5f;
    kit.tracks[t].rate = 2;
    kit.tracks[t].chokeGroup = 1;
    kit.tracks[t].length = 16;
    // Identical ids on purpose: applying the kit has to tell the tracks in use apart.
    tm::copyBounded(kit.tracks[t].id, "same", sizeof kit.tracks[t].id);
  }
  for (std::size_t s = 0; s < 3; ++s) tm::copyBounded(kit.sounds[s].name, "Snd", sizeof kit.sounds[s].name);
  kit.sounds[0].machine = tm::MachineKind::Va;
  tm::copyBounded(kit.macros[0].name, "Room", sizeof kit.macros[0].name);
  // Step 9 differs from the part's step 1, so the position shows whose groove was taken.
  if (onTrack >= 0) kit.tracks[static_cast<std::size_t>(onTrack)].steps[9].on = 1;
  return kit;
}

TEST(KitApply, GrooveMovesWholeOrNotAtAll) {
  struct Case {
    const char* what;
    std::uint8_t grooveEdited;
    int kitStepOnTrack;
    bool grooveMoves;
  };
  const Case cases[] = {
      {"edited groove stays", 1, 0, false},
      {"kit without a groove leaves it", 0, -1, false},
      {"kit groove beyond its tracks in use still counts", 0, 6, true},
      {"unedited groove is replaced", 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tm::Part part = currentPart(c.grooveEdited);
    const tm::Part before = part;
    const tm::Part kit = kitPart(c.kitStepOnTrack);
    tm::applyKitToPart(part, kit);

    // Always: kit block, track count and track settings.
    EXPECT_STREQ(part.kitName, "New kit");
    EXPECT_EQ(part.kitTagCount, 1);
    EXPECT_EQ(part.sounds[0].machine, tm::MachineKind::Va);
    EXPECT_STREQ(part.macros[0].name, "Room");
    EXPECT_EQ(part.numTracks, 3);
    for (std::size_t t = 0; t < 8; ++t) {
      EXPECT_EQ(part.tracks[t].soundIndex, kit.tracks[t].soundIndex);
      EXPECT_EQ(part.tracks[t].gain, 0.5f);
      EXPECT_EQ(part.tracks[t].rate, 2);
      EXPECT_EQ(part.tracks[t].chokeGroup, 1);
    }
    // Never: the part's own name, edit flag, mutes and accents.
    EXPECT_STREQ(part.name, "My part");
    EXPECT_EQ(part.grooveEdited, c.grooveEdited);
    EXPECT_EQ(part.muteMask, 0x05);
    EXPECT_EQ(part.accentAmount, 0.4f);
    EXPECT_EQ(part.accentEvery, 3);
    EXPECT_EQ(part.accentCurve, 0.8f);

    // One source for the whole groove: a moved one has 140 bpm, length 16, seed 7 and 1 set step,
    // a kept one 101 bpm, length 12, seed 42 and 8. A mix of the two fails.
    const tm::Part& groove = c.grooveMoves ? kit : before;
    EXPECT_EQ(part.bpm, groove.bpm);
    EXPECT_EQ(part.swing, groove.swing);
    EXPECT_EQ(part.length, groove.length);
    EXPECT_EQ(part.seed, groove.seed);
    EXPECT_EQ(tm::countSetSteps(part), tm::countSetSteps(groove));
    for (std::size_t t = 0; t < 8; ++t) {
      EXPECT_EQ(part.tracks[t].length, groove.tracks[t].length);
      for (std::size_t s = 0; s < 16; ++s) EXPECT_EQ(part.tracks[t].steps[s].on, groove.tracks[t].steps[s].on);
    }
  }
}

// The parameter ids a step's locks name on machine `kind`, in order.
std::vector<std::string> lockIds(const tm::Step& step, tm::MachineKind kind) {
  std::vector<std::string> ids;
  // A lock stores an index that is looked up per machine, so locks are compared by id; `kind` must
  // be the machine the step's track plays.
  for (std::uint8_t i = 0; i < step.lockCount; ++i) ids.push_back(tm::paramInfoAt(kind, step.locks[i].param).id);
  return ids;
}

TEST(KitApply, KeptStepsNameTheSameParametersOfTheKitsSound) {
  struct Case {
    const char* what;
    std::uint8_t grooveEdited;
    int kitStepOnTrack;
    std::vector<std::string> track0Locks;  // on the kit's VA sound
  };
  const std::vector<std::string> kitLocks = {"cutoff"};
  const Case cases[] = {
      {"an edited groove is carried over", 1, 0, {"space_mix", "level"}},
      {"so is one kept for want of a kit groove", 0, -1, {"space_mix", "level"}},
      {"a kit's own groove already names its sounds", 0, 0, kitLocks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tm::Part part = currentPart(c.grooveEdited);
    // Tracks 0 and 1 play sounds 0 and 1, so both start as drums; the kit then makes only track
    // 0's VA.
    for (std::size_t s = 0; s < 2; ++s) tm::resetSound(part.sounds[s], tm::MachineKind::Drum);
    for (std::size_t t = 0; t < 2; ++t) {
      tm::Step& step = part.tracks[t].steps[1];
      // VA has no bleed, so two of these three locks survive on track 0, in the same order.
      for (const char* id : {"space_mix", "bleed", "level"}) {
        tm::setStepLock(step, static_cast<std::uint32_t>(tm::paramIndexById(tm::MachineKind::Drum, id)), 0.5f);
      }
      tm::setRandDepth(step.rands.data(), step.randCount,
                       static_cast<std::uint32_t>(tm::paramIndexById(tm::MachineKind::Drum, "bleed")), 0.3f);
    }
    tm::Part kit = kitPart(c.kitStepOnTrack);  // track 0 plays a VA sound, track 1 a drum
    // The kit has this lock in each case, but where no step is set (-1) it does not count as a
    // groove and the part's steps stay.
    tm::setStepLock(kit.tracks[0].steps[9], static_cast<std::uint32_t>(tm::paramIndexById(tm::MachineKind::Va, "cutoff")),
                    900.0f);
    tm::applyKitToPart(part, kit);

    // The kit's groove has its lock on step 9, a kept one on step 1, so the expected list also
    // picks the step to read.
    const tm::Step& changed = part.tracks[0].steps[c.track0Locks == kitLocks ? 9 : 1];
    EXPECT_EQ(lockIds(changed, tm::MachineKind::Va), c.track0Locks);
    if (c.track0Locks != kitLocks) {
      EXPECT_EQ(changed.randCount, 0) << "bleed has no VA row";
      EXPECT_EQ(lockIds(part.tracks[1].steps[1], tm::MachineKind::Drum),
                (std::vector<std::string>{"space_mix", "bleed", "level"}))
          << "a drum track that stays a drum keeps its locks";
    }
  }
}

TEST(KitApply, TracksInUseEndWithUniqueNames) {
  tm::Part part = currentPart(0);
  tm::applyKitToPart(part, kitPart(0));
  std::set<std::string> ids;
  for (std::size_t t = 0; t < part.numTracks; ++t) ids.insert(part.tracks[t].id);
  // The set drops duplicates, so it takes three distinct names to match numTracks. The first track
  // keeps its name; the later ones give way.
  EXPECT_EQ(ids.size(), part.numTracks);
  EXPECT_STREQ(part.tracks[0].id, "same");
}

TEST(KitApply, CountSetSteps) {
  tm::Part part{};
  EXPECT_EQ(tm::countSetSteps(part), 0);
  for (tm::Track& track : part.tracks)
    for (tm::Step& step : track.steps) step.on = 1;
  // 8 tracks of 16 steps give 128: the count takes in the whole grid, though numTracks was not set
  // here.
  EXPECT_EQ(tm::countSetSteps(part), 128);
}

TEST(KitApply, ABuiltinKitBringsItsGrooveToAFreshPart) {
  tm::Part part{};
  const tm::Part kit = tm::buildFactoryKit(4);
  tm::applyKitToPart(part, kit);
  EXPECT_EQ(part.bpm, 124.0f);
  EXPECT_EQ(tm::countSetSteps(part), tm::countSetSteps(kit));
  for (std::size_t t = 0; t < 8; ++t) {
    EXPECT_STREQ(part.tracks[t].id, kit.tracks[t].id);
    for (std::size_t s = 0; s < 16; ++s) EXPECT_EQ(part.tracks[t].steps[s].velocity, kit.tracks[t].steps[s].velocity);
  }
}

}  // namespace
}  // namespace tavi
