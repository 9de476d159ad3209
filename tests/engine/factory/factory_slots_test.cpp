/*
 * Checks how factory samples become project slots and pool audio. Slot defaults are derived from a
 * table row and a layer; the first-run loader fills slots 0 to 32 with the complete samples, and
 * the layer loader puts hits and bodies into slots from 33 on. A slot index addresses
 * project->slots and pool.samples alike, so the loading tests look at both sides.
 */
#include "engine/factory/factory_slots.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/factory/factory_samples.h"
#include "engine/model/copy_bounded.h"
#include "engine/samples/sample_loading.h"
#include "engine/samples/wav_codec.h"

namespace tavi::tm {
namespace {

std::vector<std::string> tagsOf(const SampleSlot& slot) {
  std::vector<std::string> tags;
  for (std::size_t i = 0; i < slot.tagCount; ++i) tags.emplace_back(slot.tags[i]);
  return tags;
}

using Strings = std::vector<std::string>;

TEST(FactorySlots, SlotDefaultsOfRowsAndLayers) {
  const SampleSlot hit = factorySlotDefaults(33, kFactoryLayerHit);
  EXPECT_STREQ(hit.name, "Timpani Low hit");
  EXPECT_STREQ(hit.factoryKey, "tp_low_hit");
  // The row's own tags come first and the layer's tag last.
  EXPECT_EQ(tagsOf(hit), (Strings{"timpani", "tuned", "perc", "hit"}));
  EXPECT_EQ(hit.src, 3);
  EXPECT_STREQ(hit.id, "");

  const SampleSlot body = factorySlotDefaults(65, kFactoryLayerBody);
  EXPECT_STREQ(body.name, "BV Ride body");
  EXPECT_STREQ(body.factoryKey, "bv_ride_body");
  EXPECT_EQ(tagsOf(body), (Strings{"ride", "cymbal", "brenvik", "rock", "body"}));
  EXPECT_EQ(body.src, 2);

  const SampleSlot kick = factorySlotDefaults(0, kFactoryLayerWhole);
  EXPECT_STREQ(kick.name, "Kick P");
  EXPECT_STREQ(kick.factoryKey, "ac_kick_p");
  EXPECT_EQ(tagsOf(kick), (Strings{"kick", "acoustic"}));
  EXPECT_EQ(kick.src, 1);

  // Row 68 lies past the table and gives a blank slot, not an error.
  const SampleSlot none = factorySlotDefaults(68, kFactoryLayerWhole);
  EXPECT_STREQ(none.name, "");
  EXPECT_STREQ(none.factoryKey, "");
  EXPECT_EQ(none.tagCount, 0);
  EXPECT_EQ(none.src, 0);
}

class FactoryLoading : public ::testing::Test {
 protected:
  std::unique_ptr<Project> project = std::make_unique<Project>();
  SamplePool pool;

  // Tests the sign before the cast to an unsigned index, then the range, then the pointer, since a
  // pool entry may be null. An entry with zero frames does not count as audio.
  bool holdsAudio(std::int32_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < pool.samples.size() && pool.samples[static_cast<std::size_t>(i)] &&
           pool.samples[static_cast<std::size_t>(i)]->frames > 0;
  }
};

TEST_F(FactoryLoading, FirstRunFillsTheCompleteSamplesOnce) {
  EXPECT_EQ(loadFactorySamples(*project, pool), 33);
  EXPECT_EQ(project->slotCount, 33);
  ASSERT_EQ(pool.samples.size(), 33u);
  for (std::int32_t i = 0; i < 33; ++i) {
    EXPECT_TRUE(holdsAudio(i)) << i;
    EXPECT_STREQ(project->slots[static_cast<std::size_t>(i)].factoryKey, factoryKeyOf(static_cast<std::uint32_t>(i), 0).c_str());
  }
  EXPECT_STREQ(project->slots[9].name, "Rimclick");

  EXPECT_EQ(loadFactorySamples(*project, pool), 0);  // the second call finds slots
  EXPECT_EQ(pool.samples.size(), 33u);
}

TEST_F(FactoryLoading, FirstRunLeavesAnyExistingPoolOrSlotsAlone) {
  // A single null entry is enough to make the pool count as existing.
  pool.samples.push_back(nullptr);
  EXPECT_EQ(loadFactorySamples(*project, pool), 0);
  EXPECT_EQ(project->slotCount, 0);

  // A fresh pool leaves slotCount as the one thing that can stop this second load.
  SamplePool empty;
  project->slotCount = 1;
  EXPECT_EQ(loadFactorySamples(*project, empty), 0);
  EXPECT_TRUE(empty.samples.empty());
}

TEST_F(FactoryLoading, LayerLoaderReusesItsSlotAndRejectsCompleteRows) {
  // Even in an empty project the first layer goes to slot 33, because the slots below belong to
  // the complete samples; slotCount then becomes 34. Asking for the same layer again returns its
  // slot, while the other layer of the row takes the next one.
  const std::int32_t slot = loadFactoryLayer(*project, pool, 33, false);
  EXPECT_EQ(slot, 33);
  EXPECT_TRUE(holdsAudio(slot));
  EXPECT_STREQ(project->slots[33].name, "Timpani Low hit");
  EXPECT_EQ(project->slotCount, 34);
  EXPECT_EQ(loadFactoryLayer(*project, pool, 33, false), slot);
  EXPECT_EQ(loadFactoryLayer(*project, pool, 33, true), 34);

  // The rows are one before the table, the first and last complete rows, and one past the end.
  for (std::int32_t row : {-1, 0, 32, 68}) EXPECT_EQ(loadFactoryLayer(*project, pool, row, false), -1) << row;
}

TEST_F(FactoryLoading, LayerLoaderFillsSlots33To63AndThenRefuses) {
  std::vector<std::int32_t> results;
  for (std::int32_t row = 33; row < 68; ++row)
    for (bool body : {false, true}) results.push_back(loadFactoryLayer(*project, pool, row, body));
  // 35 rows with two layers make 70 requests for the 31 slots from 33 to 63: requests 1 to 31
  // succeed and the other 39 return -1.
  for (std::size_t i = 0; i < 31; ++i) EXPECT_EQ(results[i], static_cast<std::int32_t>(33 + i));
  for (std::size_t i = 31; i < results.size(); ++i) EXPECT_EQ(results[i], -1) << "request " << i + 1;
  EXPECT_EQ(project->slotCount, 64);
}

TEST_F(FactoryLoading, LayerLoaderSkipsSlotsThatAreInUse) {
  loadFactorySamples(*project, pool);
  // Slot 33 is named but empty, slot 34 holds audio without a name: neither is free.
  copyBounded(project->slots[33].name, "kept", 64);
  // Makes index 34 exist in the pool before its sample is replaced.
  ensurePoolSlot(pool, 34);
  const std::vector<float> tone(100, 0.25f);
  const auto wav = writeWav(tone.data(), nullptr, 100, 44100.0);
  ASSERT_EQ(replacePoolSampleFromWav(pool, 34, std::vector<std::uint8_t>(wav)), 34);

  EXPECT_EQ(loadFactoryLayer(*project, pool, 40, true), 35);
  EXPECT_STREQ(project->slots[33].name, "kept");
  // Still 100 frames, so the tone was not overwritten by the layer.
  EXPECT_EQ(pool.samples[34]->frames, 100);
}

}  // namespace
}  // namespace tavi::tm
