/*
 * Checks the splitting of one sample into a short "hit" and a longer "body", which are added as
 * two new slots after the existing ones. The halves overlap in a crossfade, so laying the body
 * back over the hit at `bodyStart` must give the source again. The tests also cover how the new
 * slots get their names and tags, which are made from the source slot, and that a refused split
 * leaves pool and project alone.
 */
#include "engine/samples/slot_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/factory/embedded_assets.h"
#include "engine/factory/factory_slots.h"
#include "engine/model/sample.h"
#include "engine/samples/sample_loading.h"
#include "engine/samples/wav_codec.h"

namespace tavi::tm {
namespace {

// Rate of the synthetic samples; the tone's decay and pitch are computed from it, so all three fit
// together.
constexpr double kSlotRate = 48000.0;

// A decaying two-channel tone: loud enough at the start to have an attack.
std::vector<float> decayingTone(std::int32_t frames, float hz) {
  // The level falls by a factor of e each 1600 frames, because 30 * 1600 / 48000 is 1. After 24000
  // frames it is down to e^-15, practically silent.
  std::vector<float> x(static_cast<std::size_t>(frames));
  for (std::int32_t i = 0; i < frames; ++i)
    x[static_cast<std::size_t>(i)] = std::exp(-30.0f * i / static_cast<float>(kSlotRate)) *
                                     std::sin(6.2831853f * hz * i / static_cast<float>(kSlotRate));
  return x;
}

// Puts a sample into the pool at its end and names its slot.
std::int32_t addSample(SamplePool& pool, Project& project, const std::vector<float>& left,
                       const std::vector<float>* right, const char* name) {
  // A null `right` writes a mono file. The sample goes through the WAV writer and reader, so it
  // carries file bytes as an imported one would.
  const std::int32_t index = addPoolSampleFromWav(
      pool, writeWav(left.data(), right != nullptr ? right->data() : nullptr,
                     static_cast<std::int32_t>(left.size()), kSlotRate));
  std::strcpy(project.slots[static_cast<std::size_t>(index)].name, name);
  // Keeps the slot count in step with the pool, whose last index has just been used.
  project.slotCount = static_cast<std::uint8_t>(index + 1);
  return index;
}

void fillSplitPool(SamplePool& pool, std::size_t count) {
  while (pool.samples.size() < count) pool.samples.push_back(std::make_unique<Sample>());
}

std::vector<std::string> slotTags(const SampleSlot& slot) {
  // The two pointers select the vector's range constructor, which turns each tag's characters into
  // a string and stops at `tagCount`.
  return {slot.tags, slot.tags + slot.tagCount};
}

// The halves laid back over each other, as long as the source.
std::vector<float> addOverlapped(const std::vector<float>& hit, const std::vector<float>& body,
                              std::int32_t bodyStart) {
  // Where the parts overlap, both contribute. With a hit of 5 frames, a body of 8 and a start of
  // 3, the result has 11 frames, and frames 3 and 4 are sums. This gives back the source only if
  // the two fade weights add up to 1 at each frame.
  std::vector<float> sum(hit);
  sum.resize(bodyStart + body.size(), 0.0f);
  for (std::size_t k = 0; k < body.size(); ++k) sum[bodyStart + k] += body[k];
  return sum;
}

TEST(SlotSplit, StereoHalvesAreNewUserSlotsThatAddUpToTheSource) {
  SamplePool pool;
  Project project;
  const std::vector<float> left = decayingTone(24000, 220.0f);
  // A different pitch from the left channel, so swapped or duplicated channels would fail the
  // comparison.
  const std::vector<float> right = decayingTone(24000, 330.0f);
  const std::int32_t source = addSample(pool, project, left, &right, "Snare 01.WAV");
  const Project before = project;

  std::string error = "untouched";
  const SplitResult result = splitSlot(pool, project, source, &error);

  ASSERT_EQ(result.hitSlot, 1);
  ASSERT_EQ(result.bodySlot, 2);
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(project.slotCount, 3);
  EXPECT_STREQ(project.slots[1].name, "Snare 01 hit");
  EXPECT_STREQ(project.slots[2].name, "Snare 01 body");
  EXPECT_EQ(std::memcmp(&project.slots[0], &before.slots[0], sizeof(SampleSlot)), 0);

  const Sample& hit = *pool.samples[1];
  const Sample& body = *pool.samples[2];
  EXPECT_EQ(hit.sampleRate, kSlotRate);
  EXPECT_EQ(body.sampleRate, kSlotRate);
  // Frames counted twice are the overlap. If the hit had 3000 frames and the body 21240, the
  // overlap would be 240, and the body would start at 2760, where the fade begins.
  const std::int32_t fade = hit.frames + body.frames - 24000;
  EXPECT_GT(fade, 0);
  EXPECT_EQ(result.bodyStart, hit.frames - fade);
  EXPECT_GT(result.bodyStart, 0);

  // Each half carries its own WAV file, which decodes to the same audio.
  WavData file;
  ASSERT_TRUE(readWav(body.fileBytes.data(), body.fileBytes.size(), file));
  EXPECT_EQ(file.left, body.left);

  for (const auto& [channel, hitPart, bodyPart] :
       {std::tuple{&left, &hit.left, &body.left}, std::tuple{&right, &hit.right, &body.right}}) {
    const std::vector<float> sum = addOverlapped(*hitPart, *bodyPart, result.bodyStart);
    ASSERT_EQ(sum.size(), channel->size());
    // Weighting and adding two floats rounds, so the sum is compared with a small tolerance. The
    // assert stops at the first bad frame instead of reporting thousands.
    for (std::size_t i = 0; i < sum.size(); ++i) ASSERT_NEAR(sum[i], (*channel)[i], 1e-6f) << i;
  }
  EXPECT_EQ(pool.samples[0]->left, left);  // the source stays as it was
}

TEST(SlotSplit, MonoSourceGivesMonoHalves) {
  SamplePool pool;
  Project project;
  const std::int32_t source = addSample(pool, project, decayingTone(9000, 180.0f), nullptr, "tom");
  const SplitResult result = splitSlot(pool, project, source);
  ASSERT_GE(result.hitSlot, 0);
  EXPECT_TRUE(pool.samples[1]->right.empty());
  EXPECT_TRUE(pool.samples[2]->right.empty());
}

TEST(SlotSplit, BaseNameDropsTheWavExtensionOnly) {
  struct Case {
    const char* name;
    const char* hitName;
  };
  // The extension is matched in any letter case and only at the very end. A name that is nothing
  // but the extension is kept, and an empty name still gets the suffix with its space.
  const Case cases[] = {
      {"kick.wav", "kick hit"},
      {"kick.Wav", "kick hit"},
      {".wav", ".wav hit"},  // nothing would be left
      {"a.wav", "a hit"},
      {"kick.wave", "kick.wave hit"},
      {"", " hit"},
  };
  for (const Case& c : cases) {
    SamplePool pool;
    Project project;
    addSample(pool, project, decayingTone(4000, 200.0f), nullptr, c.name);
    const SplitResult result = splitSlot(pool, project, 0);
    ASSERT_EQ(result.hitSlot, 1) << c.name;
    EXPECT_STREQ(project.slots[1].name, c.hitName) << c.name;
  }
}

TEST(SlotSplit, DerivedSlotsKeepSourceAndTagsButNoFactoryIdentity) {
  struct Case {
    const char* what;
    std::vector<const char*> tags;
    std::vector<std::string> hitTags;
    std::vector<std::string> bodyTags;
  };
  // A tag that is already there is not added twice, and a slot with all eight tags in use keeps
  // them without the new one.
  const Case cases[] = {
      {"two tags", {"snare", "rock"}, {"snare", "rock", "hit"}, {"snare", "rock", "body"}},
      {"already a hit", {"hit", "snare"}, {"hit", "snare"}, {"hit", "snare", "body"}},
      {"full", {"1", "2", "3", "4", "5", "6", "7", "8"},
       {"1", "2", "3", "4", "5", "6", "7", "8"}, {"1", "2", "3", "4", "5", "6", "7", "8"}},
  };
  for (const Case& c : cases) {
    SampleSlot source{};
    std::strcpy(source.id, "s7");
    std::strcpy(source.factoryKey, "ac_snare_f");
    source.src = 3;
    for (const char* tag : c.tags) std::strcpy(source.tags[source.tagCount++], tag);
    Project project;
    // Calls the slot builder directly, without audio. Writing slots 5 and 6 of an empty project
    // has to raise the slot count to 7, one past the highest index.
    makeDerivedSlot("Snare", source, project, 5, "hit");
    makeDerivedSlot("Snare", source, project, 6, "body");

    EXPECT_EQ(slotTags(project.slots[5]), c.hitTags) << c.what;
    EXPECT_EQ(slotTags(project.slots[6]), c.bodyTags) << c.what;
    for (const SampleSlot& half : {project.slots[5], project.slots[6]}) {
      EXPECT_EQ(half.src, 3) << c.what;
      EXPECT_STREQ(half.id, "") << c.what;
      EXPECT_STREQ(half.factoryKey, "") << c.what;
    }
    EXPECT_EQ(project.slotCount, 7) << c.what;
  }

  // A name at full length loses its end, never half a character; a slot outside the project is ignored.
  Project project;
  std::string base(60, 'x');
  base += "\xC3\xA9";  // é: the 63-byte limit falls inside " hit" after it
  // `base` is 60 + 2 = 62 bytes, so only the space of " hit" still fits into 63.
  makeDerivedSlot(base, SampleSlot{}, project, 0, "hit");
  EXPECT_EQ(std::string(project.slots[0].name), base + " ");
  base = std::string(62, 'x') + "\xC3\xA9";
  // Now `base` alone is 64 bytes: a cut at 63 would keep the first byte of the two-byte character,
  // so the name has to end after the 62 letters.
  makeDerivedSlot(base, SampleSlot{}, project, 0, "hit");
  EXPECT_EQ(std::string(project.slots[0].name), std::string(62, 'x'));
  const Project before = project;
  makeDerivedSlot("x", SampleSlot{}, project, 64, "hit");
  makeDerivedSlot("x", SampleSlot{}, project, -1, "hit");
  EXPECT_EQ(std::memcmp(&project, &before, sizeof project), 0);
}

TEST(SlotSplit, FactoryHitSplitsAfterItsAttack) {
  SamplePool pool;
  Project project;
  constexpr std::uint32_t kSnareRow = 7;  // "ac_snare_f.wav"
  // The asset and `kSnareRow` must mean the same factory sample, because the audio comes from one
  // and the slot's name and source from the other.
  const std::int32_t index = addPoolSampleFromWav(pool, findEmbeddedAsset("ac_snare_f.wav"));
  ASSERT_EQ(index, 0);
  project.slots[0] = factorySlotDefaults(kSnareRow, 0);
  project.slotCount = 1;

  const SplitResult result = splitSlot(pool, project, 0);
  ASSERT_EQ(result.hitSlot, 1);
  const Sample& source = *pool.samples[0];
  // Compares magnitudes, since the loudest point of a drum hit may be negative.
  const auto loudest = std::max_element(source.left.begin(), source.left.end(),
                                        [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  // The pointer difference is the frame index of the loudest point. The body must start after it,
  // so the peak belongs to the hit alone.
  EXPECT_GT(result.bodyStart, loudest - source.left.begin());
  EXPECT_LT(pool.samples[1]->frames, source.frames / 2);  // the hit is the short half
  EXPECT_STREQ(project.slots[1].name, "Snare F hit");
  EXPECT_EQ(project.slots[1].src, project.slots[0].src);
  // Without this check, the comparison above would also pass if both values were 0.
  EXPECT_NE(project.slots[1].src, 0);
}

TEST(SlotSplit, FailuresChangeNothing) {
  struct Case {
    const char* what;
    std::size_t poolSize;  // place holders around one real sample in slot 0
    std::int32_t slot;
    std::int32_t sourceFrames;
    const char* expected;
  };
  // The first three slots are outside the project or the pool, and the fourth has a record without
  // audio. With 63 samples, one slot is free, but a split needs two and must not add just one of
  // the halves.
  const Case cases[] = {
      {"negative slot", 1, -1, 4000, "that slot holds no sample"},
      {"slot past the project", 1, 64, 4000, "that slot holds no sample"},
      {"slot past the pool", 1, 3, 4000, "that slot holds no sample"},
      {"empty place holder", 2, 1, 4000, "that slot holds no sample"},
      {"one frame", 1, 0, 1, "too short to split"},
      {"63 samples", 63, 0, 4000, "the sample pool is full"},
  };
  for (const Case& c : cases) {
    SamplePool pool;
    Project project;
    addSample(pool, project, decayingTone(c.sourceFrames, 200.0f), nullptr, "snare");
    // Runs after the real sample was added, so slot 0 has audio and the rest of the pool is empty
    // records.
    fillSplitPool(pool, c.poolSize);
    const Project before = project;
    std::string error;
    const SplitResult result = splitSlot(pool, project, c.slot, &error);
    EXPECT_EQ(result.hitSlot, -1) << c.what;
    EXPECT_EQ(result.bodySlot, -1) << c.what;
    // A failed result has -1 for both slots and 0 as the start, so a caller has to test the slots,
    // not the start.
    EXPECT_EQ(result.bodyStart, 0) << c.what;
    EXPECT_EQ(error, c.expected) << c.what;
    EXPECT_EQ(pool.samples.size(), c.poolSize) << c.what;
    EXPECT_EQ(std::memcmp(&project, &before, sizeof project), 0) << c.what;
  }

  // 62 samples leave room for exactly two more.
  SamplePool pool;
  Project project;
  addSample(pool, project, decayingTone(4000, 200.0f), nullptr, "snare");
  fillSplitPool(pool, 62);
  const SplitResult result = splitSlot(pool, project, 0);
  EXPECT_EQ(result.hitSlot, 62);
  EXPECT_EQ(result.bodySlot, 63);
  EXPECT_EQ(pool.samples.size(), 64u);
  // The count goes from 1 straight to 64, because it follows the highest slot written and not the
  // number of slots added.
  EXPECT_EQ(project.slotCount, 64);
}

}  // namespace
}  // namespace tavi::tm
