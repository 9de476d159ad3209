/*
 * Checks how WAV bytes end up as records in the sample pool: appended at the end, decoded over an
 * index, loaded into a slot or copied between slots. The inputs are built in memory with the WAV
 * writer, so frame count, peak and stored file bytes can be compared exactly. Failure tests look
 * at the pool as well as the return value, because add and replace must leave it unchanged, while
 * a slot load may add place holders before it fails.
 */
#include "engine/samples/sample_loading.h"

#include <gtest/gtest.h>

#include "engine/samples/wav_codec.h"

namespace tavi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The null right pointer makes the writer produce a single channel, which reads back with an empty
// `right`.
Bytes monoWav(std::vector<float> values, double rate = 48000.0) {
  return tm::writeWav(values.data(), nullptr, static_cast<std::int32_t>(values.size()), rate);
}

// Only the length of `left` is passed on, so `right` must hold at least as many values.
Bytes stereoWav(std::vector<float> left, std::vector<float> right) {
  return tm::writeWav(left.data(), right.data(), static_cast<std::int32_t>(left.size()), 44100.0);
}

// Four bytes without a RIFF tag, so decoding stops with the "not a RIFF/WAVE file" message.
const Bytes kNotAWav = {'n', 'o', 'p', 'e'};

// A null entry does not count as a place holder: the record must exist and hold no audio, no file
// bytes and a peak of 1. Slices are not looked at.
bool isPlaceHolder(const tm::Sample* s) {
  return s != nullptr && s->frames == 0 && s->sampleRate == 44100.0 && s->peak == 1.0f && s->left.empty() &&
         s->right.empty() && s->fileBytes.empty();
}

TEST(SampleLoading, PeakIsTheLargestMagnitudeOrOneWhenSilent) {
  struct Case {
    std::vector<float> left;
    std::vector<float> right;
    float peak;
  };
  const Case cases[] = {
      {{}, {}, 1.0f},
      {{0.0f, 0.0f}, {0.0f, 0.0f}, 1.0f},
      {{0.25f, -0.5f, 0.1f}, {}, 0.5f},
      {{0.25f}, {-0.75f}, 0.75f},
      {{2.0f}, {}, 2.0f},  // over full scale is kept as it is
  };
  for (const Case& c : cases) {
    tm::Sample s;
    s.left = c.left;
    s.right = c.right;
    // Exact comparison is fine here, since the result is the magnitude of one input value or the
    // constant 1, with no arithmetic that could round.
    EXPECT_EQ(tm::peakLevel(s), c.peak);
  }
}

TEST(SampleLoading, EnsurePoolSlotAppendsPlaceHoldersOnlyWhenNeeded) {
  tm::SamplePool pool;
  tm::ensurePoolSlot(pool, 5);
  ASSERT_EQ(pool.samples.size(), 6u);
  for (const auto& s : pool.samples) EXPECT_TRUE(isPlaceHolder(s.get()));
  // The address is kept to show that asking for a lower or negative index neither shrinks the pool
  // nor swaps an existing record for a new one.
  const tm::Sample* third = pool.samples[3].get();
  tm::ensurePoolSlot(pool, 3);
  tm::ensurePoolSlot(pool, -1);
  EXPECT_EQ(pool.samples.size(), 6u);
  EXPECT_EQ(pool.samples[3].get(), third);
}

TEST(SampleLoading, AddAppendsADecodedSampleWithItsFileBytes) {
  tm::SamplePool pool;
  tm::ensurePoolSlot(pool, 1);
  const Bytes mono = monoWav({0.5f, -0.25f});
  // The call consumes its bytes, so a copy is moved in and `mono` stays intact for the comparison
  // with `fileBytes`.
  Bytes taken = mono;
  EXPECT_EQ(tm::addPoolSampleFromWav(pool, std::move(taken)), 2);
  const tm::Sample& s = *pool.samples[2];
  EXPECT_EQ(s.frames, 2);
  EXPECT_EQ(s.sampleRate, 48000.0);
  EXPECT_EQ(s.left, (std::vector<float>{0.5f, -0.25f}));
  EXPECT_TRUE(s.right.empty());
  EXPECT_EQ(s.peak, 0.5f);
  EXPECT_EQ(s.fileBytes, mono);

  EXPECT_EQ(tm::addPoolSampleFromWav(pool, stereoWav({0.1f}, {-0.9f})), 3);
  EXPECT_EQ(pool.samples[3]->right, (std::vector<float>{-0.9f}));
  EXPECT_EQ(pool.samples[3]->peak, 0.9f);
}

TEST(SampleLoading, FailedDecodesLeaveThePoolAndReportTheReadersMessage) {
  tm::SamplePool pool;
  std::string error;
  Bytes bad = kNotAWav;
  EXPECT_EQ(tm::addPoolSampleFromWav(pool, std::move(bad), &error), -1);
  EXPECT_EQ(error, "not a RIFF/WAVE file");
  EXPECT_TRUE(bad.empty());  // consumed even on failure
  EXPECT_TRUE(pool.samples.empty());

  error.clear();
  // Index 7 lies beyond the empty pool. The size check below shows that a failed decode does not
  // leave eight place holders behind.
  EXPECT_EQ(tm::replacePoolSampleFromWav(pool, 7, Bytes(kNotAWav), &error), -1);
  EXPECT_EQ(error, "not a RIFF/WAVE file");
  EXPECT_TRUE(pool.samples.empty());
  EXPECT_EQ(tm::addPoolSampleFromWav(pool, Bytes(kNotAWav)), -1);  // no message wanted
}

TEST(SampleLoading, ReplaceDecodesIntoTheIndexAndDropsItsSlices) {
  tm::SamplePool pool;
  EXPECT_EQ(tm::replacePoolSampleFromWav(pool, 4, monoWav({0.25f})), 4);
  ASSERT_EQ(pool.samples.size(), 5u);
  EXPECT_TRUE(isPlaceHolder(pool.samples[0].get()));

  tm::Sample* sample = pool.samples[4].get();
  // Slice positions refer to the old audio, so replacing that audio has to drop them.
  sample->slices.assign({0.1f, 0.5f});
  EXPECT_EQ(tm::replacePoolSampleFromWav(pool, 4, stereoWav({0.5f, 0.5f}, {0.0f, -1.0f})), 4);
  EXPECT_EQ(pool.samples[4].get(), sample);  // the record stays, its contents change
  EXPECT_EQ(sample->frames, 2);
  EXPECT_EQ(sample->peak, 1.0f);
  EXPECT_TRUE(sample->slices.empty());

  pool.samples[2].reset();  // a null entry is filled with a new record
  EXPECT_EQ(tm::replacePoolSampleFromWav(pool, 2, monoWav({0.5f})), 2);
  ASSERT_NE(pool.samples[2], nullptr);
  EXPECT_EQ(pool.samples[2]->frames, 1);
}

TEST(SampleLoading, ReplacePastTheLastSlotChangesNothing) {
  tm::SamplePool pool;
  std::string error = "untouched";
  Bytes bytes = monoWav({0.5f});
  // Index 64 is one past the last slot. The bytes are consumed here too, but `error` keeps its
  // text, so a caller has to go by the -1.
  EXPECT_EQ(tm::replacePoolSampleFromWav(pool, 64, std::move(bytes), &error), -1);
  EXPECT_TRUE(pool.samples.empty());
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(error, "untouched");
}

TEST(SampleLoading, LoadSlotCreatesPlaceHoldersAndKeepsThemOnFailure) {
  tm::SamplePool pool;
  // Unlike add and replace, this grows the pool before the decode result matters: slot 10 needs
  // eleven entries, and they remain after the failure.
  EXPECT_FALSE(tm::loadSlotFromWavBytes(pool, 10, kNotAWav));
  ASSERT_EQ(pool.samples.size(), 11u);
  for (const auto& s : pool.samples) EXPECT_TRUE(isPlaceHolder(s.get()));

  const Bytes wav = monoWav({-0.5f, 0.25f});
  ASSERT_TRUE(tm::loadSlotFromWavBytes(pool, 3, wav));
  // Held as a reference across the failed load below, so the later checks also depend on the
  // record itself staying in place.
  const tm::Sample& loaded = *pool.samples[3];
  EXPECT_EQ(loaded.frames, 2);
  EXPECT_EQ(loaded.peak, 0.5f);
  EXPECT_EQ(loaded.fileBytes, wav);

  // A failed load leaves audio that is already there as it was.
  EXPECT_FALSE(tm::loadSlotFromWavBytes(pool, 3, kNotAWav));
  EXPECT_EQ(loaded.frames, 2);
  EXPECT_EQ(loaded.fileBytes, wav);
}

TEST(SampleLoading, LoadSlotRefusesIndicesOutsideTheSlots) {
  tm::SamplePool pool;
  const Bytes wav = monoWav({0.5f});
  EXPECT_FALSE(tm::loadSlotFromWavBytes(pool, -1, wav));
  EXPECT_FALSE(tm::loadSlotFromWavBytes(pool, 64, wav));
  EXPECT_TRUE(pool.samples.empty());
  EXPECT_TRUE(tm::loadSlotFromWavBytes(pool, 63, wav));
  EXPECT_EQ(pool.samples.size(), 64u);
}

TEST(SampleLoading, CopySlotGivesAnotherSlotTheSameAudioAndFile) {
  tm::SamplePool pool;
  const Bytes wav = stereoWav({0.5f, -0.75f}, {0.25f, 0.0f});
  ASSERT_TRUE(tm::loadSlotFromWavBytes(pool, 1, wav));
  // The pool ends at index 1 here, so the copy has to append entries up to index 5 first.
  ASSERT_TRUE(tm::copyPoolSlot(pool, 1, 5));
  ASSERT_EQ(pool.samples.size(), 6u);
  const tm::Sample& copy = *pool.samples[5];
  EXPECT_EQ(copy.left, pool.samples[1]->left);
  EXPECT_EQ(copy.right, pool.samples[1]->right);
  EXPECT_EQ(copy.frames, 2);
  EXPECT_EQ(copy.sampleRate, pool.samples[1]->sampleRate);
  EXPECT_EQ(copy.peak, 0.75f);
  EXPECT_EQ(copy.fileBytes, wav);
  EXPECT_TRUE(tm::copyPoolSlot(pool, 1, 1));

  // Nothing to copy from, or no slot to copy to: the pool is left alone.
  for (const auto& [from, to] : {std::pair{7, 2}, {-1, 2}, {1, 64}, {64, 2}, {1, -1}}) {
    // Source 7 lies past the six entries, and 64 and -1 lie outside the slots on either side. The
    // size check catches a call that grows the pool before refusing.
    EXPECT_FALSE(tm::copyPoolSlot(pool, from, to)) << from << " -> " << to;
    EXPECT_EQ(pool.samples.size(), 6u);
  }
}

}  // namespace
}  // namespace tavi
