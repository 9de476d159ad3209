#include "engine/edits/unique_ids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/model/copy_bounded.h"

namespace tavi {
namespace {

// A part whose first tracks play the sounds named, in order.
tm::Part partWithSounds(std::initializer_list<const char*> names) {
  tm::Part part;
  std::size_t i = 0;
  for (const char* name : names) {
    tm::copyBounded(part.sounds[i].name, name, sizeof part.sounds[i].name);
    part.tracks[i].soundIndex = static_cast<std::int8_t>(i);
    ++i;
  }
  part.numTracks = static_cast<std::uint8_t>(i);
  return part;
}

TEST(UniqueIds, SlugsFollowTheNameRules) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"Open hat", "s-open-hat"},
      {"  Kick__01!", "s-kick-01"},
      {"\xC3\x9C" "rban kick", "s-rban-kick"},  // non-ASCII bytes separate
      {"Clap Clap Clap Clap", "s-clap-clap-clap-c"},
      {"abcdefghijklmnopqrstuvwxyz", "s-abcdefghijklmnop"},
      {"ABC---DEF", "s-abc-def"},
      {"!!!", "s-drum"},  // nothing usable: the fallback names it
      {"", "s-drum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm::IdText out{};
    tm::makeUniqueId("s", c.name, "drum", {}, out);
    EXPECT_STREQ(out, c.expected);
  }
}

TEST(UniqueIds, MakeUniqueIdCountsOnlyTakenOtherEntries) {
  tm::IdText ids[4] = {"v-kick", "v-kick-2", "v-kick", "v-kick-3"};
  bool taken[4] = {true, true, false, false};
  tm::IdText out{};
  tm::makeUniqueId("v", "Kick", "voice", {ids, taken, 2}, out);
  EXPECT_STREQ(out, "v-kick-3");  // entry 3 holds -3 but is not taken

  tm::makeUniqueId("v", "Kick", "voice", {ids, taken, 0}, out);
  EXPECT_STREQ(out, "v-kick");  // entry 2 holds it but is not taken; entry 0 is itself
}

TEST(UniqueIds, EqualNamesGetNumberedIds) {
  tm::Part part = partWithSounds({"Kick", "Kick"});
  EXPECT_EQ(tm::assignUniqueIds(part), 4);
  EXPECT_STREQ(part.tracks[0].id, "v-kick");
  EXPECT_STREQ(part.tracks[1].id, "v-kick-2");
  EXPECT_STREQ(part.sounds[0].id, "s-kick");
  EXPECT_STREQ(part.sounds[1].id, "s-kick-2");

  // A second pass finds nothing to do.
  const tm::Part before = part;
  EXPECT_EQ(tm::assignUniqueIds(part), 0);
  EXPECT_EQ(std::memcmp(&before, &part, sizeof part), 0);
}

TEST(UniqueIds, FallbacksAndKeptIds) {
  tm::Part part = partWithSounds({"", "Snare", "x"});
  part.sounds[0].machine = tm::MachineKind::Drum;
  part.tracks[1].soundIndex = -1;                     // plays nothing
  tm::copyBounded(part.tracks[2].id, "v-kick", 24);   // kept although its sound is "x"
  part.sounds[2].machine = tm::MachineKind::Va;
  tm::copyBounded(part.sounds[5].id, "", 24);         // not played: untouched

  EXPECT_EQ(tm::assignUniqueIds(part), 4);
  EXPECT_STREQ(part.tracks[0].id, "v-drum");
  EXPECT_STREQ(part.tracks[1].id, "v-voice");
  EXPECT_STREQ(part.tracks[2].id, "v-kick");
  EXPECT_STREQ(part.sounds[0].id, "s-drum");
  EXPECT_STREQ(part.sounds[1].id, "");  // no track in use plays it
  EXPECT_STREQ(part.sounds[2].id, "s-x");
  EXPECT_STREQ(part.sounds[5].id, "");
}

TEST(UniqueIds, TheLowerIndexKeepsADuplicatedId) {
  tm::Part part = partWithSounds({"A", "B", "C"});
  tm::copyBounded(part.tracks[0].id, "v-b", 24);
  tm::copyBounded(part.tracks[1].id, "v-b", 24);
  tm::copyBounded(part.tracks[2].id, "v-b-2", 24);
  tm::copyBounded(part.tracks[3].id, "stale", 24);  // past numTracks: kept as it is
  part.tracks[1].soundIndex = 1;

  EXPECT_EQ(tm::assignUniqueIds(part), 1 + 3);
  EXPECT_STREQ(part.tracks[0].id, "v-b");
  EXPECT_STREQ(part.tracks[1].id, "v-b-3");  // v-b and v-b-2 are settled before it
  EXPECT_STREQ(part.tracks[2].id, "v-b-2");
  EXPECT_STREQ(part.tracks[3].id, "stale");
}

TEST(UniqueIds, AFullNumberRangeEndsIn99Again) {
  // v-kick and v-kick-2 .. v-kick-99 are all taken; entry 99 is being named.
  std::vector<tm::IdText> ids(100);
  tm::copyBounded(ids[0], "v-kick", 24);
  for (int n = 2; n <= 99; ++n) tm::copyBounded(ids[n - 1], ("v-kick-" + std::to_string(n)).c_str(), 24);
  bool taken[100];
  for (std::size_t i = 0; i < 100; ++i) taken[i] = i < 99;
  tm::IdText out{};
  tm::makeUniqueId("v", "Kick", "voice", {ids, taken, 99}, out);
  EXPECT_STREQ(out, "v-kick-99");
}

TEST(UniqueIds, SampleSlotsUseTheirNameWithoutExtension) {
  tm::Project project;
  const char* names[] = {"snare.wav", "snare.aif", ".wav", "", "My Loop.take2.wav", "Kick"};
  project.slotCount = 6;
  for (std::size_t i = 0; i < 6; ++i) tm::copyBounded(project.slots[i].name, names[i], 64);
  tm::copyBounded(project.slots[6].name, "past the count", 64);

  EXPECT_EQ(tm::assignUniqueSampleIds(project), 5);
  EXPECT_STREQ(project.slots[0].id, "smp-snare");
  EXPECT_STREQ(project.slots[1].id, "smp-snare-2");
  EXPECT_STREQ(project.slots[2].id, "smp-sample");
  EXPECT_STREQ(project.slots[3].id, "");  // an empty name is not in use
  EXPECT_STREQ(project.slots[4].id, "smp-my-loop-take2");
  EXPECT_STREQ(project.slots[5].id, "smp-kick");
  EXPECT_STREQ(project.slots[6].id, "");
}

TEST(UniqueIds, UnterminatedFieldsAreReadWithinTheirWidth) {
  tm::Project project;
  project.slotCount = 1;
  std::memset(project.slots[0].name, 'a', sizeof project.slots[0].name);  // no terminator
  std::memset(project.slots[0].id, 'z', sizeof project.slots[0].id);
  EXPECT_EQ(tm::assignUniqueSampleIds(project), 0);  // a non-empty id is kept...
  EXPECT_EQ(std::string(project.slots[0].id), std::string(23, 'z'));  // ...cut to 23 characters
}

}  // namespace
}  // namespace tavi
