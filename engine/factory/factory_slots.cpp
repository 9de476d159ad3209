/*
 * Turns rows of the factory table into slot records and puts the matching embedded audio into the
 * sample pool. A slot and its pool entry share one index, so both loaders store the audio first
 * and then write the record from factorySlotDefaults at the same place. loadFactorySamples fills
 * the front of an untouched project, while loadFactoryLayer adds single layers above that range.
 */
#include "engine/factory/factory_slots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/factory/embedded_assets.h"
#include "engine/factory/factory_samples.h"
#include "engine/model/copy_bounded.h"
#include "engine/samples/sample_loading.h"

namespace tavi::tm {
namespace {

// Layers go only into the slots above the complete samples of the first run.
constexpr std::int32_t kFirstLayerSlot = static_cast<std::int32_t>(kCompleteFactoryCount);
constexpr std::int32_t kLastSlot = static_cast<std::int32_t>(kSampleSlotCount) - 1;

// The word need not be terminated, hence the length. A long word is cut to leave room for the
// terminator, and words beyond kTagCapacity are dropped.
void addTag(SampleSlot& slot, const char* word, std::size_t length) {
  if (slot.tagCount >= kTagCapacity) return;
  const std::size_t n = std::min(length, kShortTextBytes - 1);
  std::memcpy(slot.tags[slot.tagCount], word, n);
  slot.tags[slot.tagCount][n] = '\0';
  ++slot.tagCount;
}

// An index past the pool's end, a null entry and a sample without frames all count as empty.
bool holdsAudio(const SamplePool& pool, std::int32_t i) {
  const auto index = static_cast<std::size_t>(i);
  return index < pool.samples.size() && pool.samples[index] && pool.samples[index]->frames > 0;
}

// The count only rises: filling slot 40 makes it 41, and filling slot 35 later leaves it there.
void growSlotCount(Project& project, std::int32_t index) {
  if (project.slotCount < index + 1) project.slotCount = static_cast<std::uint8_t>(index + 1);
}

}  // namespace

SampleSlot factorySlotDefaults(std::uint32_t row, std::uint32_t layer) {
  SampleSlot slot{};
  if (row >= kFactoryRowCount) return slot;
  const FactorySample& sample = factorySamples[row];

  const char* suffix = layer == kFactoryLayerHit ? " hit" : layer == kFactoryLayerBody ? " body" : "";
  std::snprintf(slot.name, sizeof slot.name, "%s%s", sample.displayName, suffix);
  copyBounded(slot.factoryKey, factoryKeyOf(row, layer).c_str(), sizeof slot.factoryKey);
  slot.src = static_cast<std::uint8_t>(sample.credit);

  for (const char* p = sample.tags; *p != '\0';) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end != '\0' && *end != ' ') ++end;
    // After trailing spaces both pointers stand on the terminator, and no empty tag may be added.
    if (end > p) addTag(slot, p, static_cast<std::size_t>(end - p));
    p = end;
  }
  if (layer == kFactoryLayerHit) addTag(slot, "hit", 3);
  if (layer == kFactoryLayerBody) addTag(slot, "body", 4);
  return slot;
}

std::int32_t loadFactorySamples(Project& project, SamplePool& pool) {
  // The pool must start empty so that the first sample added can take index 0, matching row 0.
  if (project.slotCount != 0 || !pool.samples.empty()) return 0;
  std::int32_t loaded = 0;
  for (std::uint32_t row = 0; row < kCompleteFactoryCount; ++row) {
    std::vector<std::uint8_t> bytes = findEmbeddedAsset(factorySamples[row].file);
    const std::int32_t index = bytes.empty() ? -1 : addPoolSampleFromWav(pool, std::move(bytes));
    if (index >= 0) {
      project.slots[static_cast<std::size_t>(index)] = factorySlotDefaults(row, kFactoryLayerWhole);
      ++loaded;
    } else {
      // Keep pool index and row equal for the rows still to come.
      ensurePoolSlot(pool, static_cast<std::int32_t>(row));
    }
  }
  // Rows that failed count too, since they keep their places; the return value tells how many
  // loaded.
  project.slotCount = static_cast<std::uint8_t>(kCompleteFactoryCount);
  return loaded;
}

std::int32_t loadFactoryLayer(Project& project, SamplePool& pool, std::int32_t row, bool body) {
  // Row 33 is the first layered row and slot 33 the first layer slot, so one constant bounds both.
  // The signed comparison also turns away negative rows.
  if (row < kFirstLayerSlot || row >= static_cast<std::int32_t>(kFactoryRowCount)) return -1;
  const FactorySample& sample = factorySamples[static_cast<std::size_t>(row)];
  if (!sample.layered) return -1;

  char wanted[kLongTextBytes];
  layerDisplayName(static_cast<std::uint32_t>(row), body, wanted, sizeof wanted);
  // A layer already loaded is recognised by its name, so layerDisplayName must keep the wording
  // that factorySlotDefaults gives.
  for (std::int32_t i = kFirstLayerSlot; i <= kLastSlot; ++i)
    if (holdsAudio(pool, i) && std::strcmp(project.slots[static_cast<std::size_t>(i)].name, wanted) == 0) return i;

  // Only a slot whose published entry is empty may take new audio: the audio
  // thread may still be reading any other.
  std::int32_t slot = -1;
  // The name must be empty as well, so a slot that has a record but no audio is not overwritten.
  for (std::int32_t i = kFirstLayerSlot; i <= kLastSlot && slot < 0; ++i)
    if (!holdsAudio(pool, i) && project.slots[static_cast<std::size_t>(i)].name[0] == '\0') slot = i;
  if (slot < 0) return -1;

  std::vector<std::uint8_t> bytes = findEmbeddedAsset(layerFileName(sample.file, body).c_str());
  if (bytes.empty()) return -1;
  if (replacePoolSampleFromWav(pool, static_cast<std::uint32_t>(slot), std::move(bytes)) < 0) return -1;

  // Written only once the audio is in, so a failed load leaves the project as it was.
  project.slots[static_cast<std::size_t>(slot)] =
      factorySlotDefaults(static_cast<std::uint32_t>(row), body ? kFactoryLayerBody : kFactoryLayerHit);
  growSlotCount(project, slot);
  return slot;
}

}  // namespace tavi::tm
