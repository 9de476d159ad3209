/*
 * Carries the sample pool between the document's JSON and the project's slots, and ties each slot
 * to its audio reference. Loading takes two calls: readStateSamples fills slots and pushes one key
 * per filled slot, then linkSampleAssets pairs keys and slots by index to look up the references.
 * That pairing holds only when the slot count and the key list start out level. Saving runs over
 * the same slots in writeStateSamples and writeSampleAssets, and both pass over a slot without an
 * id.
 */
#include "documents/state/state_samples.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "clip/index_pointer.h"
#include "clip/told_values.h"
#include "documents/state/document_numbers.h"
#include "documents/state/ordered_entries.h"
#include "documents/state/record_text.h"
#include "documents/state/text_cuts.h"
#include "engine/factory/factory_samples.h"

namespace tavi::tm {
namespace {

constexpr std::size_t kFirstCreditedSource = 1;  // row 0 of the credits is the user's own audio

constexpr float kSliceStart = 0.0f;  // slice positions are fractions of the sample's length
constexpr float kSliceEnd = 1.0f;

// NaN is refused here because it would fail both range comparisons in readSlices and be stored as
// a position. Infinities pass and are moved to an end of the range there.
bool isPosition(const JsonValue& item) { return item.kind == JsonKind::Number && !std::isnan(item.number); }

void readSlices(const JsonValue& entry, SampleSlot& slot, Diagnostics* sink, const std::string& pointer) {
    const JsonValue* slices = readKindMember(entry, "slices", JsonKind::Array, "no slices", sink, pointer);
    if (slices == nullptr) return;
    // A list holding something that is no position is written back as read, all of it.
    const bool kept = !std::all_of(slices->items.begin(), slices->items.end(), isPosition);
    bool full = false;
    // An item that is no position takes no room in the slot: [0.25, "x", 0.5] gives two slices,
    // 0.25 and 0.5. Positions keep the order of the list; nothing sorts them.
    for (std::size_t i = 0; i < slices->items.size(); ++i) {
        const JsonValue& item = slices->items[i];
        const std::string at = indexPointer(pointer + "/slices", i);
        if (!isPosition(item)) {
            tellNotTaken(sink, at, item, "no slice");
        } else if (slot.sliceCount >= kMaxSlices) {
            // The exchange lets only the first position past the limit be told, in one message for
            // the rest of the list.
            if (!std::exchange(full, true))
                tellDropped(sink, at, {"A sample", kMaxSlices, "slices"}, itemsAfter(*slices, i, isPosition), kept);
        } else if (item.number < kSliceStart || item.number > kSliceEnd) {
            // A position outside the sample goes to the nearer end, so 1.5 is stored as 1 and -0.2
            // as 0.
            const float position = item.number < kSliceStart ? kSliceStart : kSliceEnd;
            tellMoved(sink, at, "Out of range", valueAsRead(item), floatText(position));
            slot.slices[slot.sliceCount++] = position;
        } else {
            slot.slices[slot.sliceCount++] = static_cast<float>(item.number);
        }
    }
}

// An "order" that is no number leaves the entry to the reading order after the numbered ones; one
// that is not finite sorts the same way. Either is told with the place the entry takes.
void tellOrder(const JsonValue& entry, std::size_t place, Diagnostics* sink, const std::string& pointer) {
    const JsonValue* order = findJsonMember(entry, "order");
    if (order == nullptr) return;
    if (order->kind != JsonKind::Number)
        tellNotTaken(sink, pointer + "/order", *order, std::to_string(place));
    else if (!std::isfinite(order->number))
        tellMoved(sink, pointer + "/order", std::isnan(order->number) ? "Not a number" : "Out of range",
                  valueAsRead(*order), std::to_string(place));
}

// Leaves slot.src as the fresh slot had it unless the text matches a credited row. A source that
// is no string matches no row and so falls through to the message at the end.
void readSource(const JsonValue& entry, SampleSlot& slot, Diagnostics* sink, const std::string& pointer) {
    const JsonValue* source = findJsonMember(entry, "source");
    if (source == nullptr) return;
    // An empty text, like the user's own row, names no collection.
    if (source->kind == JsonKind::String && (source->text.empty() || source->text == sampleCredits[0].shortId))
        return;
    for (std::size_t row = kFirstCreditedSource; row < sampleCredits.size(); ++row) {
        if (source->kind == JsonKind::String && source->text == sampleCredits[row].shortId) {
            slot.src = static_cast<std::uint8_t>(row);
            return;
        }
    }
    tellNotTaken(sink, pointer + "/source", *source, "\"" + std::string(sampleCredits[0].shortId) + "\"");
}

// Bounds the count by the pool's capacity, so the writers cannot index past the slots even if the
// stored count is too high.
std::size_t slotsToWrite(const Project& project) {
    return std::min<std::size_t>(project.slotCount, kSampleSlotCount);
}

}  // namespace

void readStateSamples(const JsonValue* samples, Project& project, std::vector<std::string>& keys,
                      Diagnostics* sink) {
    for (const OrderedEntry& entry : orderedEntries(samples)) {
        const std::string pointer = childPointer("/state/samples", entry.key);
        // The loop goes on after the pool is full so that every further entry gets its own
        // warning. This test comes before the type check, so in a full pool a value of the wrong
        // kind is also told as one sample too many.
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
        // The count was raised when the slot was taken, so the slot's own index is the count minus
        // one: the first entry of an empty pool has place 0. It is the same number
        // writeStateSamples saves as "order".
        tellOrder(*entry.value, static_cast<std::size_t>(project.slotCount) - 1, sink, pointer);
        // The entry's key stands in for a missing name.
        readIntoField(slot.name, readTextMember(*entry.value, "name", entry.key, sink, pointer), "name", sink,
                      pointer + "/name");
        readTextList(*entry.value, "tags", slot.tags, slot.tagCount, "A sample", sink, pointer);
        readSlices(*entry.value, slot, sink, pointer);
        readSource(*entry.value, slot, sink, pointer);
        // Pushed only for entries that took a slot, which keeps the keys in step with the slots.
        // linkSampleAssets searches the assets by this key and not by the slot's id field.
        keys.push_back(entry.key);
    }
}

JsonValue writeStateSamples(const Project& project) {
    JsonValue samples = makeJsonObject();
    for (std::size_t s = 0; s < slotsToWrite(project); ++s) {
        const SampleSlot& slot = project.slots[s];
        if (fieldText(slot.id).empty()) continue;
        JsonValue entry = makeJsonObject();
        // The order is the slot's index, gaps included: if slot 1 has no id, slots 0 and 2 are
        // saved with orders 0 and 2, which still sort the same way on loading.
        setJsonMember(entry, "order", makeJsonNumber(static_cast<double>(s)));
        setJsonMember(entry, "name", makeJsonStringCopy(fieldText(slot.name)));
        if (slot.tagCount > 0) setJsonMember(entry, "tags", writeTextFields(slot.tags, slot.tagCount));
        if (slot.sliceCount > 0) {
            JsonValue slices = makeJsonArray();
            for (std::size_t i = 0; i < std::min<std::size_t>(slot.sliceCount, kMaxSlices); ++i)
                slices.items.push_back(makeJsonFloat(slot.slices[i]));
            setJsonMember(entry, "slices", std::move(slices));
        }
        // The user's own row and a row outside the credits are left out; readSource takes a
        // missing source without a message.
        if (slot.src >= kFirstCreditedSource && slot.src < sampleCredits.size())
            setJsonMember(entry, "source", makeJsonStringCopy(sampleCredits[slot.src].shortId));
        setJsonMember(samples, fieldText(slot.id), std::move(entry));
    }
    return samples;
}

void linkSampleAssets(const std::vector<JsonMember>& assets, const std::vector<std::string>& keys,
                      Project& project, std::vector<std::string>& sampleRefs, Diagnostics* sink) {
    const std::string_view factoryPrefix = kFactoryRefPrefix;
    // One empty text per slot, so a slot whose asset is not found keeps an empty reference, which
    // writeSampleAssets skips.
    sampleRefs.assign(project.slotCount, std::string());
    for (std::size_t i = 0; i < project.slotCount && i < keys.size(); ++i) {
        const JsonValue* ref = findMemberIn(assets, keys[i]);
        if (ref == nullptr || ref->kind != JsonKind::String) {
            addWarning(sink, "missing-asset", childPointer("/assets", keys[i]),
                       "The sample has no audio in the document; it plays silent");
            continue;
        }
        // The start of the name below is capped at the text's length, because substr throws when
        // it starts past the end.
        const std::string_view text = ref->text;
        // A name the field cannot hold whole is no bundled sample: the slot keeps the reference as
        // read, and saves write it so.
        const std::string_view name = text.substr(std::min(text.size(), factoryPrefix.size()));
        // The bare prefix names no sample, hence the strict comparison. The name must be shorter
        // than the field to leave room for the terminator, and a NUL inside would end it early.
        if (text.size() > factoryPrefix.size() && text.starts_with(factoryPrefix) &&
            name.size() < sizeof project.slots[i].factoryKey && name.find('\0') == std::string_view::npos)
            copyToField(project.slots[i].factoryKey, name);
        // Kept for bundled samples too, so a save writes back the reference as it was read.
        sampleRefs[i] = ref->text;
    }
}

void writeSampleAssets(const Project& project, const std::vector<std::string>& sampleRefs,
                       std::vector<JsonMember>& assets) {
    // Slots beyond the end of the references are left out, as are those with an empty one;
    // whatever the assets already hold under their ids stays untouched.
    for (std::size_t s = 0; s < slotsToWrite(project) && s < sampleRefs.size(); ++s) {
        const std::string_view id = fieldText(project.slots[s].id);
        if (id.empty() || sampleRefs[s].empty()) continue;
        setMemberIn(assets, id, makeJsonStringCopy(sampleRefs[s]));
    }
}

}  // namespace tavi::tm
