#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/sample.h"
#include "engine/model/sample_pool.h"

namespace tavi::tm {

// Putting decoded WAV audio into the sample pool. User-interface thread only.
// Byte vectors passed by rvalue are consumed: on success they become the
// sample's fileBytes, on failure they are released.

/// Largest |value| over both channels, or 1.0 when that is 0.
float peakLevel(const Sample& sample) noexcept;

/// Appends place holders until `index` is a valid pool index.
void ensurePoolSlot(SamplePool& pool, std::int32_t index);

/// Decodes the bytes into a new sample at the end of the pool; its index, or -1.
std::int32_t addPoolSampleFromWav(SamplePool& pool, std::vector<std::uint8_t>&& bytes,
                                  std::string* error = nullptr);

/// Decodes the bytes into the sample at `index` (0..63); the index, or -1.
std::int32_t replacePoolSampleFromWav(SamplePool& pool, std::uint32_t index,
                                      std::vector<std::uint8_t>&& bytes,
                                      std::string* error = nullptr);

/// Puts a file's audio at `index`, creating place holders first; whether it decoded.
bool loadSlotFromWavBytes(SamplePool& pool, std::int32_t index,
                          const std::vector<std::uint8_t>& bytes);

/// Gives slot `to` a copy of the audio and file bytes of slot `from`, as if the same file had
/// been loaded there, without decoding it again; false when either index is not a slot or
/// `from` holds no sample.
bool copyPoolSlot(SamplePool& pool, std::int32_t from, std::int32_t to);

}  // namespace tavi::tm
