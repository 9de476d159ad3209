#include "documents/project_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "clip/audition_writer.h"
#include "clip/clip_document.h"
#include "clip/param_values.h"
#include "documents/file_io.h"
#include "documents/fnv1a_bytes.h"
#include "documents/kept_document.h"
#include "documents/package.h"
#include "documents/project_loader.h"
#include "documents/project_state.h"
#include "documents/unreadable_samples.h"
#include "engine/edits/unique_ids.h"
#include "engine/factory/factory_samples.h"
#include "storage/json_number_text.h"
#include "storage/json_writer.h"
#include "storage/key_positions.h"
#include "storage/out_of_memory.h"

namespace tavi::tm {
namespace {

// The audio reference of every slot in use: factory samples by name, the user's own audio as an
// asset of the package. A slot whose audio the opened file held but this build could not read
// keeps its reference, and the file's entry as it was stored, until the slot is cleared or given
// other audio: a save never leaves out what the opened file held. Other slots without an id or
// without file bytes get none. The opened file's assets that no slot played are stored again too,
// whatever names them.
std::vector<std::string> sampleReferences(const Project& project, const SamplePool& pool, Package& package) {
    keepAssets(package, pool.keptAssets);
    std::vector<std::string> refs(project.slotCount);
    std::vector<const ZipStoredEntry*> unread;
    for (std::size_t i = 0; i < refs.size() && i < kSampleSlotCount; ++i) {
        const SampleSlot& slot = project.slots[i];
        if (slot.factoryKey[0] != '\0') {
            refs[i] = factoryRefFor(slot.factoryKey);
        } else if (slot.id[0] != '\0' && i < pool.samples.size() && pool.samples[i] &&
                   !pool.samples[i]->fileBytes.empty()) {
            refs[i] = assetRefFor(package, std::vector<std::uint8_t>(pool.samples[i]->fileBytes));
        } else if (const UnreadableSample* kept = unreadableSampleAt(project, pool, i)) {
            refs[i] = kept->reference;
            if (kept->entry) unread.push_back(kept->entry.get());
        }
    }
    // After every asset: an entry whose name a whole asset now has gives way to it.
    for (const ZipStoredEntry* entry : unread) keepStoredEntry(package, *entry);
    return refs;
}

JsonValue projectDocument(const Project& project, const std::vector<std::string>& refs) {
    return writeProjectState(project, refs, StateKind::Project, kPluginVersion, "");
}

// A decimal array index, or false for anything that is not one.
bool parseIndex(const std::string& text, std::size_t& index) {
    if (text.empty()) return false;
    index = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const std::size_t digit = static_cast<std::size_t>(c - '0');
        if (index > (SIZE_MAX - digit) / 10) return false;
        index = index * 10 + digit;
    }
    return true;
}

// The members one object gains from preserved fields. Each goes in right after the member it
// followed, ahead of those put there before it, so the members form a tree read depth first: a
// member, then its followers, the latest first. The object's own members are one chain, after
// those put at the front. Nothing moves until apply().
class ObjectMerge {
public:
    ObjectMerge(JsonValue& object, std::size_t depth)
        : object_(&object), depth_(depth), own_(object.members.size()), follower_(own_, kNone), next_(own_) {
        first_.reserve(own_);
        for (std::size_t i = 0; i < own_; ++i) {
            first_.tryEmplace(object.members[i].key, i);
            next_[i] = i + 1 < own_ ? i + 1 : kNone;
        }
        front_ = own_ > 0 ? 0 : kNone;
        last_ = own_ > 0 ? own_ - 1 : kNone;
    }

    std::size_t depth() const { return depth_; }

    // The value of the first member with the key, the object's own or one put in.
    JsonValue* find(std::string_view key) {
        const std::size_t found = first_.find(key);
        return found != KeyPositions::npos ? &member(found).value : nullptr;
    }

    // After the first member called `previousKey`; at the front without one, at the end when no
    // member has it. Nothing when a member has the key already: what this build wrote wins.
    void add(const std::string& key, const std::string& previousKey, const JsonValue& value) {
        std::size_t after = last_;
        if (!previousKey.empty()) {
            if (const std::size_t found = first_.find(previousKey); found != KeyPositions::npos) after = found;
        }
        const std::size_t node = own_ + added_.size();
        // The table views the caller's key, which outlives the merge.
        if (!first_.tryEmplace(key, node).second) return;
        added_.push_back(JsonMember{key, value});
        if (previousKey.empty() || after == kNone) {
            next_.push_back(front_);
            front_ = node;
            if (last_ == kNone) last_ = node;
        } else {
            next_.push_back(follower_[after]);
            follower_[after] = node;
            if (after == last_) last_ = node;
        }
        follower_.push_back(kNone);
    }

    // Writes the members in their places, depth first without recursion: a chain of followers
    // may be as long as the object.
    void apply() {
        if (added_.empty()) return;
        std::vector<JsonMember> members;
        members.reserve(own_ + added_.size());
        std::vector<std::size_t> pending;
        if (front_ != kNone) pending.push_back(front_);
        while (!pending.empty()) {
            const std::size_t node = pending.back();
            pending.pop_back();
            members.push_back(std::move(member(node)));
            if (next_[node] != kNone) pending.push_back(next_[node]);
            if (follower_[node] != kNone) pending.push_back(follower_[node]);
        }
        object_->members = std::move(members);
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    JsonMember& member(std::size_t node) { return node < own_ ? object_->members[node] : added_[node - own_]; }

    JsonValue* object_;
    std::size_t depth_;  // steps from the document's root
    std::size_t own_;    // the object's own members are nodes 0 to own_ - 1, those put in follow
    std::deque<JsonMember> added_;
    KeyPositions first_;  // the first member of each key
    std::vector<std::size_t> follower_;  // the latest member put in right after the node
    std::vector<std::size_t> next_;      // the node read after the node's followers
    std::size_t front_ = kNone;
    std::size_t last_ = kNone;
};

// An opened kit writes no audition while its groove is empty, so the open weighed its word that an
// audition which is no clip is kept as written against a save without one; a project save writes a
// fresh clip there, and the notes it kept would go into that clip. While the groove is still the
// empty one the open gave, the save writes the audition as the file had it, as the open said.
void keepUnreadKitAudition(JsonValue& document, const Project& project, const SamplePool& pool) {
    if (stateKindOf(pool.openedDocument) != StateKind::Kit) return;
    const auto kept = std::find_if(pool.keptValues.begin(), pool.keptValues.end(), [](const KeptValue& k) {
        return k.path.size() == 1 && k.path.front() == "audition";
    });
    if (kept == pool.keptValues.end()) return;
    // The groove an opened kit without an audition plays: every setting it has at a fresh part.
    const auto fresh = std::make_unique<Part>();
    auto opened = std::make_unique<Part>(project.part);
    opened->length = fresh->length;
    opened->swing = fresh->swing;
    opened->bpm = fresh->bpm;
    opened->accentAmount = fresh->accentAmount;
    opened->accentEvery = fresh->accentEvery;
    opened->accentCurve = fresh->accentCurve;
    opened->grooveEdited = fresh->grooveEdited;
    for (std::size_t t = 0; t < opened->tracks.size(); ++t) {
        opened->tracks[t].length = fresh->tracks[t].length;
        opened->tracks[t].steps = fresh->tracks[t].steps;
    }
    const std::span<const SampleSlot> slots = slotsInUse(project);
    if (writeJson(writeAudition(*opened, slots)) == writeJson(writeAudition(project.part, slots)))
        setJsonMember(document, "audition", JsonValue(kept->value));
}

// The file's bytes, or nothing (reported on standard error) when no package can be built.
std::optional<std::vector<std::uint8_t>> buildProjectFile(const Project& project, const SamplePool& pool,
                                                          Diagnostics& diagnostics) {
    Package package;
    package.document = projectSaveDocument(project, pool, package);
    package.otherEntries = pool.keptEntries;
    keepStoredEntries(package, pool.keptStoredEntries);

    std::optional<std::vector<std::uint8_t>> bytes = writePackage(package, &diagnostics);
    if (!bytes)
        std::fprintf(stderr, "tavimorra: cannot write the project: %s\n", joinDiagnosticMessages(diagnostics).c_str());
    return bytes;
}

}  // namespace

JsonValue projectSaveDocument(const Project& project, const SamplePool& pool, Package& package) {
    auto copy = std::make_unique<Project>(project);
    assignUniqueIds(copy->part);
    assignUniqueSampleIds(*copy);

    const std::vector<std::string> refs = sampleReferences(*copy, pool, package);
    JsonValue document = projectDocument(*copy, refs);
    if (copy->seed == 0) {
        // The same project always derives the same seed, so saving twice gives the same file.
        const std::string text = writeJson(document);
        copy->seed = fnv1aBytes(text.data(), text.size());
        document = projectDocument(*copy, refs);
    }
    const bool withKit = kitKeptSinceOpen(copy->part, pool);
    restoreKeptMembers(document, pool.preservedFields, pool.keptNotes, withKit);
    restoreKeptValues(document, pool.keptValues, withKit);
    // Notes the groove no longer plays (past a grid made shorter) may use what the groove's own
    // notes do not; the clip declares it, or its reopen would say it did not.
    if (withKit && !pool.keptNotes.empty()) {
        if (JsonValue* audition = findJsonMember(document, "audition"); audition != nullptr)
            declareNeededExtensions(*audition);
    }
    if (withKit) keepUnreadKitAudition(document, *copy, pool);
    adoptPreviousNumberText(document, pool.openedDocument);
    return document;
}

std::vector<std::uint8_t> serialiseProjectPackage(const Project& project, const SamplePool& pool) {
    Diagnostics diagnostics;
    std::optional<std::vector<std::uint8_t>> bytes = buildProjectFile(project, pool, diagnostics);
    if (!bytes) return {};
    return std::move(*bytes);
}

bool writeProjectFile(const std::string& path, const Project& project, const SamplePool& pool, std::string* error) {
    try {
        Diagnostics diagnostics;
        const std::optional<std::vector<std::uint8_t>> bytes = buildProjectFile(project, pool, diagnostics);
        if (!bytes) {
            // Without a package the file at the path stays as it was.
            if (error != nullptr) *error = joinDiagnosticMessages(diagnostics);
            return false;
        }
        return replaceFileContents(path, *bytes, error);
    } catch (const std::bad_alloc&) {
        // The new file is written beside the old one, so the old one is still whole.
        if (error != nullptr) *error = kNotEnoughMemoryToSave;
        return false;
    }
}

void mergePreservedFields(JsonValue& document, const PreservedField& field) {
    const PreservedField* const one[] = {&field};
    mergePreservedFields(document, one);
}

void mergePreservedFields(JsonValue& document, std::span<const PreservedField* const> fields) {
    // Every object a path passes through is looked up by key once; the members each gains are
    // put in after all have found their places, deepest objects first, so that no object moves
    // while a merge still points into it.
    std::unordered_map<const JsonValue*, std::unique_ptr<ObjectMerge>> merges;
    std::vector<ObjectMerge*> order;
    const auto mergeOf = [&](JsonValue& object, std::size_t depth) -> ObjectMerge& {
        std::unique_ptr<ObjectMerge>& merge = merges[&object];
        if (!merge) {
            merge = std::make_unique<ObjectMerge>(object, depth);
            order.push_back(merge.get());
        }
        return *merge;
    };
    for (const PreservedField* field : fields) {
        const std::vector<std::string>& path = field->path;
        if (path.empty()) continue;
        JsonValue* at = &document;
        for (std::size_t i = 0; at != nullptr && i + 1 < path.size(); ++i) {
            std::size_t index = 0;
            if (at->kind == JsonKind::Object)
                at = mergeOf(*at, i).find(path[i]);
            else if (at->kind == JsonKind::Array && parseIndex(path[i], index) && index < at->items.size())
                at = &at->items[index];
            else
                at = nullptr;
        }
        if (at != nullptr && at->kind == JsonKind::Object)
            mergeOf(*at, path.size() - 1).add(path.back(), field->previousKey, field->value);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const ObjectMerge* a, const ObjectMerge* b) { return a->depth() > b->depth(); });
    for (ObjectMerge* merge : order) merge->apply();
}

std::string joinDiagnosticMessages(const Diagnostics& diagnostics) {
    std::string text;
    for (const Diagnostic& d : diagnostics) {
        if (!text.empty()) text += "; ";
        text += d.message;
        if (!d.pointer.empty()) text += " (" + d.pointer + ")";
    }
    return text;
}

}  // namespace tavi::tm
