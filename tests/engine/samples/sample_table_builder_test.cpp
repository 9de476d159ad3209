/*
 * Checks the table of audio views built from the sample pool and the project's slots. Audio is not
 * copied: entries point into the pool's buffers, so a table is usable only while those buffers
 * stay put. Slice positions are copied into storage inside each table and also into the pool's
 * records, so a table in use keeps its positions while another one is built.
 */
#include "engine/samples/sample_table_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/model/project.h"
#include "engine/samples/sample_loading.h"
#include "engine/samples/wav_codec.h"

namespace tavi {
namespace {

// An entry without audio has null pointers and zero counts, but a rate of 44100 and a peak of 1,
// so comparing all fields with zero would not work.
bool isCleared(const tm::SampleTableEntry& e) {
  return e.left == nullptr && e.right == nullptr && e.slices == nullptr && e.frames == 0 &&
         e.sampleRate == 44100.0 && e.sliceCount == 0 && e.peak == 1.0f;
}

// A pool whose samples 0 (mono) and 1 (stereo) hold audio, then place holders up to `size`.
tm::SamplePool poolOf(std::size_t size) {
  tm::SamplePool pool;
  // Peaks differ on purpose: 0.5 for `l` alone, 0.75 once `r` is added, so the stereo entry's peak
  // can only come from the right channel.
  const std::vector<float> l = {0.5f, -0.25f, 0.125f};
  const std::vector<float> r = {0.0f, 0.75f, 0.0f};
  tm::addPoolSampleFromWav(pool, tm::writeWav(l.data(), nullptr, 3, 22050.0));
  tm::addPoolSampleFromWav(pool, tm::writeWav(l.data(), r.data(), 3, 48000.0));
  // `size` is a count and the call takes an index, so `poolOf(4)` asks for index 3. Sizes below 3
  // add nothing, and the two samples with audio are there even for 0.
  if (size > 0) tm::ensurePoolSlot(pool, static_cast<std::int32_t>(size) - 1);
  return pool;
}

TEST(SampleTableBuilder, DefaultAndClearedTablesHoldEmptyEntries) {
  tm::SampleTable table;
  for (const auto& e : table.entries) EXPECT_TRUE(isCleared(e));
  table[5].frames = 9;
  table.clear();
  EXPECT_TRUE(isCleared(table[5]));
}

TEST(SampleTableBuilder, EntriesViewThePoolsAudio) {
  tm::SamplePool pool = poolOf(4);
  pool.samples[3].reset();  // null entries are allowed
  tm::Project project;
  tm::SampleTable table;
  table[10].frames = 5;  // stale content from an earlier build
  tm::buildSampleTable(pool, table, project.slots);

  const tm::Sample& mono = *pool.samples[0];
  // Equal addresses, not just equal values, show that the entry views the pool's buffer.
  EXPECT_EQ(table[0].left, mono.left.data());
  EXPECT_EQ(table[0].right, nullptr);
  EXPECT_EQ(table[0].frames, 3);
  EXPECT_EQ(table[0].sampleRate, 22050.0);
  EXPECT_EQ(table[0].peak, 0.5f);
  EXPECT_EQ(table[0].slices, nullptr);

  const tm::Sample& stereo = *pool.samples[1];
  EXPECT_EQ(table[1].left, stereo.left.data());
  EXPECT_EQ(table[1].right, stereo.right.data());
  EXPECT_EQ(table[1].peak, 0.75f);

  EXPECT_TRUE(isCleared(table[2]));  // a place holder
  EXPECT_TRUE(isCleared(table[3]));  // null
  EXPECT_TRUE(isCleared(table[10]));
}

TEST(SampleTableBuilder, OnlyTheFirst64SamplesArePublished) {
  tm::SamplePool pool = poolOf(0);
  // Index 69 makes 70 entries, six more than a table has room for.
  tm::ensurePoolSlot(pool, 69);
  ASSERT_EQ(tm::replacePoolSampleFromWav(pool, 63, tm::writeWav(pool.samples[0]->left.data(), nullptr, 3, 8000.0)),
            63);
  // Moves real audio to index 64, the first one outside the table, and leaves an empty record at
  // 0. Index 63 was filled from record 0 beforehand, because its buffer is out of reach through
  // `samples[0]` afterwards.
  pool.samples[64] = std::move(pool.samples[0]);
  pool.samples[0] = std::make_unique<tm::Sample>();

  tm::Project project;
  tm::SampleTable table;
  tm::buildSampleTable(pool, table, project.slots);
  EXPECT_EQ(table.entries.size(), 64u);
  EXPECT_EQ(table[63].frames, 3);
  EXPECT_EQ(table[63].sampleRate, 8000.0);
  EXPECT_TRUE(isCleared(table[0]));
}

TEST(SampleTableBuilder, SlicesAreCopiedAndCappedIntoTheTableAndThePool) {
  tm::SamplePool pool = poolOf(3);
  tm::Project project;
  tm::SampleSlot& slot = project.slots[0];
  // Multiples of 1/64 are exact in a float, so the last position can be compared with `==`.
  for (std::size_t i = 0; i < slot.slices.size(); ++i) slot.slices[i] = static_cast<float>(i) / 64.0f;
  slot.sliceCount = 80;  // more than the slot can hold
  project.slots[1].sliceCount = 2;
  project.slots[1].slices[0] = 0.25f;
  project.slots[1].slices[1] = 0.5f;
  project.slots[2].sliceCount = 3;  // a place holder has no entry, so no slices either

  tm::SampleTable table;
  tm::buildSampleTable(pool, table, project.slots);
  ASSERT_EQ(table[0].sliceCount, 64u);
  // The positions must be viewed in the table's own storage, not in the project or the pool, both
  // of which may change while the table is read.
  EXPECT_EQ(table[0].slices, table.sliceStorage[0].data());
  EXPECT_EQ(table[0].slices[63], 63.0f / 64.0f);
  EXPECT_EQ(table[1].sliceCount, 2u);
  EXPECT_EQ(table[1].slices[1], 0.5f);
  EXPECT_TRUE(isCleared(table[2]));
  EXPECT_EQ(pool.samples[0]->slices.size(), 64u);
  EXPECT_EQ(pool.samples[1]->slices, (std::vector<float>{0.25f, 0.5f}));

  // Building again with a count of 0 has to null the pointer and empty the pool's copy, or the two
  // old positions would live on.
  project.slots[1].sliceCount = 0;
  tm::buildSampleTable(pool, table, project.slots);
  EXPECT_EQ(table[1].slices, nullptr);
  EXPECT_EQ(table[1].sliceCount, 0u);
  EXPECT_TRUE(pool.samples[1]->slices.empty());
}

TEST(SampleTableBuilder, RebuildingTheIdleTableLeavesThePublishedSlicesAlone) {
  tm::SamplePool pool = poolOf(2);
  tm::Project project;
  project.slots[1].sliceCount = 2;
  project.slots[1].slices[0] = 0.25f;
  project.slots[1].slices[1] = 0.5f;
  tm::SampleTable published;
  tm::buildSampleTable(pool, published, project.slots);

  // The slot grows to 64 slices with new positions while the published table plays.
  project.slots[1].sliceCount = 64;
  project.slots[1].slices.fill(0.75f);
  tm::SampleTable idle;
  // This build also rewrites the pool's slices for sample 1, from two positions to 64. A published
  // table that pointed into the pool would see its data change or its buffer move, so the checks
  // below compare its old values.
  tm::buildSampleTable(pool, idle, project.slots);
  EXPECT_NE(idle[1].slices, published[1].slices);
  EXPECT_EQ(idle[1].slices[0], 0.75f);
  ASSERT_EQ(published[1].sliceCount, 2u);
  EXPECT_EQ(published[1].slices[0], 0.25f);
  EXPECT_EQ(published[1].slices[1], 0.5f);
}

TEST(SampleTableBuilder, ACopiedTableViewsItsOwnSlices) {
  tm::SamplePool pool = poolOf(2);
  tm::Project project;
  project.slots[0].sliceCount = 1;
  project.slots[0].slices[0] = 0.5f;
  tm::SampleTable original;
  tm::buildSampleTable(pool, original, project.slots);
  const std::vector<float> elsewhere = {0.125f};
  original[1].slices = elsewhere.data();  // positions the table does not hold stay where they are
  original[1].sliceCount = 1;

  auto copy = std::make_unique<tm::SampleTable>(original);
  tm::SampleTable assigned;
  assigned = original;
  // Copying the pointers as they are would leave both copies viewing the slices of `original`.
  // Entry 0 must therefore point into the copy's own storage, while the audio pointer is shared
  // and the foreign pointer in entry 1 is kept.
  for (const tm::SampleTable* t : {copy.get(), &assigned}) {
    EXPECT_EQ((*t)[0].slices, t->sliceStorage[0].data());
    EXPECT_EQ((*t)[0].slices[0], 0.5f);
    EXPECT_EQ((*t)[0].left, original[0].left);
    EXPECT_EQ((*t)[1].slices, elsewhere.data());
  }

  // Rebuilding the source overwrites its stored position with 0.9, and both copies still have to
  // read 0.5.
  project.slots[0].slices[0] = 0.9f;
  tm::buildSampleTable(pool, original, project.slots);
  EXPECT_EQ((*copy)[0].slices[0], 0.5f);
  EXPECT_EQ(assigned[0].slices[0], 0.5f);
}

TEST(SampleTableBuilder, AViewNeverClaimsMoreFramesThanItsBuffersHold) {
  tm::SamplePool pool = poolOf(2);
  pool.samples[0]->frames = 1000;  // a record whose count disagrees with its audio
  // The shortest buffer decides: `left` holds 3 frames and `right` now 2, so the entry may claim
  // 2. Entry 0 claims 1000 but holds 3.
  pool.samples[1]->right.resize(2);
  tm::Project project;
  tm::SampleTable table;
  tm::buildSampleTable(pool, table, project.slots);
  EXPECT_EQ(table[0].frames, 3);
  EXPECT_EQ(table[1].frames, 2);
}

}  // namespace
}  // namespace tavi
