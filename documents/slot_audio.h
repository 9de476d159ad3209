#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/model/model_limits.h"
#include "engine/model/sample_pool.h"

namespace tavi::tm {

// Loading the sample slots' audio during an open. A file may hand every slot the same small
// asset that decodes to hundreds of megabytes, so the audio is measured from its headers before
// anything is decoded, and each distinct file is decoded once and copied to the other slots.

/// Most memory one open may spend on its slots' audio: the decoded float samples summed over
/// every slot, and apart from them the file bytes every slot keeps for the next save.
inline constexpr std::uint64_t kOpenAudioBudgetBytes = std::uint64_t(512) << 20;

/// The text of an open refused for its audio.
inline constexpr const char* kAudioTooLargeError = "the project's audio is larger than 512 MiB";

/// The audio file of each slot, or null where the slot has none. Slots naming the same bytes
/// share one pointer; the bytes belong to the caller.
using SlotFiles = std::array<const std::vector<std::uint8_t>*, kSampleSlotCount>;

/// Whether the slots' audio, told from the WAV headers alone, stays within kOpenAudioBudgetBytes.
bool slotAudioFitsBudget(const SlotFiles& files);

/// Decodes each distinct file once into the first slot that names it and copies the result to
/// the others. Slots below `slotCount` get a (silent) pool sample whatever happens; the result
/// tells, per slot, whether it has audio.
std::array<bool, kSampleSlotCount> loadSlotFiles(SamplePool& pool, const SlotFiles& files, std::size_t slotCount);

}  // namespace tavi::tm
