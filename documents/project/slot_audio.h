#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "documents/state/opened_slots.h"
#include "engine/model/model_limits.h"
#include "engine/model/project.h"
#include "engine/model/sample_pool.h"
#include "storage/diagnostics.h"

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

/// Puts each slot's audio, as a format's reader found it, into the fresh pool. A slot whose audio
/// cannot be had keeps its settings, plays silent, is told as its source says and, where the source
/// gives a reason, is listed with what the file held for it (the entry of the archive `bytes` kept
/// as it is stored); the open goes on. False, with nothing decoded, when the audio would not fit
/// the open's budget. Nothing happens when the file holds no audio.
bool loadOpenedSlotAudio(const Project& project, const OpenedSlots& opened, std::span<const std::uint8_t> bytes,
                         SamplePool& pool, Diagnostics* sink);

}  // namespace tavi::tm
