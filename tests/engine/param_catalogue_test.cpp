/*
 * Checks the table that describes the parameters of a machine kind, where the machine's own rows
 * come first and the shared chain rows follow under one running index. The tests look at the row
 * counts, the lookup by index, the lookup by id and the reset that fills a sound from the
 * defaults. Kinds outside the enum take the drum rows throughout.
 */
#include "engine/param_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/dsp/core/chain_params.h"
#include "engine/model/copy_bounded.h"

namespace tavi {
namespace {

using tm::MachineKind;

MachineKind kindOf(int value) { return static_cast<MachineKind>(value); }

bool isEmptyDescription(const tm::ParamInfo& p) {
  // The strings must be empty but not null, so a caller may read them without a check, while the
  // label and token lists must be null.
  return p.id != nullptr && p.id[0] == '\0' && p.unit != nullptr && p.unit[0] == '\0' && p.minValue == 0.0f &&
         p.maxValue == 0.0f && p.defaultValue == 0.0f && p.kind == tm::paramContinuous && p.labels == nullptr &&
         p.tokens == nullptr;
}

TEST(ParamCatalogue, CountsJoinMachineAndChainRows) {
  const struct {
    int kind;
    std::uint32_t count;
  } cases[] = {{3, 52}, {9, 52}, {255, 52}, {0, 40}, {1, 34}, {2, 34}};
  for (const auto& c : cases) EXPECT_EQ(tm::paramCountForKind(kindOf(c.kind)), c.count) << c.kind;
}

TEST(ParamCatalogue, RowsByCombinedIndex) {
  EXPECT_STREQ(tm::paramInfoAt(MachineKind::Drum, 0).id, "exc1_type");
  EXPECT_STREQ(tm::paramInfoAt(MachineKind::Drum, 29).id, "exc2_width");
  // Index 30 is the first one after the drum's own rows 0 to 29, so it lands on chain row 0, and
  // 51 lands on row 21.
  EXPECT_STREQ(tm::paramInfoAt(MachineKind::Drum, 30).id, tm::chainParams[0].id);
  EXPECT_STREQ(tm::paramInfoAt(MachineKind::Drum, 51).id, tm::chainParams[21].id);
  EXPECT_STREQ(tm::paramInfoAt(MachineKind::Sample, 17).id, "window_mode");
  EXPECT_STREQ(tm::paramInfoAt(MachineKind::Sample, 18).id, tm::chainParams[0].id);
  EXPECT_STREQ(tm::paramInfoAt(kindOf(7), 16).id, "res_tune");  // unknown kinds read the drum rows

  const tm::ParamInfo choice = tm::paramInfoAt(MachineKind::Drum, 15);
  EXPECT_EQ(choice.kind, tm::paramChoice);
  EXPECT_STREQ(choice.tokens[8], "wave");

  // Valid drum indices are 0 to 51. Anything else, negative included, gives an empty description
  // instead of reading outside the table.
  for (const int index : {-1, 52, 1000}) EXPECT_TRUE(isEmptyDescription(tm::paramInfoAt(MachineKind::Drum, index)));
  EXPECT_TRUE(isEmptyDescription(tm::paramInfoAt(MachineKind::Va, 34)));
}

TEST(ParamCatalogue, IndexById) {
  const int chainRow = 3;
  const char* chainId = tm::chainParams[chainRow].id;
  EXPECT_EQ(tm::paramIndexById(MachineKind::Drum, "res_tune"), 16);
  EXPECT_EQ(tm::paramIndexById(MachineKind::Drum, chainId), 30 + chainRow);
  // The same chain id has a different index per machine: row 3 is 33 for the drum but 15 for Va,
  // so an index must not be carried over between kinds.
  EXPECT_EQ(tm::paramIndexById(MachineKind::Va, chainId), 12 + chainRow);
  EXPECT_EQ(tm::paramIndexById(MachineKind::Drum, "no_such_param"), -1);
  // Ids are matched with their case.
  EXPECT_EQ(tm::paramIndexById(MachineKind::Drum, "RES_TUNE"), -1);
  EXPECT_EQ(tm::paramIndexById(MachineKind::Drum, nullptr), -1);
  // "level" exists in the machine table, so it never resolves to a chain row.
  EXPECT_EQ(tm::paramIndexById(MachineKind::Va, "level"), 11);
}

TEST(ParamCatalogue, ResetSoundWritesDefaultsAndKeepsTheRest) {
  tm::Sound sound;
  tm::copyBounded(sound.name, "Kick", sizeof sound.name);
  tm::copyBounded(sound.id, "s-kick", sizeof sound.id);
  sound.layers.zoneCount = 2;
  sound.layers.slot[1] = 7;
  sound.velDestCount = 1;
  sound.velDests[0] = {4, 0.5f};
  // No value may survive from before the reset, and 9 makes a skipped entry show up in the loops
  // below.
  sound.params.fill(9.0f);

  tm::resetSound(sound, MachineKind::Sample);
  EXPECT_EQ(sound.machine, MachineKind::Sample);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(sound.params[i], tm::paramInfoAt(MachineKind::Sample, i).defaultValue) << i;
  // Sample has 40 rows, so the entries from 40 up to 63 have no description and are cleared to
  // zero.
  for (int i = 40; i < 64; ++i) EXPECT_EQ(sound.params[i], 0.0f) << i;
  EXPECT_STREQ(sound.name, "Kick");
  EXPECT_STREQ(sound.id, "s-kick");
  EXPECT_EQ(sound.layers.zoneCount, 2);
  EXPECT_EQ(sound.layers.slot[1], 7);
  EXPECT_EQ(sound.velDests[0].param, 4);

  tm::resetSound(sound, kindOf(9));
  EXPECT_EQ(static_cast<int>(sound.machine), 9);  // stored unchecked
  // Entry 16 is the drum's res_tune, which shows that kind 9 took its defaults from the drum rows.
  EXPECT_EQ(sound.params[16], 55.0f);              // but plays and resets as a drum
  EXPECT_EQ(sound.params[52], 0.0f);
}

}  // namespace
}  // namespace tavi
