/*
 * Cuts the audio of one slot into two new samples and gives each its own slot record. The cut
 * point is found on a mono mix and applied to each channel, and the halves are then encoded as WAV
 * bytes and decoded back into the pool like an imported file. Slot records are written last, once
 * both halves are in the pool, so a failed split leaves the project unchanged. A sample's pool
 * index is also its slot number, which ties the two steps together.
 */
#include "engine/samples/slot_split.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/model/copy_bounded.h"
#include "engine/model/model_limits.h"
#include "engine/samples/hit_split.h"
#include "engine/samples/sample_loading.h"
#include "engine/samples/utf8_prefix.h"
#include "engine/samples/wav_codec.h"

namespace tavi::tm {
namespace {

constexpr std::size_t kPoolCapacity = kSampleSlotCount;

SplitResult splitFailed(std::string* error, const char* message) {
  if (error != nullptr) *error = message;
  return {};
}

// The pool's sample for a slot when it holds audio, else null.
const Sample* audioOfSlot(const SamplePool& pool, std::int32_t slot) {
  if (slot < 0 || slot >= static_cast<std::int32_t>(kSampleSlotCount)) return nullptr;
  const auto index = static_cast<std::size_t>(slot);
  if (index >= pool.samples.size() || !pool.samples[index]) return nullptr;
  const Sample* sample = pool.samples[index].get();
  return sample->frames > 0 ? sample : nullptr;
}

// The slot's name without a trailing ".wav" (any case), unless nothing but
// the extension would be left.
std::string baseNameOf(const SampleSlot& slot) {
  // The search stops at the end of the array, so a name that fills it without a terminator is
  // still read within bounds.
  std::string name(slot.name, std::find(slot.name, slot.name + sizeof slot.name, '\0'));
  constexpr std::string_view kExtension = ".wav";
  if (name.size() <= kExtension.size()) return name;
  const std::size_t at = name.size() - kExtension.size();
  // "Kick.WAV" gives "Kick", while a name that is just ".wav" has already been returned whole.
  const bool isWav = std::equal(kExtension.begin(), kExtension.end(), name.begin() + at,
                                [](char e, char c) {
                                  // Bytes of UTF-8 characters can be negative as char, which
                                  // tolower does not accept, hence the cast.
                                  return e == std::tolower(static_cast<unsigned char>(c));
                                });
  if (isWav) name.erase(at);
  return name;
}

bool hasTag(const SampleSlot& slot, const char* word) {
  for (std::uint8_t i = 0; i < slot.tagCount && i < kTagCapacity; ++i)
    if (std::strcmp(slot.tags[i], word) == 0) return true;
  return false;
}

// The caller must have checked that tagCount is below kTagCapacity; nothing is checked here.
void addTagWord(SampleSlot& slot, const char* word) {
  copyBounded(slot.tags[slot.tagCount], word, kShortTextBytes);
  ++slot.tagCount;
}

// One channel cut into its two halves.
struct ChannelHalves {
  std::vector<float> hit;
  std::vector<float> body;
};

// Both channels go through here with the same cut, so their halves match in length, as writeWav
// needs for interleaving.
ChannelHalves cutChannel(const float* channel, std::int32_t frames, const HitSplit& cut) {
  ChannelHalves halves{std::vector<float>(static_cast<std::size_t>(cut.hitLength())),
                       std::vector<float>(static_cast<std::size_t>(cut.bodyLength(frames)))};
  splitWithCrossfade(channel, frames, cut, halves.hit.data(), halves.body.data());
  return halves;
}

}  // namespace

SplitResult splitSlot(SamplePool& pool, Project& project, std::int32_t slot, std::string* error) {
  const Sample* source = audioOfSlot(pool, slot);
  if (source == nullptr) return splitFailed(error, "that slot holds no sample");
  // Room for both halves is checked up front: with 64 slots, a pool of 62 still passes and the
  // halves land at 62 and 63, but a pool of 63 is refused.
  if (pool.samples.size() + 2 > kPoolCapacity) return splitFailed(error, "the sample pool is full");

  // Never trust the frame count past the buffers that back it.
  const auto frames = static_cast<std::int32_t>(
      std::min(static_cast<std::size_t>(source->frames), source->left.size()));
  const auto length = static_cast<std::size_t>(frames);
  // A right channel shorter than the usable frames is ignored and the split comes out mono.
  const bool stereo = !source->right.empty() && source->right.size() >= length;

  // One decision for both channels: samples of 0.5 and -0.1 are analysed as 0.2.
  std::vector<float> mono(source->left.begin(), source->left.begin() + frames);
  if (stereo) {
    for (std::size_t i = 0; i < length; ++i) mono[i] = (mono[i] + source->right[i]) * 0.5f;
  }
  const HitSplit cut = analyseHitSplit(mono.data(), frames, source->sampleRate, HitSplitSettings{});
  if (cut.hitLength() < 1 || cut.bodyLength(frames) < 1) return splitFailed(error, "too short to split");

  const ChannelHalves left = cutChannel(source->left.data(), frames, cut);
  ChannelHalves right;
  if (stereo) right = cutChannel(source->right.data(), frames, cut);
  const double rate = source->sampleRate;
  // The file holds 32-bit floats, so sample values survive the round trip without requantising;
  // only the rate is rounded to a whole number.
  std::vector<std::uint8_t> hitFile =
      writeWav(left.hit.data(), stereo ? right.hit.data() : nullptr, cut.hitLength(), rate);
  std::vector<std::uint8_t> bodyFile = writeWav(
      left.body.data(), stereo ? right.body.data() : nullptr, cut.bodyLength(frames), rate);

  // A copy: the new slots are written into the same array.
  const SampleSlot sourceSlot = project.slots[static_cast<std::size_t>(slot)];
  const std::string base = baseNameOf(sourceSlot);

  const std::int32_t hitIndex = addPoolSampleFromWav(pool, std::move(hitFile));
  if (hitIndex < 0) return splitFailed(error, "could not decode the split hit");
  const std::int32_t bodyIndex = addPoolSampleFromWav(pool, std::move(bodyFile));
  if (bodyIndex < 0) {
    pool.samples.pop_back();  // a hit without its body and without a slot would only waste a place
    return splitFailed(error, "could not decode the split body");
  }

  makeDerivedSlot(base, sourceSlot, project, hitIndex, "hit");
  makeDerivedSlot(base, sourceSlot, project, bodyIndex, "body");
  return {hitIndex, bodyIndex, cut.bodyStart()};
}

void makeDerivedSlot(const std::string& baseName, const SampleSlot& source, Project& project,
                     std::int32_t index, const char* role) {
  if (index < 0 || index >= static_cast<std::int32_t>(kSampleSlotCount)) return;
  if (role == nullptr) role = "";

  // Starting from an empty record and copying at most one byte less than the array keeps the name
  // terminated.
  SampleSlot slot{};
  const std::string name = baseName + ' ' + role;
  const std::size_t nameBytes = utf8PrefixLength(name, sizeof slot.name - 1);
  std::memcpy(slot.name, name.data(), nameBytes);
  // The halves of a factory sample still credit its collection, but they are
  // the user's audio now: no id and no factory key.
  slot.src = source.src;
  // The source's tags go first, so when they already fill the list the role gets no tag.
  for (std::uint8_t i = 0; i < source.tagCount && slot.tagCount < kTagCapacity; ++i)
    addTagWord(slot, source.tags[i]);
  if (!hasTag(slot, role) && slot.tagCount < kTagCapacity) addTagWord(slot, role);

  project.slots[static_cast<std::size_t>(index)] = slot;
  // The count only grows: writing index 10 raises a count of 5 to 11 but leaves 20 alone.
  if (project.slotCount < index + 1) project.slotCount = static_cast<std::uint8_t>(index + 1);
}

}  // namespace tavi::tm
