/*
 * Moves the sample pool between a project and two places of a document: the "samples" section,
 * which describes each sample, and the assets, which say where its audio comes from. Reading fills
 * slots in entry order and records each entry's key at the same position; linking then uses those
 * keys to find the audio references, so it has to run after the read. Writing skips slots without
 * an id in both places, which keeps the two sets of names in step.
 */
#include "documents/state_samples.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "clip/index_pointer.h"
#include "clip/told_values.h"
#include "documents/document_numbers.h"
#include "documents/ordered_entries.h"
#include "documents/text_field.h"
#include "engine/factory/factory_samples.h"

namespace tavi::tm {
namespace {

// The search for a source and the test before writing one both begin here, so the user's own row
// is never stored as a match nor written out.
constexpr std::size_t kFirstCreditedSource = 1;  // row 0 of the credits is the user's own audio

constexpr float kSliceStart = 0.0f;  // slice positions are fractions of the sample's length
constexpr float kSliceEnd = 1.0f;

// A refused item takes no place, so the tags that are kept stay next to each other and `tagCount`
// is their number.
void readTags(const JsonValue& entry, SampleSlot& slot, Diagnostics* sink, const std::string& pointer) {
    const JsonValue* tags = readKindMember(entry, "tags", JsonKind::Array, "no tags", sink, pointer);
    if (tags == nullptr) return;
    for (std::size_t i = 0; i < tags->items.size(); ++i) {
        const JsonValue& item = tags->items[i];
        if (item.kind != JsonKind::String) {
            tellNotTaken(sink, indexPointer(pointer + "/tags", i), item, "no tag");
            continue;
        }
        if (slot.tagCount >= kTagCapacity) break;
        copyToField(slot.tags[slot.tagCount++], item.text);
    }
}

void readSlices(const JsonValue& entry, SampleSlot& slot, Diagnostics* sink, const std::string& pointer) {
    const JsonValue* slices = readKindMember(entry, "slices", JsonKind::Array, "no slices", sink, pointer);
    if (slices == nullptr) return;
    for (std::size_t i = 0; i < slices->items.size() && slot.sliceCount < kMaxSlices; ++i) {
        const JsonValue& item = slices->items[i];
        // NaN has to be refused here: both range comparisons below are false for it, and it would
        // be stored as a position.
        if (item.kind != JsonKind::Number || std::isnan(item.number)) {
            tellNotTaken(sink, indexPointer(pointer + "/slices", i), item, "no slice");
            continue;
        }
        float position = kSliceStart;
        // Values outside the sample are moved to the nearer end and told: 1.5 becomes 1 and -0.2
        // becomes 0. They still count as slices, unlike the refused items above.
        if (item.number < kSliceStart || item.number > kSliceEnd) {
            position = item.number < kSliceStart ? kSliceStart : kSliceEnd;
            tellMoved(sink, indexPointer(pointer + "/slices", i), "Out of range", valueAsRead(item), floatText(position));
        } else {
            position = static_cast<float>(item.number);
        }
        slot.slices[slot.sliceCount++] = position;
    }
}

void readSource(const JsonValue& entry, SampleSlot& slot, Diagnostics* sink, const std::string& pointer) {
    const JsonValue* source = findJsonMember(entry, "source");
    if (source == nullptr) return;
    // An empty text, like the user's own row, names no collection.
    if (source->kind == JsonKind::String && (source->text.empty() || source->text == sampleCredits[0].shortId))
        return;
    // The matching row number is what the slot stores, so the order of the credits table gives
    // `src` its meaning.
    for (std::size_t row = kFirstCreditedSource; row < sampleCredits.size(); ++row) {
        if (source->kind == JsonKind::String && source->text == sampleCredits[row].shortId) {
            slot.src = static_cast<std::uint8_t>(row);
            return;
        }
    }
    // Reached by a value that is not a string and by a name missing from the table. `src` is not
    // changed, and the message names the user's own row as what is used.
    tellNotTaken(sink, pointer + "/source", *source, "\"" + std::string(sampleCredits[0].shortId) + "\"");
}

// Caps the stored count to the pool's size, so that the two writers cannot index past the slots.
std::size_t slotsToWrite(const Project& project) {
    return std::min<std::size_t>(project.slotCount, kSampleSlotCount);
}

}  // namespace

// Adds exactly one key for each slot taken, and none for an entry that is skipped. If `keys` and
// the pool both start empty, keys[i] belongs to slots[i], which is what `linkSampleAssets` relies
// on.
void readStateSamples(const JsonValue* samples, Project& project, std::vector<std::string>& keys,
                      Diagnostics* sink) {
    for (const OrderedEntry& entry : orderedEntries(samples)) {
        const std::string pointer = childPointer("/state/samples", entry.key);
        if (project.slotCount >= kSampleSlotCount) {
            addWarning(sink, "too-many-samples", pointer,
                       "The pool is full; the sample is kept but not loaded");
            continue;
        }
        if (entry.value->kind != JsonKind::Object) {
            addWarning(sink, "wrong-type", pointer, "Expected a sample; kept but not loaded");
            continue;
        }
        // Slots past the count are fresh in the record being filled.
        SampleSlot& slot = project.slots[project.slotCount++];
        copyToField(slot.id, entry.key);
        copyToField(slot.name, readTextMember(*entry.value, "name", entry.key, sink, pointer));
        readTags(*entry.value, slot, sink, pointer);
        readSlices(*entry.value, slot, sink, pointer);
        readSource(*entry.value, slot, sink, pointer);
        keys.push_back(entry.key);
    }
}

JsonValue writeStateSamples(const Project& project) {
    JsonValue samples = makeJsonObject();
    for (std::size_t s = 0; s < slotsToWrite(project); ++s) {
        const SampleSlot& slot = project.slots[s];
        if (fieldText(slot.id).empty()) continue;
        JsonValue entry = makeJsonObject();
        // The slot number is written even when earlier slots were skipped, so the orders may have
        // gaps, such as 0 and 2, while the sequence is kept.
        setJsonMember(entry, "order", makeJsonNumber(static_cast<double>(s)));
        setJsonMember(entry, "name", makeJsonStringCopy(fieldText(slot.name)));
        if (slot.tagCount > 0) setJsonMember(entry, "tags", writeTextFields(slot.tags, slot.tagCount));
        if (slot.sliceCount > 0) {
            JsonValue slices = makeJsonArray();
            for (std::size_t i = 0; i < std::min<std::size_t>(slot.sliceCount, kMaxSlices); ++i)
                slices.items.push_back(makeJsonFloat(slot.slices[i]));
            setJsonMember(entry, "slices", std::move(slices));
        }
        // A missing "source" reads back as the user's own audio, so row 0 needs no member; the
        // upper bound keeps an unknown row from being looked up.
        if (slot.src >= kFirstCreditedSource && slot.src < sampleCredits.size())
            setJsonMember(entry, "source", makeJsonStringCopy(sampleCredits[slot.src].shortId));
        setJsonMember(samples, fieldText(slot.id), std::move(entry));
    }
    return samples;
}

void linkSampleAssets(const std::vector<JsonMember>& assets, const std::vector<std::string>& keys,
                      Project& project, std::vector<std::string>& sampleRefs, Diagnostics* sink) {
    const std::string_view factoryPrefix = kFactoryRefPrefix;
    // Gives every slot in use an empty reference first, discarding earlier contents. A sample
    // whose asset is missing keeps the empty one and so holds its position in the list.
    sampleRefs.assign(project.slotCount, std::string());
    for (std::size_t i = 0; i < project.slotCount && i < keys.size(); ++i) {
        const JsonValue* ref = findMemberIn(assets, keys[i]);
        if (ref == nullptr || ref->kind != JsonKind::String) {
            addWarning(sink, "missing-asset", childPointer("/assets", keys[i]),
                       "The sample has no audio in the document; it plays silent");
            continue;
        }
        const std::string_view text = ref->text;
        // The size test asks for at least one character after the prefix, so a bare prefix does
        // not set a factory key.
        if (text.size() > factoryPrefix.size() && text.starts_with(factoryPrefix))
            copyToField(project.slots[i].factoryKey, text.substr(factoryPrefix.size()));
        // The whole reference is kept, prefix included, because `writeSampleAssets` writes it back
        // unchanged.
        sampleRefs[i] = ref->text;
    }
}

// Relies on sampleRefs[s] belonging to slots[s], and stops at the shorter of the two. An empty
// reference is not written, so a sample that had no audio asset does not gain a blank one.
void writeSampleAssets(const Project& project, const std::vector<std::string>& sampleRefs,
                       std::vector<JsonMember>& assets) {
    for (std::size_t s = 0; s < slotsToWrite(project) && s < sampleRefs.size(); ++s) {
        const std::string_view id = fieldText(project.slots[s].id);
        if (id.empty() || sampleRefs[s].empty()) continue;
        setMemberIn(assets, id, makeJsonStringCopy(sampleRefs[s]));
    }
}

}  // namespace tavi::tm
