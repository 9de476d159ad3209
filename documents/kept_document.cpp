#include "documents/kept_document.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "clip/audition_writer.h"
#include "clip/notes_fingerprint.h"
#include "documents/project_writer.h"
#include "storage/json_writer.h"

namespace tavi::tm {
namespace {

// How far apart two notes' times may be and still be the same step's note, in beats.
constexpr double kSameTime = 1e-6;

using Path = std::vector<std::string>;

// The keys of a JSON pointer, each unescaped ("~1" is "/", "~0" is "~").
Path pointerKeys(std::string_view pointer) {
    Path keys;
    if (pointer.empty() || pointer.front() != '/') return keys;
    std::string key;
    for (std::size_t i = 1; i <= pointer.size(); ++i) {
        if (i == pointer.size() || pointer[i] == '/') {
            keys.push_back(std::move(key));
            key.clear();
        } else if (pointer[i] == '~' && i + 1 < pointer.size() && (pointer[i + 1] == '0' || pointer[i + 1] == '1')) {
            key += pointer[++i] == '0' ? '~' : '/';
        } else {
            key += pointer[i];
        }
    }
    return keys;
}

std::optional<std::size_t> arrayIndex(const std::string& key) {
    if (key.empty() || key.size() > 9 || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<std::size_t>(std::stoul(key));
}

// The value at the keys: members by key (the first of that key, found by `member`), items by
// decimal index.
template <typename Value, typename Member>
Value* valueAt(Value& root, const Path& keys, std::size_t count, Member&& member) {
    Value* at = &root;
    for (std::size_t i = 0; i < count && at != nullptr; ++i) {
        if (at->kind == JsonKind::Object) {
            at = member(*at, keys[i]);
        } else if (at->kind == JsonKind::Array) {
            const std::optional<std::size_t> index = arrayIndex(keys[i]);
            at = index && *index < at->items.size() ? &at->items[*index] : nullptr;
        } else {
            return nullptr;
        }
    }
    return at;
}

template <typename Value>
Value* valueAt(Value& root, const Path& keys, std::size_t count) {
    return valueAt(root, keys, count, [](Value& object, const std::string& key) { return findJsonMember(object, key); });
}

template <typename Value>
Value* valueAt(Value& root, const Path& keys) {
    return valueAt(root, keys, keys.size());
}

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
    JsonValue* steps = valueAt(*audition, Path{"ext", stepsExtensionId()});
    if (steps != nullptr && steps->kind == JsonKind::Object)
        setJsonMember(*steps, "notes", makeJsonString(notesFingerprint(*notes)));
}

}  // namespace

const JsonValue* valueAtPointer(const JsonValue& root, std::string_view pointer) {
    if (pointer.empty()) return &root;
    const Path keys = pointerKeys(pointer);
    return keys.empty() ? nullptr : valueAt(root, keys);
}

JsonValue* valueAtPointer(JsonValue& root, std::string_view pointer) {
    return const_cast<JsonValue*>(valueAtPointer(std::as_const(root), pointer));
}

const JsonValue* ValueFinder::at(const std::vector<std::string>& keys, std::size_t count) const {
    return valueAt(*root_, keys, count, [this](const JsonValue& object, const std::string& key) {
        return indexes_.try_emplace(&object, object.members).first->second.find(key);
    });
}

const JsonValue* ValueFinder::atPointer(std::string_view pointer) const {
    if (pointer.empty()) return root_;
    const Path keys = pointerKeys(pointer);
    return keys.empty() ? nullptr : at(keys);
}

std::vector<JsonValue> collectKeptNotes(const JsonValue& read, const JsonValue& rewrite) {
    std::vector<JsonValue> kept;
    const JsonValue* notes = valueAt(read, Path{"audition", "notes"});
    if (notes == nullptr || notes->kind != JsonKind::Array) return kept;
    // The rewrite's notes by voice, in time order, each taken at most once.
    std::map<std::string, std::vector<std::pair<double, bool>>> made;
    if (const JsonValue* written = valueAt(rewrite, Path{"audition", "notes"});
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
    std::set<Path> keptPaths;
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
        const JsonValue* value = inRead.at(path);
        const JsonValue* rewritten = inWritten.at(path);
        if (path.empty() || value == nullptr || rewritten == nullptr) continue;
        if (keptPaths.contains(path) || canonicalText(*value) == canonicalText(*rewritten)) continue;
        keptPaths.insert(path);
        kept.push_back({std::move(path), *value, *rewritten});
    }
    return kept;
}

void dropSupersededGrid(std::vector<PreservedField>& preserved, const JsonValue& rewrite) {
    static const std::set<std::string, std::less<>> kGridMembers = {"notes", "length", "swing", "edited", "accent"};
    const std::string steps = stepsExtensionId();
    const JsonValue* loaded = valueAt(rewrite, Path{"audition", "ext", steps, "voices"});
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
    if (const JsonValue* voices = valueAt(document, Path{"state", "voices"}); voices != nullptr)
        for (const JsonMember& m : voices->members) writtenVoices.insert(m.key);
    std::vector<const PreservedField*> kept;
    kept.reserve(preserved.size());
    for (const PreservedField& field : preserved)
        if (withKit || !isKitPath(field.path)) kept.push_back(&field);
    mergePreservedFields(document, kept);
    if (JsonValue* voices = valueAt(document, Path{"state", "voices"}); voices != nullptr && voices->kind == JsonKind::Object)
        placeVoicesAroundKeptOnes(*voices, writtenVoices);
    restoreKeptNotes(document, withKit ? keptNotes : std::vector<JsonValue>{});
}

void restoreKeptValues(JsonValue& document, const std::vector<KeptValue>& kept, bool withKit) {
    for (const KeptValue& k : kept) {
        if (!withKit && isKitPath(k.path)) continue;
        JsonValue* at = valueAt(document, k.path);
        if (at != nullptr && canonicalText(*at) == canonicalText(k.written)) *at = k.value;
    }
}

}  // namespace tavi::tm
