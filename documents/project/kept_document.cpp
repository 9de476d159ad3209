#include "documents/project/kept_document.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "clip/audition_writer.h"
#include "clip/clip_document.h"
#include "clip/clip_feature_extensions.h"
#include "clip/notes_fingerprint.h"
#include "documents/project/preserved_fields.h"
#include "documents/state/json_pointer.h"
#include "storage/json/json_writer.h"

namespace tavi::tm {
namespace {

// How far apart two notes' times may be and still be the same step's note, in beats.
constexpr double kSameTime = 1e-6;

using Path = std::vector<std::string>;

// The value as text with every number in the writer's own spelling.
std::string canonicalText(const JsonValue& value) {
    JsonValue copy = value;
    clearNumberTexts(copy);
    return writeJson(copy);
}

bool startsWith(const Path& path, std::initializer_list<std::string_view> prefix) {
    if (path.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), path.begin());
}

// What belongs to the opened kit: its sounds, its voices and their part of the groove, its
// macros and their values.
bool isKitPath(const Path& path) {
    if (startsWith(path, {"state", "sounds"}) || startsWith(path, {"state", "voices"}) ||
        startsWith(path, {"state", "macros"}) || startsWith(path, {"audition", "voices"}))
        return true;
    if (path.size() >= 2 && path[0] == "params" && path[1].starts_with("macro")) return true;
    return path.size() >= 4 && path[0] == "audition" && path[1] == "ext" && path[2] == stepsExtensionId() &&
           path[3] == "voices";
}

// A note's time for ordering; a note without a finite time goes last, where it reads again
// once saved (a time that is not finite is saved as null).
double noteTime(const JsonValue& note) {
    const JsonValue* at = note.kind == JsonKind::Object ? findJsonMember(note, "at") : nullptr;
    if (at == nullptr || at->kind != JsonKind::Number || !std::isfinite(at->number))
        return std::numeric_limits<double>::infinity();
    return at->number;
}

std::string noteVoice(const JsonValue& note) {
    return note.kind == JsonKind::Object ? jsonStringOr(note, "voice", "") : std::string();
}

// Voices kept for a later build keep the order they were read with, so a build that loads them
// again shows the kit as the file had it. The voices this build wrote take, in track order, the
// whole orders that no kept voice holds; without a kept voice each keeps its track's index.
void placeVoicesAroundKeptOnes(JsonValue& voices, const std::set<std::string>& written) {
    std::set<double> held;
    for (const JsonMember& m : voices.members) {
        if (written.contains(m.key)) continue;
        const JsonValue* order = m.value.kind == JsonKind::Object ? findJsonMember(m.value, "order") : nullptr;
        if (order != nullptr && order->kind == JsonKind::Number && std::isfinite(order->number))
            held.insert(order->number);
    }
    if (held.empty()) return;
    double next = 0.0;
    for (JsonMember& m : voices.members) {
        if (!written.contains(m.key) || m.value.kind != JsonKind::Object) continue;
        while (held.contains(next)) next += 1.0;
        setJsonMember(m.value, "order", makeJsonNumber(next));
        next += 1.0;
    }
}

// The notes as written and the kept ones, in time order (written before kept at one time), and
// the steps fingerprint of exactly these notes.
void restoreKeptNotes(JsonValue& document, const std::vector<JsonValue>& keptNotes) {
    JsonValue* audition = findJsonMember(document, "audition");
    if (audition == nullptr || audition->kind != JsonKind::Object) return;
    JsonValue* notes = findJsonMember(*audition, "notes");
    if (notes == nullptr || notes->kind != JsonKind::Array) return;
    if (!keptNotes.empty()) {
        notes->items.insert(notes->items.end(), keptNotes.begin(), keptNotes.end());
        std::stable_sort(notes->items.begin(), notes->items.end(),
                         [](const JsonValue& a, const JsonValue& b) { return noteTime(a) < noteTime(b); });
    }
    JsonValue* steps = valueAtKeys(*audition, Path{"ext", stepsExtensionId()});
    if (steps != nullptr && steps->kind == JsonKind::Object)
        setJsonMember(*steps, "notes", makeJsonString(notesFingerprint(*notes)));
}

}  // namespace

std::vector<JsonValue> collectKeptNotes(const JsonValue& read, const JsonValue& rewrite) {
    std::vector<JsonValue> kept;
    const JsonValue* notes = valueAtKeys(read, Path{"audition", "notes"});
    if (notes == nullptr || notes->kind != JsonKind::Array) return kept;
    // The rewrite's notes by voice, in time order, each taken at most once.
    std::map<std::string, std::vector<std::pair<double, bool>>> made;
    if (const JsonValue* written = valueAtKeys(rewrite, Path{"audition", "notes"});
        written != nullptr && written->kind == JsonKind::Array) {
        for (const JsonValue& note : written->items) made[noteVoice(note)].emplace_back(noteTime(note), false);
        for (auto& [voice, times] : made) std::sort(times.begin(), times.end());
    }
    for (const JsonValue& note : notes->items) {
        const double at = noteTime(note);
        const auto voice = made.find(noteVoice(note));
        if (std::isfinite(at) && voice != made.end()) {
            auto& times = voice->second;
            auto it = std::lower_bound(times.begin(), times.end(), std::make_pair(at - kSameTime, false));
            while (it != times.end() && it->first <= at + kSameTime && it->second) ++it;
            if (it != times.end() && it->first <= at + kSameTime) {
                it->second = true;
                continue;
            }
        }
        kept.push_back(note);
    }
    return kept;
}

std::vector<KeptValue> collectKeptValues(std::span<const Diagnostic> diagnostics, const JsonValue& read,
                                         const JsonValue& written) {
    std::vector<KeptValue> kept;
    const ValueFinder inRead(read), inWritten(written);
    // Every path is weighed once: many findings inside one long list all lead to the list, and
    // writing the list out again for each of them would cost its length squared.
    std::set<Path> weighed;
    for (const Diagnostic& d : diagnostics) {
        if (d.severity == Severity::Info || d.message.find("kept") == std::string::npos) continue;
        Path path = pointerKeys(d.pointer);
        // Notes are kept whole, elsewhere. A seed kept as written is written so, while a fresh one plays.
        if (path.empty() || startsWith(path, {"audition", "notes"})) continue;
        // An item of a list is kept with its list: the rewrite's items need not be the same ones.
        for (std::size_t i = 0; i < path.size(); ++i) {
            const JsonValue* parent = inRead.at(path, i);
            if (parent != nullptr && parent->kind == JsonKind::Array) {
                path.resize(i);
                break;
            }
        }
        if (path.empty() || !weighed.insert(path).second) continue;
        const JsonValue* value = inRead.at(path);
        const JsonValue* rewritten = inWritten.at(path);
        if (value == nullptr || rewritten == nullptr || canonicalText(*value) == canonicalText(*rewritten)) continue;
        kept.push_back({std::move(path), *value, *rewritten});
    }
    return kept;
}

void dropSupersededGrid(std::vector<PreservedField>& preserved, const JsonValue& rewrite) {
    static const std::set<std::string, std::less<>> kGridMembers = {"notes", "length", "swing", "edited", "accent"};
    const std::string steps = stepsExtensionId();
    const JsonValue* loaded = valueAtKeys(rewrite, Path{"audition", "ext", steps, "voices"});
    std::erase_if(preserved, [&](const PreservedField& field) {
        const Path& path = field.path;
        if (!startsWith(path, {"audition", "ext", steps}) || path.size() < 4) return false;
        if (kGridMembers.contains(path[3])) return true;
        if (path[3] != "voices") return false;
        return path.size() > 4 && loaded != nullptr && findJsonMember(*loaded, path[4]) != nullptr;
    });
}

bool kitKeptSinceOpen(const Part& part, const SamplePool& pool) { return part.kitLoads == pool.openedKitLoads; }

void restoreKeptMembers(JsonValue& document, const std::vector<PreservedField>& preserved,
                        const std::vector<JsonValue>& keptNotes, bool withKit) {
    std::set<std::string> writtenVoices;
    if (const JsonValue* voices = valueAtKeys(document, Path{"state", "voices"}); voices != nullptr)
        for (const JsonMember& m : voices->members) writtenVoices.insert(m.key);
    std::vector<const PreservedField*> kept;
    kept.reserve(preserved.size());
    for (const PreservedField& field : preserved)
        if (withKit || !isKitPath(field.path)) kept.push_back(&field);
    mergePreservedFields(document, kept);
    if (JsonValue* voices = valueAtKeys(document, Path{"state", "voices"}); voices != nullptr && voices->kind == JsonKind::Object)
        placeVoicesAroundKeptOnes(*voices, writtenVoices);
    restoreKeptNotes(document, withKit ? keptNotes : std::vector<JsonValue>{});
}

void restoreKeptValues(JsonValue& document, const std::vector<KeptValue>& kept, bool withKit) {
    for (const KeptValue& k : kept) {
        if (!withKit && isKitPath(k.path)) continue;
        JsonValue* at = valueAtKeys(document, k.path);
        if (at != nullptr && canonicalText(*at) == canonicalText(k.written)) *at = k.value;
    }
}

namespace {

// The ids of a list that a reader takes as declared; entries that are no id declare nothing.
std::vector<ExtensionId> readableIds(const JsonValue& list) {
    std::vector<ExtensionId> ids;
    for (const JsonValue& entry : list.items)
        if (entry.kind == JsonKind::String)
            if (std::optional<ExtensionId> id = parseExtensionId(entry.text)) ids.push_back(std::move(*id));
    return ids;
}

std::vector<ExtensionId> declaredIds(const JsonValue* holder) {
    const JsonValue* list = holder != nullptr ? findJsonMember(*holder, "extensions") : nullptr;
    if (list == nullptr || list->kind != JsonKind::Array) return {};
    return readableIds(*list);
}

bool namesExtension(const std::vector<ExtensionId>& ids, std::string_view name) {
    return std::any_of(ids.begin(), ids.end(), [&](const ExtensionId& id) { return id.name == name; });
}

// The list `holder` saves: the one the opened file gave, where it gave a list, else the one the
// save holds; then each used extension that no readable entry names, as a reader looks them up
// (by name, whatever the version).
void declareIn(JsonValue& holder, const JsonValue* opened, const std::vector<ExtensionId>& used) {
    JsonValue* list = findJsonMember(holder, "extensions");
    if (list != nullptr && list->kind != JsonKind::Array) return;
    const JsonValue* openedList = opened != nullptr ? findJsonMember(*opened, "extensions") : nullptr;
    JsonValue declared = openedList != nullptr && openedList->kind == JsonKind::Array ? *openedList
                         : list != nullptr                                           ? *list
                                                                                     : makeJsonArray();
    std::vector<ExtensionId> named = readableIds(declared);
    for (const ExtensionId& id : used) {
        if (namesExtension(named, id.name)) continue;
        declared.items.push_back(makeJsonString(formatExtensionId(id)));
        named.push_back(id);
    }
    if (list != nullptr)
        *list = std::move(declared);
    else if (!declared.items.empty())
        setJsonMember(holder, "extensions", std::move(declared));
}

// Whether an audition is a clip. One that is none holds no list: an opened one gives none to the
// fresh clip a save writes in its place, and one a save keeps as written stays so.
bool isClip(const JsonValue* audition) {
    return audition != nullptr && audition->kind == JsonKind::Object && jsonStringOr(*audition, "kind", "") == "clip";
}

}  // namespace

UsedExtensions usedExtensions(const JsonValue& written) {
    UsedExtensions used;
    used.document = declaredIds(&written);
    used.audition = declaredIds(findJsonMember(written, "audition"));
    return used;
}

void declareUsedExtensions(JsonValue& document, const JsonValue& opened, const UsedExtensions& used, bool keptNotes) {
    const JsonValue* openedDocument = opened.kind == JsonKind::Object ? &opened : nullptr;
    declareIn(document, openedDocument, used.document);
    JsonValue* audition = findJsonMember(document, "audition");
    if (!isClip(audition)) return;
    std::vector<ExtensionId> auditionUses = used.audition;
    // Notes put back may use what the groove's own notes do not.
    if (keptNotes)
        if (const std::optional<Clip> clip = readClip(*audition, nullptr))
            for (ExtensionId& id : clipFeatureExtensions(*clip))
                if (!namesExtension(auditionUses, id.name)) auditionUses.push_back(std::move(id));
    const JsonValue* openedAudition = openedDocument != nullptr ? findJsonMember(opened, "audition") : nullptr;
    declareIn(*audition, isClip(openedAudition) ? openedAudition : nullptr, auditionUses);
}

namespace {

bool sameNotePlace(const JsonValue& a, const JsonValue& b) {
    const JsonValue* atA = a.kind == JsonKind::Object ? findJsonMember(a, "at") : nullptr;
    const JsonValue* atB = b.kind == JsonKind::Object ? findJsonMember(b, "at") : nullptr;
    return atA != nullptr && atB != nullptr && atA->kind == JsonKind::Number && atB->kind == JsonKind::Number &&
           std::fabs(atA->number - atB->number) <= kSameTime && jsonStringOr(a, "voice", "") == jsonStringOr(b, "voice", "");
}

// The groove's notes are not matched by their place in the list: a note read is matched with the
// first rewritten note of its voice at its time, so that a note the grid no longer makes (its
// retrig rate changed, say) lends none of its members to the note that now stands in its place.
// A read note with no match is kept whole with the kept notes.
void collectUnknownNoteFields(std::vector<PreservedField>& out, const JsonValue& read, const JsonValue& rewritten,
                              const std::vector<std::string>& path) {
    std::vector<bool> taken(rewritten.items.size(), false);
    for (const JsonValue& note : read.items) {
        for (std::size_t j = 0; j < rewritten.items.size(); ++j) {
            if (taken[j] || !sameNotePlace(note, rewritten.items[j])) continue;
            taken[j] = true;
            std::vector<std::string> inner = path;
            inner.push_back(std::to_string(j));
            collectUnknownFields(out, note, rewritten.items[j], inner);
            break;
        }
    }
}

}  // namespace

void collectUnknownFields(std::vector<PreservedField>& out, const JsonValue& read, const JsonValue& rewritten,
                          const std::vector<std::string>& path) {
    if (path.size() == 2 && path[0] == "audition" && path[1] == "notes") {
        if (read.kind == JsonKind::Array && rewritten.kind == JsonKind::Array)
            collectUnknownNoteFields(out, read, rewritten, path);
        return;
    }
    if (read.kind == JsonKind::Object && rewritten.kind == JsonKind::Object) {
        for (std::size_t m = 0; m < read.members.size(); ++m) {
            const JsonMember& member = read.members[m];
            std::vector<std::string> inner = path;
            inner.push_back(member.key);
            if (const JsonValue* counterpart = findJsonMember(rewritten, member.key)) {
                collectUnknownFields(out, member.value, *counterpart, inner);
            } else {
                out.push_back({std::move(inner), member.value, m > 0 ? read.members[m - 1].key : std::string()});
            }
        }
    } else if (read.kind == JsonKind::Array && rewritten.kind == JsonKind::Array && !read.items.empty() &&
               read.items.size() == rewritten.items.size()) {
        for (std::size_t i = 0; i < read.items.size(); ++i) {
            std::vector<std::string> inner = path;
            inner.push_back(std::to_string(i));
            collectUnknownFields(out, read.items[i], rewritten.items[i], inner);
        }
    }
}

}  // namespace tavi::tm
