#include "documents/project/unreadable_samples.h"

#include "documents/state/record_text.h"

namespace tavi::tm {
namespace {

bool holdsAudio(const SamplePool& pool, std::size_t slot) {
    return slot < pool.samples.size() && pool.samples[slot] && !pool.samples[slot]->fileBytes.empty();
}

}  // namespace

void tieUnreadableSamples(const Project& project, SamplePool& pool) {
    for (UnreadableSample& sample : pool.unreadableSamples) {
        if (sample.slot >= kSampleSlotCount) continue;
        const SampleSlot& slot = project.slots[sample.slot];
        sample.slotId = fieldText(slot.id);
        sample.slotName = fieldText(slot.name);
    }
}

const UnreadableSample* unreadableSampleAt(const Project& project, const SamplePool& pool, std::size_t slot) {
    if (slot >= project.slotCount || slot >= kSampleSlotCount || holdsAudio(pool, slot)) return nullptr;
    const SampleSlot& record = project.slots[slot];
    for (const UnreadableSample& sample : pool.unreadableSamples)
        if (sample.slot == slot && !sample.slotId.empty() && fieldText(record.id) == sample.slotId &&
            fieldText(record.name) == sample.slotName)
            return &sample;
    return nullptr;
}

std::string unreadableSamplesText(const Project& project, const SamplePool& pool) {
    std::string list;
    std::size_t count = 0;
    for (std::size_t slot = 0; slot < kSampleSlotCount; ++slot) {
        const UnreadableSample* sample = unreadableSampleAt(project, pool, slot);
        if (sample == nullptr) continue;
        if (count++ > 0) list += "; ";
        list += "slot " + std::to_string(slot) + " '" + sample->slotName + "', " + sample->reason;
    }
    if (count == 0) return {};
    return std::to_string(count) + (count == 1 ? " sample" : " samples") + " could not be read: " + list;
}

}  // namespace tavi::tm
