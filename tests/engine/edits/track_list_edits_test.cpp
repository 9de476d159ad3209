/*
 * Exercises the edits that fill a track's steps and that remove, add or duplicate tracks in a
 * part. Tracks refer to their sounds by index, and mute bits and macro destinations refer to
 * tracks by position, so the removal tests check that all of these move together. Refused edits
 * are checked by comparing the whole project byte for byte with a copy taken before. Another test
 * follows tracks by id from one part to another, and the tests for added and duplicated tracks
 * check that new ids do not clash with those already there.
 */
#include "engine/edits/track_list_edits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/param_catalogue.h"
#include "tests/engine/groove_test_support.h"

namespace tavi {
namespace {

using testing::grooveProject;
using testing::stepsOn;

// Without rotation the first hit falls on step 0, and the gaps between hits differ by at most one
// step: 3 hits in 8 give gaps of 3, 3 and 2 around the loop.
TEST(FillStepsEvenly, SpreadsHitsLikeTheReferencePatterns) {
  struct Case {
    int length;
    int hits;
    int rotation;
    std::vector<int> on;
  };
  // Rotation shifts hits later and wraps at the loop length: 9 in a loop of 8 acts as 1, and -1
  // turns 0, 3, 6 into 7, 2, 5, listed in ascending order. The most negative int is a multiple of
  // 8, so it leaves the pattern unrotated. Hit counts are limited to the range from 0 to the
  // length, so 20 in 16 fills every step and -3 fills none.
  const Case cases[] = {
      {8, 3, 0, {0, 3, 6}},
      {8, 5, 0, {0, 2, 3, 5, 6}},
      {16, 4, 0, {0, 4, 8, 12}},
      {16, 5, 0, {0, 3, 6, 9, 12}},
      {16, 7, 0, {0, 2, 4, 7, 9, 11, 14}},
      {16, 9, 0, {0, 2, 4, 6, 7, 9, 11, 13, 14}},
      {12, 5, 0, {0, 2, 5, 7, 10}},
      {8, 3, 1, {1, 4, 7}},
      {8, 3, -1, {2, 5, 7}},
      {8, 3, 9, {1, 4, 7}},             // rotation wraps around the loop
      {8, 3, -2147483647 - 1, {0, 3, 6}},  // no overflow for the most negative rotation
      {16, 0, 0, {}},
      {16, 20, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {16, -3, 0, {}},
      {1, 1, 5, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hits << " in " << c.length << " rotated " << c.rotation);
    tm::Track track;
    for (auto& step : track.steps) step.on = 1;  // every step in the loop is rewritten
    tm::fillStepsEvenly(track.steps.data(), c.length, c.hits, c.rotation);
    std::vector<int> on;
    // Steps past the loop were switched on above and stay on, so they are left out of the
    // comparison.
    for (int s : stepsOn(track)) {
      if (s < c.length) on.push_back(s);
    }
    EXPECT_EQ(on, c.on);
  }
}

TEST(FillStepsEvenly, LeavesStepsPastTheLoopAndExistingNotesAlone) {
  tm::Track track;
  track.steps[13].on = 1;          // past a 12-step loop: untouched
  // Velocity 0 is what marks a step as empty. Such a step gets velocity 100, note 60 and a length
  // of 6 ticks when a hit lands on it; other steps keep their own note.
  track.steps[0].velocity = 0;     // an empty step gets a playable note
  track.steps[2].note = 48;        // a step that already has a velocity keeps its note
  track.steps[2].velocity = 90;
  tm::fillStepsEvenly(track.steps.data(), 12, 5, 0);

  EXPECT_EQ(stepsOn(track), (std::vector<int>{0, 2, 5, 7, 10, 13}));
  EXPECT_EQ(track.steps[0].velocity, 100);
  EXPECT_EQ(track.steps[0].note, 60);
  EXPECT_EQ(track.steps[0].lengthTicks, 6);
  EXPECT_EQ(track.steps[2].note, 48);
  EXPECT_EQ(track.steps[2].velocity, 90);

  tm::fillStepsEvenly(track.steps.data(), 0, 5, 0);  // nothing for an empty loop
  tm::fillStepsEvenly(nullptr, 16, 5, 0);
  EXPECT_EQ(stepsOn(track), (std::vector<int>{0, 2, 5, 7, 10, 13}));
}

TEST(CheckTrackRemoval, GivesTheFirstReasonThatApplies) {
  tm::Project project = grooveProject(4);
  tm::Part& part = project.part;
  // Tracks 1 and 3 now play the same sound, so neither can be removed, and each check names the
  // other one as `otherTrack`. The soundless track 2 shares nothing and may go.
  part.tracks[3].soundIndex = 1;   // shares the snare
  part.tracks[2].soundIndex = -1;  // plays nothing

  struct Case {
    int track;
    std::uint8_t reason;
    int other;
  };
  const Case cases[] = {
      {-1, tm::kRemovalNoSuchTrack, -1}, {4, tm::kRemovalNoSuchTrack, -1}, {0, tm::kRemovalAllowed, -1},
      {1, tm::kRemovalSoundShared, 3},   {3, tm::kRemovalSoundShared, 1},  {2, tm::kRemovalAllowed, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    const tm::TrackRemovalCheck check = tm::checkTrackRemoval(part, c.track);
    EXPECT_EQ(check.reason, c.reason);
    EXPECT_EQ(check.otherTrack, c.other);
  }

  tm::Project single = grooveProject(1);
  EXPECT_EQ(tm::checkTrackRemoval(single.part, 0).reason, tm::kRemovalOnlyTrack);
  // Track 9 is below the stored count of 200, so comparing with the count alone would accept it;
  // the answer must still be that there is no such track.
  single.part.numTracks = 200;  // a corrupt count never reads past the eight tracks
  EXPECT_EQ(tm::checkTrackRemoval(single.part, 9).reason, tm::kRemovalNoSuchTrack);
}

TEST(RemoveTrack, MovesLaterTracksSoundsMuteBitsAndMacroDestinationsDown) {
  tm::Project project = grooveProject(3);
  tm::Part& part = project.part;
  // Tracks 1 and 2 are muted. Removing track 1 takes its bit out and moves the bit of track 2 down
  // by one, so 0b110 becomes 0b10.
  part.muteMask = 0b110;
  part.tracks[2].gain = 0.25f;
  tm::Macro& macro = part.macros[0];
  // One destination of each sort: on a later track, on the removed track, on no track, and on an
  // earlier track. Only the second is dropped; the first has its track lowered from 2 to 1 and the
  // other two keep theirs, while the list closes up from four entries to three.
  macro.dests[0] = {2, 5, 0.5f};
  macro.dests[1] = {1, 6, 0.6f};
  macro.dests[2] = {tm::kNoTrack, 7, 0.7f};
  macro.dests[3] = {0, 8, 0.8f};
  macro.destCount = 4;
  // Copied out first, because the record at place 2 is overwritten by the removal.
  const std::string hatId = part.tracks[2].id;

  tm::removeTrack(part, 1);

  EXPECT_EQ(part.numTracks, 2);
  EXPECT_EQ(part.tracks[0].soundIndex, 0);
  // The sound list closes up as well, so the hat's index drops from 2 to 1 along with its track.
  EXPECT_EQ(part.tracks[1].soundIndex, 1);
  EXPECT_EQ(part.tracks[1].gain, 0.25f);
  EXPECT_EQ(part.tracks[1].id, hatId);  // whole records move, ids included
  EXPECT_STREQ(part.sounds[1].name, "Hat");
  EXPECT_EQ(part.tracks[2].soundIndex, -1);  // the freed place is a default track
  // Sounds move down by one place, which leaves the last of the eight free; it is reset rather
  // than left holding old data.
  EXPECT_EQ(part.sounds[7].params[0], 0.0f);
  EXPECT_EQ(part.sounds[7].name[0], '\0');
  EXPECT_EQ(part.muteMask, 0b10);

  ASSERT_EQ(macro.destCount, 3);
  EXPECT_EQ(macro.dests[0].track, 1);  // was on track 2
  EXPECT_EQ(macro.dests[0].param, 5);
  EXPECT_EQ(macro.dests[1].track, tm::kNoTrack);
  EXPECT_EQ(macro.dests[2].track, 0);
  EXPECT_EQ(macro.dests[3].track, tm::kNoTrack);  // freed places are reset
  EXPECT_EQ(macro.dests[3].target, 0.0f);
}

TEST(RemoveTrack, RefusedRemovalsChangeNothing) {
  tm::Project project = grooveProject(3);
  // Tracks 0 and 2 now share sound 0, which blocks the removal of either. Track 1 is left out of
  // the loop because it could be removed.
  project.part.tracks[2].soundIndex = 0;
  const tm::Project before = project;
  for (int track : {-1, 3, 7, 0, 2}) {  // out of range, not in use, shared sound
    tm::removeTrack(project.part, track);
    EXPECT_EQ(std::memcmp(&project, &before, sizeof project), 0) << track;
  }
}

TEST(RemoveTrack, TopMuteBitAndTrackSevenAreHandled) {
  tm::Project project = grooveProject(8);
  project.part.muteMask = 0xFF;
  // The last place has no later track to move down, so only its own bit goes: 0xFF becomes 0x7F.
  // Removing track 0 afterwards shifts all remaining bits, giving 0x3F.
  tm::removeTrack(project.part, 7);
  EXPECT_EQ(project.part.numTracks, 7);
  EXPECT_EQ(project.part.muteMask, 0x7F);
  tm::removeTrack(project.part, 0);
  EXPECT_EQ(project.part.muteMask, 0x3F);
  EXPECT_STREQ(project.part.sounds[0].name, "Snare");
}

// Where the tracks of a part went, found by their ids (grooveProject(4)
// holds v-kick, v-snare, v-hat, v-open), and by the removal itself.
TEST(TrackPlaces, TracksAreFollowedByTheirIds) {
  using Places = std::array<std::int8_t, 8>;
  constexpr std::int8_t gone = tm::kTrackGone;
  const tm::Part four = grooveProject(4).part;
  tm::Part removed = four;
  tm::removeTrack(removed, 1);
  tm::Part duplicated = four;
  tm::duplicateTrack(duplicated, 0);
  tm::Part otherKit = grooveProject(2).part;
  std::strcpy(otherKit.tracks[0].id, "v-bongo");
  tm::Part noIds = four;
  for (tm::Track& t : noIds.tracks) t.id[0] = '\0';
  struct Case {
    const char* name;
    const tm::Part& before;
    const tm::Part& after;
    // Entry i tells where track i of `before` sits in `after`, or that it is gone.
    Places to;
    // Bit i marks track i of `after` as new on a place that was already in use. The snare
    // returning to place 1 sets 0b010, while a copy appended at place 4, behind the four old
    // tracks, sets nothing.
    std::uint8_t newcomers;
  };
  // Places past the count of `before` normally map to themselves. In the undo case place 3 is gone
  // instead, because v-open moves into it from place 2.
  const Case cases[] = {
      {"the same tracks", four, four, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
      {"a removal", four, removed, {0, gone, 1, 2, 4, 5, 6, 7}, 0},
      {"its undo: the snare comes back between", removed, four, {0, 2, 3, gone, 4, 5, 6, 7}, 0b010},
      {"a duplicate appended", four, duplicated, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
      {"a kit of two, one track kept", four, otherKit, {gone, 1, gone, gone, 4, 5, 6, 7}, 0b01},
      {"tracks without ids keep their places", noIds, noIds, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tm::TrackPlaces places = tm::matchTracksById(c.before, c.after);
    EXPECT_EQ(places.to, c.to);
    EXPECT_EQ(places.newcomers, c.newcomers);
  }
  // A removal worked out from the track number must give the same places as matching the ids
  // before and after it.
  EXPECT_EQ(tm::placesAfterRemoval(four, 1).to, tm::matchTracksById(four, removed).to);
  EXPECT_TRUE(tm::placesAfterRemoval(four, 4).unchanged());  // refused: no such track
}

TEST(AddTrack, AppendsAFreshSoundNamedAfterTextOrMachine) {
  tm::Project project = grooveProject(2);
  tm::Part& part = project.part;

  // With an empty name the machine supplies the text, here "va", for the sound's name and for both
  // ids.
  const char empty[24] = {};
  tm::addTrack(part, 1, empty);
  ASSERT_EQ(part.numTracks, 3);
  EXPECT_EQ(part.tracks[2].soundIndex, 2);
  EXPECT_EQ(part.sounds[2].machine, tm::MachineKind::Va);
  EXPECT_STREQ(part.sounds[2].name, "va");
  EXPECT_EQ(part.sounds[2].params[0], tm::paramInfoAt(tm::MachineKind::Va, 0).defaultValue);
  EXPECT_STREQ(part.tracks[2].id, "v-va");
  EXPECT_STREQ(part.sounds[2].id, "s-va");

  const char kick[24] = "Kick";
  tm::addTrack(part, 7, kick);  // past the four machines: a drum
  EXPECT_EQ(part.sounds[3].machine, tm::MachineKind::Drum);
  EXPECT_STREQ(part.sounds[3].name, "Kick");  // names may repeat; ids may not
  EXPECT_STREQ(part.tracks[3].id, "v-kick-2");
  EXPECT_STREQ(part.sounds[3].id, "s-kick-2");
  EXPECT_STREQ(part.tracks[0].id, "v-kick");

  // All 24 bytes are filled, so there is no terminator to find. Reading has to stop at the field's
  // width, and the stored name keeps 23 characters to leave room for its own terminator.
  char unterminated[24];
  std::memset(unterminated, 'x', sizeof unterminated);
  tm::addTrack(part, 3, unterminated);
  EXPECT_EQ(std::strlen(part.sounds[4].name), 23u);
}

TEST(AddTrack, AFullPartStaysAsItIs) {
  tm::Project project = grooveProject(8);
  const tm::Project before = project;
  const char name[24] = "Ninth";
  tm::addTrack(project.part, 3, name);
  EXPECT_EQ(std::memcmp(&project, &before, sizeof project), 0);
}

TEST(DuplicateTrack, CopiesTrackAndSoundIntoTheFirstFreeChokeGroup) {
  tm::Project project = grooveProject(3);
  tm::Part& part = project.part;
  // Groups 0 and 1 are taken, so the copy of track 2 gets group 2. The source joins the same
  // group, which means that duplicating changes the source track too.
  part.tracks[0].chokeGroup = 0;
  part.tracks[1].chokeGroup = 1;
  part.tracks[2].steps[5].on = 1;
  part.sounds[2].params[4] = 0.7f;

  tm::duplicateTrack(part, 2);
  ASSERT_EQ(part.numTracks, 4);
  EXPECT_EQ(part.tracks[2].chokeGroup, 2);
  EXPECT_EQ(part.tracks[3].chokeGroup, 2);
  EXPECT_EQ(part.tracks[3].soundIndex, 3);
  EXPECT_EQ(part.tracks[3].steps[5].on, 1);
  EXPECT_EQ(part.sounds[3].params[4], 0.7f);
  EXPECT_STREQ(part.sounds[3].name, "Hat");
  EXPECT_STREQ(part.tracks[2].id, "v-hat");  // the source keeps its ids
  EXPECT_STREQ(part.tracks[3].id, "v-hat-2");
  EXPECT_STREQ(part.sounds[3].id, "s-hat-2");

  tm::duplicateTrack(part, 0);  // a source with a group: the copy joins it
  EXPECT_EQ(part.tracks[4].chokeGroup, 0);
  EXPECT_EQ(part.tracks[0].chokeGroup, 0);
}

TEST(DuplicateTrack, RefusesTracksOutOfUseAndAFullPart) {
  tm::Project project = grooveProject(8);
  const tm::Project full = project;
  tm::duplicateTrack(project.part, 0);
  EXPECT_EQ(std::memcmp(&project, &full, sizeof project), 0);

  tm::Project two = grooveProject(2);
  const tm::Project before = two;
  // With two tracks in use, 2 is the first number past the end.
  for (int track : {-1, 2, 7}) {
    tm::duplicateTrack(two.part, track);
    EXPECT_EQ(std::memcmp(&two, &before, sizeof two), 0) << track;
  }
}

TEST(DuplicateTrack, ASourceWithoutASoundGetsADefaultSound) {
  tm::Project project = grooveProject(2);
  project.part.tracks[1].soundIndex = -1;
  // A leftover value in the place the new sound will take; it must be reset to 0 and not show up
  // in the new track's sound.
  project.part.sounds[2].params[0] = 9.0f;
  tm::duplicateTrack(project.part, 1);
  EXPECT_EQ(project.part.tracks[2].soundIndex, 2);
  EXPECT_EQ(project.part.sounds[2].params[0], 0.0f);
}

}  // namespace
}  // namespace tavi
