#include "documents/project/slot_audio.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/samples/sample_loading.h"
#include "engine/samples/wav_codec.h"
#include "storage/zip/zip_reader.h"

namespace tavi::tm {

bool slotAudioFitsBudget(const SlotFiles& files) {
    std::uint64_t decoded = 0;
    std::uint64_t kept = 0;
    for (const std::vector<std::uint8_t>* file : files) {
        if (file == nullptr) continue;
        WavShape shape;
        // A file that does not decode costs nothing: its slot stays silent.
        if (!readWavShape(file->data(), file->size(), shape)) continue;
        decoded += std::uint64_t(shape.frames) * (shape.stereo ? 2u : 1u) * sizeof(float);
        kept += file->size();
        if (decoded > kOpenAudioBudgetBytes || kept > kOpenAudioBudgetBytes) return false;
    }
    return true;
}

std::array<bool, kSampleSlotCount> loadSlotFiles(SamplePool& pool, const SlotFiles& files, std::size_t slotCount) {
    std::array<bool, kSampleSlotCount> loaded{};
    if (slotCount > 0) ensurePoolSlot(pool, static_cast<std::int32_t>(std::min(slotCount, kSampleSlotCount) - 1));
    // The slot that first decoded each file, or -1 where it did not decode.
    std::unordered_map<const std::vector<std::uint8_t>*, std::int32_t> decodedAt;
    for (std::size_t i = 0; i < slotCount && i < kSampleSlotCount; ++i) {
        const std::vector<std::uint8_t>* file = files[i];
        if (file == nullptr) continue;
        const auto index = static_cast<std::int32_t>(i);
        const auto [at, first] = decodedAt.try_emplace(file, -1);
        if (first) {
            if (loadSlotFromWavBytes(pool, index, *file)) at->second = index;
            loaded[i] = at->second >= 0;
        } else {
            loaded[i] = at->second >= 0 && copyPoolSlot(pool, at->second, index);
        }
    }
    return loaded;
}

bool loadOpenedSlotAudio(const Project& project, const OpenedSlots& opened, std::span<const std::uint8_t> bytes,
                         SamplePool& pool, Diagnostics* sink) {
    if (!opened.audio) return true;
    const std::size_t slots = std::min<std::size_t>(project.slotCount, kSampleSlotCount);
    SlotFiles files{};
    for (std::size_t i = 0; i < slots && i < opened.slots.size(); ++i) files[i] = opened.slots[i].file;
    if (!slotAudioFitsBudget(files)) return false;
    const std::array<bool, kSampleSlotCount> loaded = loadSlotFiles(pool, files, slots);
    // Slots naming one entry share one kept copy of it.
    std::map<const ZipRecord*, std::shared_ptr<const ZipStoredEntry>> kept;
    for (std::size_t i = 0; i < slots && i < opened.slots.size(); ++i) {
        const SlotAudioSource& source = opened.slots[i];
        if (loaded[i] || source.code == nullptr) continue;
        addWarning(sink, source.code, source.pointer, source.message);
        if (source.reason == nullptr) continue;
        UnreadableSample& unreadable = pool.unreadableSamples.emplace_back();
        unreadable.slot = static_cast<std::uint8_t>(i);
        unreadable.reference = source.reference;
        unreadable.reason = source.reason;
        unreadable.toldAt = source.pointer;
        if (source.keep != nullptr) {
            std::shared_ptr<const ZipStoredEntry>& entry = kept[source.keep];
            if (!entry) entry = std::make_shared<const ZipStoredEntry>(storedEntryOf(bytes.data(), *source.keep));
            unreadable.entry = entry;
        }
    }
    return true;
}

}  // namespace tavi::tm
