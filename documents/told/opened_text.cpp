#include "documents/told/opened_text.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <string_view>
#include <utility>
#include <vector>

#include "clip/audition_writer.h"
#include "clip/index_pointer.h"
#include "clip/notes_fingerprint.h"
#include "engine/model/model_limits.h"
#include "engine/samples/utf8_prefix.h"
#include "storage/json/json_writer.h"

namespace tavi::tm {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// The longest id a record's field holds with its terminator.
constexpr std::size_t kLongestId = kShortTextBytes - 1;
// How much of an id as read a message shows.
constexpr std::size_t kShownIdBytes = 40;

// ---------------------------------------------------------------------------------------------
// UTF-8

// The length of the well-formed UTF-8 character at `at` (RFC 3629), or of the longest start of
// one that is there when it is cut or broken (0 for a byte no character starts with). `whole`
// tells which of the two it is.
std::size_t utf8Character(std::string_view text, std::size_t at, bool& whole) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    whole = false;
    if (length == 0) return 0;
    std::size_t k = 1;
    for (; k < length && at + k < text.size(); ++k) {
        const auto c = static_cast<unsigned char>(text[at + k]);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) break;
    }
    whole = k == length;
    return k;
}

// An encoded surrogate (ED A0..BF 80..BF): what the reader makes of a "\ud83d" without its pair.
bool isEncodedSurrogate(std::string_view text, std::size_t at) {
    if (at + 2 >= text.size() || static_cast<unsigned char>(text[at]) != 0xED) return false;
    const auto second = static_cast<unsigned char>(text[at + 1]), third = static_cast<unsigned char>(text[at + 2]);
    return second >= 0xA0 && second <= 0xBF && third >= 0x80 && third <= 0xBF;
}

// ---------------------------------------------------------------------------------------------
// Ids

using Renames = IdRenames;
using NamedIds = std::unordered_set<std::string, KeyHasher, std::equal_to<>>;
// The ids the places of one section name, gathered only when a fresh id is needed.
using NamedIdsOf = std::function<NamedIds()>;

bool fitsField(std::string_view id) {
    return !id.empty() && id.size() <= kLongestId && id.find('\0') == std::string_view::npos;
}

// `base` cut, at a character's end, so that `suffix` fits after it.
std::string withSuffix(std::string_view base, std::string_view suffix) {
    return std::string(base.substr(0, utf8PrefixLength(base, kLongestId - suffix.size()))).append(suffix);
}

// Fresh ids of one object: an id that is taken keeps its text; one that is not takes its own
// text up to a NUL, cut to fit (or the fallback when nothing is left), then "-2", "-3" and on
// until it is free. Each base remembers where its search stopped: every suffix below that was
// taken then and still is, so ids sharing one base cost a lookup or two each, not one per id
// before them.
class FreshIds {
public:
    bool taken(const std::string& id) const { return taken_.contains(id); }
    void take(std::string id) { taken_.insert(std::move(id)); }

    std::string next(std::string_view id, std::string_view fallback) {
        std::string_view base = id.substr(0, id.find('\0'));
        if (base.empty()) base = fallback;
        std::string fresh = withSuffix(base, "");
        if (!taken(fresh)) return take(fresh), fresh;
        // Bases alike up to the room the shortest suffix leaves are cut alike for every suffix.
        int& n = next_.try_emplace(withSuffix(base, "-2"), 2).first->second;
        for (; taken(fresh = withSuffix(base, "-" + std::to_string(n))); ++n) {}
        ++n;
        take(fresh);
        return fresh;
    }

private:
    std::unordered_set<std::string, KeyHasher, std::equal_to<>> taken_;
    std::unordered_map<std::string, int, KeyHasher, std::equal_to<>> next_;
};

// A fresh id is none that a reference names either: an id some place names, while no member has
// it, would otherwise come to name the member that took it (its steps, its lanes, its macro
// destinations given to another voice).
void takeNamedIds(FreshIds& ids, const NamedIdsOf& named) {
    if (!named) return;
    for (const std::string& id : named())
        if (fitsField(id)) ids.take(id);
}

// The id as a message shows it: quoted and escaped, and cut when long.
std::string shownId(std::string_view id) {
    const std::size_t shown = utf8PrefixLength(id, kShownIdBytes);
    std::string text = writeJsonString(id.substr(0, shown));
    if (shown < id.size()) text.insert(text.size() - 1, "...");
    return text;
}

// Whether the text is UTF-8 throughout.
bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        bool whole = false;
        at += utf8Character(text, at, whole);
        if (!whole) return false;
    }
    return true;
}

// Keys of one object that read the same once their broken bytes are replaced: a key that was
// whole as read keeps its text, then the first of the others; each later one takes a fresh key,
// told, so that two members never become one. Renames the keys in place and returns, for each,
// the key as read and the key it now has.
Renames separateRepairedKeys(JsonValue& object, std::string_view fallback, const std::string& pointer,
                             const NamedIdsOf& named, Diagnostics* sink) {
    Renames renames;
    if (std::all_of(object.members.begin(), object.members.end(), [](const JsonMember& m) { return isUtf8(m.key); }))
        return renames;
    std::vector<std::string> repaired;
    std::vector<bool> broken;
    FreshIds ids;
    for (const JsonMember& m : object.members) {
        std::string text = m.key;
        broken.push_back(makeValidUtf8(text));
        if (!broken.back()) ids.take(text);
        repaired.push_back(std::move(text));
    }
    bool namedTaken = false;
    for (std::size_t i = 0; i < object.members.size(); ++i) {
        if (!broken[i]) continue;
        if (!ids.taken(repaired[i])) {
            ids.take(repaired[i]);
            continue;
        }
        if (!std::exchange(namedTaken, true)) takeNamedIds(ids, named);
        std::string fresh = ids.next(repaired[i], fallback);
        addWarning(sink, "id-repeated", childPointer(pointer, fresh),
                   "Two keys read the same once repaired; read and saved as " + shownId(fresh));
        JsonMember& m = object.members[i];
        renames.emplace(m.key, fresh);
        m.key = std::move(fresh);
    }
    return renames;
}

// Whether every text and key below the value is UTF-8 already: most files are, and then there is
// nothing to mend or to tell.
bool allUtf8(const JsonValue& value) {
    switch (value.kind) {
    case JsonKind::String:
        return isUtf8(value.text);
    case JsonKind::Array:
        return std::all_of(value.items.begin(), value.items.end(), [](const JsonValue& item) { return allUtf8(item); });
    case JsonKind::Object:
        return std::all_of(value.members.begin(), value.members.end(),
                           [](const JsonMember& m) { return isUtf8(m.key) && allUtf8(m.value); });
    default:
        return true;
    }
}

// True when any text or key changed.
bool fitStrings(JsonValue& value, const std::string& pointer, Diagnostics* sink) {
    static constexpr const char* kMessage = "Not UTF-8 text; read and saved with U+FFFD where it is not";
    bool changed = false;
    switch (value.kind) {
    case JsonKind::String:
        changed = makeValidUtf8(value.text);
        if (changed) addWarning(sink, "not-utf8", pointer, kMessage);
        break;
    case JsonKind::Array:
        for (std::size_t i = 0; i < value.items.size(); ++i)
            changed |= fitStrings(value.items[i], indexPointer(pointer, i), sink);
        break;
    case JsonKind::Object: {
        // A key separated from another is told as such, and is UTF-8 from then on.
        changed = !separateRepairedKeys(value, "key", pointer, {}, sink).empty();
        for (JsonMember& m : value.members) {
            const bool repaired = makeValidUtf8(m.key);
            const std::string inner = childPointer(pointer, m.key);
            if (repaired) addWarning(sink, "not-utf8", inner, kMessage);
            changed |= repaired;
            changed |= fitStrings(m.value, inner, sink);
        }
        break;
    }
    default:
        break;
    }
    return changed;
}

// Gives each key of the section that its record would cut, and an empty one, a fresh id, and tells it.
Renames renameSection(JsonValue& section, std::string_view fallback, const std::string& pointer,
                      const NamedIdsOf& named, Diagnostics* sink) {
    Renames renames;
    FreshIds ids;
    for (const JsonMember& m : section.members)
        if (fitsField(m.key)) ids.take(m.key);
    bool namedTaken = false;
    for (const JsonMember& m : section.members) {
        if (fitsField(m.key) || renames.contains(m.key)) continue;
        if (!std::exchange(namedTaken, true)) takeNamedIds(ids, named);
        const std::string fresh = ids.next(m.key, fallback);
        if (m.key.empty())
            addWarning(sink, "id-empty", childPointer(pointer, fresh), "An empty id; read and saved as " + shownId(fresh));
        else
            addWarning(sink, "id-does-not-fit", childPointer(pointer, fresh),
                       "The id " + shownId(m.key) + " does not fit (" + std::to_string(kLongestId) +
                           " bytes at most, no NUL); read and saved as " + shownId(fresh));
        renames.emplace(m.key, fresh);
    }
    return renames;
}

// ---------------------------------------------------------------------------------------------
// References

// What the walk over the places that name ids of a section does at each: renames what names an
// id of `renames`, or, given `named`, notes every id named there and changes nothing.
struct IdPlaces {
    const Renames* renames = nullptr;
    NamedIds* named = nullptr;

    // The id's new text, when it takes one.
    const std::string* renamed(std::string_view id) const {
        if (named != nullptr) {
            if (fitsField(id)) named->emplace(id);  // only such an id is ever taken
            return nullptr;
        }
        const auto found = renames->find(id);
        return found != renames->end() ? &found->second : nullptr;
    }
};

// The key with the id it names renamed: the whole key when it is an id, else the longest id it
// starts with followed by ':' (ids may hold ':' themselves, and may be empty). Nothing when it
// names none. Noting what it names, only its starts short enough to be an id are noted.
std::optional<std::string> renamedKey(std::string_view key, const IdPlaces& places) {
    if (places.named == nullptr) return renameIdBeforeParam(key, *places.renames);
    places.renamed(key);
    for (std::size_t colon = key.find(':'); colon != std::string_view::npos && colon <= kLongestId;
         colon = key.find(':', colon + 1))
        places.renamed(key.substr(0, colon));
    return std::nullopt;
}

// The member of an object, or nothing (also for a value that is no object).
JsonValue* memberOf(JsonValue* object, std::string_view key) {
    return object != nullptr ? findJsonMember(*object, key) : nullptr;
}

// The values of an object's members, or of an array's items; nothing for another value.
template <typename Visit>
void eachValue(JsonValue* container, Visit visit) {
    if (container == nullptr) return;
    if (container->kind == JsonKind::Object)
        for (JsonMember& m : container->members) visit(m.value);
    if (container->kind == JsonKind::Array)
        for (JsonValue& item : container->items) visit(item);
}

// A text that names an id, renamed with it. Where a text stands for a name, an empty one names
// the empty id as any other names its own.
void renameText(JsonValue* text, const IdPlaces& places) {
    if (text == nullptr || text->kind != JsonKind::String) return;
    if (const std::string* to = places.renamed(text->text)) text->text = *to;
}

// The keys of an object that are ids, renamed with them; or, `withParam`, keys that name an id
// whole or before a ":" (a macro destination's voice:param).
void renameKeys(JsonValue* object, const IdPlaces& places, bool withParam = false) {
    if (object == nullptr || object->kind != JsonKind::Object) return;
    for (JsonMember& m : object->members) {
        if (withParam) {
            if (std::optional<std::string> renamed = renamedKey(m.key, places)) m.key = std::move(*renamed);
        } else if (const std::string* to = places.renamed(m.key)) {
            m.key = *to;
        }
    }
}

// The parameters whose value may be a sample's id: the sampler's and the granular player's slot,
// and the knob of each drum stage that picks a slot once the stage plays a sample.
bool mayNameSample(std::string_view param) {
    static constexpr std::string_view kSampleParams[] = {"slot", "exc1_aux1", "exc2_aux1", "res_aux1"};
    return std::find(std::begin(kSampleParams), std::end(kSampleParams), param) != std::end(kSampleParams);
}

// Parameter values by parameter id (a sound's params, a step's locks, a note's set): a text
// there is a choice's token or, for a parameter that picks one, a sample's id.
void renameSampleValues(JsonValue* values, const IdPlaces& places) {
    if (values == nullptr || values->kind != JsonKind::Object) return;
    for (JsonMember& m : values->members)
        if (mayNameSample(m.key)) renameText(&m.value, places);
}

// The grid of the steps extension, when the audition holds it.
JsonValue* stepsGrid(JsonValue& document) {
    JsonValue* steps = memberOf(memberOf(memberOf(&document, "audition"), "ext"), stepsExtensionId());
    return steps != nullptr && steps->kind == JsonKind::Object ? steps : nullptr;
}

// Samples are named by the pool's and the assets' keys, by sound parameters, zones, macro targets,
// step locks and notes' sets.
void followSampleRenames(JsonValue& document, JsonValue& state, const IdPlaces& places) {
    renameKeys(memberOf(&state, "samples"), places);
    renameKeys(memberOf(&document, "assets"), places);
    eachValue(memberOf(&state, "sounds"), [&](JsonValue& sound) {
        renameSampleValues(memberOf(&sound, "params"), places);
        eachValue(memberOf(memberOf(&sound, "layers"), "zones"),
                  [&](JsonValue& zone) { renameText(memberOf(&zone, "sample"), places); });
    });
    eachValue(memberOf(&state, "macros"), [&](JsonValue& macro) {
        eachValue(memberOf(&macro, "dests"), [&](JsonValue& dest) {
            const JsonValue* param = memberOf(&dest, "param");
            if (param != nullptr && param->kind == JsonKind::String && mayNameSample(param->text))
                renameText(memberOf(&dest, "target"), places);
        });
    });
    JsonValue* audition = memberOf(&document, "audition");
    eachValue(memberOf(audition, "notes"), [&](JsonValue& note) { renameSampleValues(memberOf(&note, "set"), places); });
    eachValue(memberOf(stepsGrid(document), "voices"), [&](JsonValue& voice) {
        eachValue(memberOf(&voice, "steps"), [&](JsonValue& step) { renameSampleValues(memberOf(&step, "locks"), places); });
    });
}

// Sounds are named by the voices that play them.
void followSoundRenames(JsonValue& state, const IdPlaces& places) {
    renameKeys(memberOf(&state, "sounds"), places);
    eachValue(memberOf(&state, "voices"), [&](JsonValue& voice) { renameText(memberOf(&voice, "sound"), places); });
}

// A note, swing entry or lane that names a voice; an empty "voice" is a note of no voice or an
// entry of the whole clip, and names none.
void renameNamedVoice(JsonValue& entry, const IdPlaces& places) {
    JsonValue* voice = memberOf(&entry, "voice");
    if (voice != nullptr && voice->kind == JsonKind::String && !voice->text.empty()) renameText(voice, places);
}

// Voices are named by macro destinations (their "voice" and their keys, id:param), the
// audition's names, notes, swing entries and lanes, and the keys of the steps grid.
// A voice whose id was empty has its grid under the key "", and its notes, written from that
// grid, name no voice: when the grid still stands for the notes, those notes follow the grid,
// so the save, which writes them from the grid again, holds each once. A note of no voice that
// carries a pitch is a note of its own and stays one.
void followVoiceRenames(JsonValue& document, JsonValue& state, const IdPlaces& places, bool gridStandsForNotes) {
    renameKeys(memberOf(&state, "voices"), places);
    eachValue(memberOf(&state, "macros"), [&](JsonValue& macro) {
        JsonValue* dests = memberOf(&macro, "dests");
        renameKeys(dests, places, true);
        eachValue(dests, [&](JsonValue& dest) { renameText(memberOf(&dest, "voice"), places); });
    });
    JsonValue* audition = memberOf(&document, "audition");
    renameKeys(memberOf(audition, "voices"), places);
    JsonValue* grid = memberOf(stepsGrid(document), "voices");
    const std::string* emptyId = places.renames != nullptr ? places.renamed("") : nullptr;
    const bool gridOfEmptyId = emptyId != nullptr && gridStandsForNotes && memberOf(grid, "") != nullptr;
    eachValue(memberOf(audition, "notes"), [&](JsonValue& note) {
        renameNamedVoice(note, places);
        if (!gridOfEmptyId || note.kind != JsonKind::Object || memberOf(&note, "pitch") != nullptr ||
            memberOf(&note, "at") == nullptr)
            return;
        if (JsonValue* voice = memberOf(&note, "voice"); voice == nullptr || (voice->kind == JsonKind::String && voice->text.empty()))
            setJsonMember(note, "voice", makeJsonStringCopy(*emptyId));
    });
    eachValue(memberOf(audition, "swing"), [&](JsonValue& entry) { renameNamedVoice(entry, places); });
    eachValue(memberOf(audition, "lanes"), [&](JsonValue& lane) { renameNamedVoice(lane, places); });
    renameKeys(grid, places);
}

// Every place that names an id of the section, renamed or noted as `places` says.
void followPlaces(JsonValue& document, IdSection section, const IdPlaces& places, bool gridStandsForNotes) {
    JsonValue* state = findJsonMember(document, "state");
    if (state == nullptr || state->kind != JsonKind::Object) return;
    switch (section) {
    case IdSection::Samples:
        followSampleRenames(document, *state, places);
        break;
    case IdSection::Sounds:
        followSoundRenames(*state, places);
        break;
    case IdSection::Voices:
        followVoiceRenames(document, *state, places, gridStandsForNotes);
        break;
    }
}

// Renames ids of one section (and tells why), given the section, the id of one left with
// nothing, the section's pointer, the ids its references name and the sink; returns each id as
// it was and as it now is.
using RenameSection = Renames (*)(JsonValue&, std::string_view, const std::string&, const NamedIdsOf&, Diagnostics*);

// Each section's ids as they were and as they are now.
struct SectionRenames {
    Renames samples, sounds, voices;
    bool any() const { return !samples.empty() || !sounds.empty() || !voices.empty(); }
};

// Gives ids of each section fresh ones by `rename`, and every reference to them follows.
SectionRenames renameIds(JsonValue& document, RenameSection rename, bool gridStandsForNotes, Diagnostics* sink) {
    JsonValue* state = findJsonMember(document, "state");
    if (state == nullptr || state->kind != JsonKind::Object) return {};
    const auto renamed = [&](std::string_view key, std::string_view fallback, IdSection section) {
        JsonValue* members = findJsonMember(*state, key);
        if (members == nullptr || members->kind != JsonKind::Object) return Renames();
        const NamedIdsOf named = [&] {
            NamedIds ids;
            followPlaces(document, section, IdPlaces{nullptr, &ids}, gridStandsForNotes);
            return ids;
        };
        return rename(*members, fallback, childPointer("/state", key), named, sink);
    };
    SectionRenames renames;
    renames.samples = renamed("samples", "sample", IdSection::Samples);
    followIdRenames(document, IdSection::Samples, renames.samples, gridStandsForNotes);
    renames.sounds = renamed("sounds", "sound", IdSection::Sounds);
    followIdRenames(document, IdSection::Sounds, renames.sounds, gridStandsForNotes);
    renames.voices = renamed("voices", "voice", IdSection::Voices);
    followIdRenames(document, IdSection::Voices, renames.voices, gridStandsForNotes);
    return renames;
}

// Each fresh id with the key it was given for.
Renames fileKeysOf(const Renames& renames) {
    Renames keys;
    keys.reserve(renames.size());
    for (const auto& [read, fresh] : renames) keys.emplace(fresh, read);
    return keys;
}

// ---------------------------------------------------------------------------------------------
// The steps grid beside the notes

// The grid's record of the notes it was saved with, when it still matches them.
JsonValue* matchingStepsFingerprint(JsonValue& document) {
    JsonValue* audition = findJsonMember(document, "audition");
    if (audition == nullptr || audition->kind != JsonKind::Object) return nullptr;
    JsonValue* ext = findJsonMember(*audition, "ext");
    JsonValue* steps = ext != nullptr ? findJsonMember(*ext, stepsExtensionId()) : nullptr;
    JsonValue* recorded = steps != nullptr ? findJsonMember(*steps, "notes") : nullptr;
    if (recorded == nullptr || recorded->kind != JsonKind::String) return nullptr;
    const JsonValue* notes = findJsonMember(*audition, "notes");
    return notesFingerprint(notes != nullptr ? *notes : makeJsonArray()) == recorded->text ? recorded : nullptr;
}

}  // namespace

bool makeValidUtf8(std::string& text) {
    std::string out;
    bool changed = false;
    std::size_t at = 0;
    while (at < text.size()) {
        bool whole = false;
        const std::size_t length = utf8Character(text, at, whole);
        if (whole) {
            out.append(text, at, length);
            at += length;
            continue;
        }
        out += kReplacement;
        at += isEncodedSurrogate(text, at) ? 3 : std::max<std::size_t>(length, 1);
        changed = true;
    }
    if (changed) text = std::move(out);
    return changed;
}

void followIdRenames(JsonValue& document, IdSection section, const IdRenames& renames, bool gridStandsForNotes) {
    if (!renames.empty()) followPlaces(document, section, IdPlaces{&renames, nullptr}, gridStandsForNotes);
}

void fitOpenedStrings(JsonValue& document, Diagnostics* sink) {
    if (!allUtf8(document)) fitStrings(document, "", sink);
}

FileKeys fitOpenedText(JsonValue& document, Diagnostics* sink) {
    const std::size_t firstWord = sink != nullptr ? sink->size() : 0;
    // Renamed voices and mended strings change the notes' text, not what they say: a grid that
    // stood for its notes keeps doing so.
    JsonValue* recorded = matchingStepsFingerprint(document);
    // Ids that read the same once repaired are told apart first, while every reference still
    // says which of them it names. Such an id is told where it now is, as every text that was
    // not UTF-8 is: what the file spells there has no text of its own in a word.
    bool changed = renameIds(document, separateRepairedKeys, recorded != nullptr, sink).any();
    changed |= !allUtf8(document) && fitStrings(document, "", sink);
    const SectionRenames fitted = renameIds(document, renameSection, recorded != nullptr, sink);
    changed |= fitted.any();
    // The notes' text changes only with what was mended or renamed.
    if (recorded != nullptr && changed) {
        const JsonValue* notes = findJsonMember(*findJsonMember(document, "audition"), "notes");
        recorded->text = notesFingerprint(notes != nullptr ? *notes : makeJsonArray());
    }
    FileKeys keys{fileKeysOf(fitted.samples), fileKeysOf(fitted.sounds), fileKeysOf(fitted.voices)};
    if (sink != nullptr) pointAtFileKeys(std::span(*sink).subspan(firstWord), keys);
    return keys;
}

}  // namespace tavi::tm
