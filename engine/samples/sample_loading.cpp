/*
 * Fills pool samples from WAV bytes or from another slot. Loading decodes into a local WavData
 * first, so bytes that fail to decode never damage audio already in the pool. On success the audio
 * is moved into the sample, the file bytes are stored beside it and the peak is measured from the
 * new channels. The two functions that take the bytes as an rvalue use them up on failure too.
 */
#include "engine/samples/sample_loading.h"

#include <cmath>
#include <memory>
#include <utility>

#include "engine/samples/wav_codec.h"

namespace tavi::tm {
namespace {

// Only slots 0..63 are ever published, so nothing may load past them.
constexpr std::int32_t kLastSlotIndex = static_cast<std::int32_t>(kSampleSlotCount) - 1;

// Swapping with an empty vector gives the memory back at once, whereas clear() would keep the
// capacity.
void releaseBytes(std::vector<std::uint8_t>& bytes) { std::vector<std::uint8_t>().swap(bytes); }

bool decode(const std::vector<std::uint8_t>& bytes, WavData& wav, std::string* error) {
  return readWav(bytes.data(), bytes.size(), wav, error);
}

// The sample at `index` (which must exist), created when the pool holds null there.
Sample& sampleAt(SamplePool& pool, std::size_t index) {
  auto& slot = pool.samples[index];
  if (!slot) slot = std::make_unique<Sample>();
  return *slot;
}

// Moves the decoded audio into the sample; fileBytes and peak are the caller's.
void takeAudio(Sample& sample, WavData& wav) {
  sample.left = std::move(wav.left);
  sample.right = std::move(wav.right);
  sample.sampleRate = wav.sampleRate;
  sample.frames = wav.frames;
}

}  // namespace

// Returns the largest magnitude over both channels. Silence or empty audio gives 1, so the result
// is never 0, and fmax passes over NaN samples.
float peakLevel(const Sample& sample) noexcept {
  float peak = 0.0f;
  for (const float v : sample.left) peak = std::fmax(peak, std::fabs(v));
  for (const float v : sample.right) peak = std::fmax(peak, std::fabs(v));
  return peak > 0.0f ? peak : 1.0f;
}

// Only ever grows the pool: index 5 in a pool of 2 appends 4 empty samples. A null entry already
// inside the pool stays null, which is why callers go through sampleAt afterwards.
void ensurePoolSlot(SamplePool& pool, std::int32_t index) {
  if (index < 0) return;
  const auto wanted = static_cast<std::size_t>(index) + 1;
  while (pool.samples.size() < wanted) pool.samples.push_back(std::make_unique<Sample>());
}

std::int32_t addPoolSampleFromWav(SamplePool& pool, std::vector<std::uint8_t>&& bytes,
                                  std::string* error) {
  WavData wav;
  if (!decode(bytes, wav, error)) {
    releaseBytes(bytes);
    return -1;
  }
  auto sample = std::make_unique<Sample>();
  takeAudio(*sample, wav);
  sample->fileBytes = std::move(bytes);
  sample->peak = peakLevel(*sample);
  pool.samples.push_back(std::move(sample));
  return static_cast<std::int32_t>(pool.samples.size() - 1);
}

std::int32_t replacePoolSampleFromWav(SamplePool& pool, std::uint32_t index,
                                      std::vector<std::uint8_t>&& bytes, std::string* error) {
  WavData wav;
  // The range test comes first, so the index fits the signed casts below and nothing is decoded
  // for a slot that is refused.
  if (index > static_cast<std::uint32_t>(kLastSlotIndex) || !decode(bytes, wav, error)) {
    releaseBytes(bytes);
    return -1;
  }
  ensurePoolSlot(pool, static_cast<std::int32_t>(index));
  Sample& sample = sampleAt(pool, index);
  takeAudio(sample, wav);
  sample.fileBytes = std::move(bytes);
  sample.peak = peakLevel(sample);
  // Slices marked positions in the replaced audio and do not carry over to the new one.
  sample.slices.clear();
  return static_cast<std::int32_t>(index);
}

bool loadSlotFromWavBytes(SamplePool& pool, std::int32_t index,
                          const std::vector<std::uint8_t>& bytes) {
  // A negative index has no place in the pool; one past the last slot could
  // never be published. Both leave the pool alone.
  if (index < 0 || index > kLastSlotIndex) return false;
  // Growing comes before decoding, so a failed load can still leave new empty samples behind,
  // while audio already in the slot is kept.
  ensurePoolSlot(pool, index);
  WavData wav;
  if (!decode(bytes, wav, nullptr)) return false;
  Sample& sample = sampleAt(pool, static_cast<std::size_t>(index));
  takeAudio(sample, wav);
  sample.fileBytes = bytes;
  sample.peak = peakLevel(sample);
  return true;
}

bool copyPoolSlot(SamplePool& pool, std::int32_t from, std::int32_t to) {
  if (from < 0 || from > kLastSlotIndex || to < 0 || to > kLastSlotIndex) return false;
  // Checked before the pool grows, so a missing source leaves it unchanged.
  if (static_cast<std::size_t>(from) >= pool.samples.size() || !pool.samples[static_cast<std::size_t>(from)])
    return false;
  ensurePoolSlot(pool, to);
  const Sample& source = *pool.samples[static_cast<std::size_t>(from)];
  Sample& sample = sampleAt(pool, static_cast<std::size_t>(to));
  if (&sample == &source) return true;
  // Copies the audio, its file bytes and its peak; the target's slices stay as they were.
  sample.left = source.left;
  sample.right = source.right;
  sample.sampleRate = source.sampleRate;
  sample.frames = source.frames;
  sample.fileBytes = source.fileBytes;
  sample.peak = source.peak;
  return true;
}

}  // namespace tavi::tm
