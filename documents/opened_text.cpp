#include "documents/opened_text.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "clip/audition_writer.h"
#include "clip/index_pointer.h"
#include "clip/notes_fingerprint.h"
#include "engine/model/model_limits.h"
#include "engine/samples/utf8_prefix.h"
#include "storage/json_writer.h"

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

using Renames = std::map<std::string, std::string, std::less<>>;

bool fitsField(std::string_view id) {
    return !id.empty() && id.size() <= kLongestId && id.find('\0') == std::string_view::npos;
}

// `base` cut, at a character's end, so that `suffix` fits after it.
std::string withSuffix(std::string_view base, std::string_view suffix) {
    return std::string(base.substr(0, utf8PrefixLength(base, kLongestId - suffix.size()))).append(suffix);
}

// The id up to its NUL and cut to fit, or `fallback` when nothing is left; "-2", "-3" and on
// while another id of the section has it.
std::string freshId(std::string_view id, std::string_view fallback, const std::set<std::string>& taken) {
    std::string_view base = id.substr(0, id.find('\0'));
    if (base.empty()) base = fallback;
    std::string fresh = withSuffix(base, "");
    for (int n = 2; taken.contains(fresh); ++n) fresh = withSuffix(base, "-" + std::to_string(n));
    return fresh;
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
                             Diagnostics* sink) {
    Renames renames;
    if (std::all_of(object.members.begin(), object.members.end(), [](const JsonMember& m) { return isUtf8(m.key); }))
        return renames;
    std::vector<std::string> repaired;
    std::vector<bool> broken;
    std::set<std::string> taken;
    for (const JsonMember& m : object.members) {
        std::string text = m.key;
        broken.push_back(makeValidUtf8(text));
        if (!broken.back()) taken.insert(text);
        repaired.push_back(std::move(text));
    }
    for (std::size_t i = 0; i < object.members.size(); ++i) {
        if (!broken[i] || taken.insert(repaired[i]).second) continue;
        std::string fresh = freshId(repaired[i], fallback, taken);
        taken.insert(fresh);
        addWarning(sink, "id-repeated", childPointer(pointer, fresh),
                   "Two keys read the same once repaired; read and saved as " + shownId(fresh));
        JsonMember& m = object.members[i];
        renames.emplace(m.key, fresh);
        m.key = std::move(fresh);
    }
    return renames;
}

void fitStrings(JsonValue& value, const std::string& pointer, Diagnostics* sink) {
    static constexpr const char* kMessage = "Not UTF-8 text; read and saved with U+FFFD where it is not";
    switch (value.kind) {
    case JsonKind::String:
        if (makeValidUtf8(value.text)) addWarning(sink, "not-utf8", pointer, kMessage);
        break;
    case JsonKind::Array:
        for (std::size_t i = 0; i < value.items.size(); ++i)
            fitStrings(value.items[i], indexPointer(pointer, i), sink);
        break;
    case JsonKind::Object: {
        // A key separated from another is told as such, and is UTF-8 from then on.
        separateRepairedKeys(value, "key", pointer, sink);
        for (JsonMember& m : value.members) {
            const bool changed = makeValidUtf8(m.key);
            const std::string inner = childPointer(pointer, m.key);
            if (changed) addWarning(sink, "not-utf8", inner, kMessage);
            fitStrings(m.value, inner, sink);
        }
        break;
    }
    default:
        break;
    }
}

// Gives each key of the section that its record would cut, and an empty one, a fresh id, and tells it.
Renames renameSection(JsonValue& section, std::string_view fallback, const std::string& pointer, Diagnostics* sink) {
    Renames renames;
    std::set<std::string> taken;
    for (const JsonMember& m : section.members)
        if (fitsField(m.key)) taken.insert(m.key);
    for (const JsonMember& m : section.members) {
        if (fitsField(m.key)) continue;
        const std::string fresh = freshId(m.key, fallback, taken);
        taken.insert(fresh);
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

// What of a subtree names an id: member keys (and keys of the form id:param), string values.
// An empty text names nothing but where a place says it does: an empty id is followed there and
// in keys.
enum Names : unsigned { kKeys = 1, kValues = 2, kEmptyValues = 4 };

// The key with the id it names renamed: the whole key when it is an id, else the longest id it
// starts with followed by ':' (ids may hold ':' themselves). Nothing when it names none.
std::optional<std::string> renamedKey(std::string_view key, const Renames& renames) {
    if (const auto found = renames.find(key); found != renames.end()) return found->second;
    for (std::size_t colon = key.rfind(':'); colon != std::string_view::npos && colon > 0;
         colon = key.rfind(':', colon - 1)) {
        if (const auto found = renames.find(key.substr(0, colon)); found != renames.end())
            return found->second + std::string(key.substr(colon));
    }
    return std::nullopt;
}

void renameIn(JsonValue& value, const Renames& renames, unsigned names) {
    if ((names & kValues) != 0 && value.kind == JsonKind::String &&
        (!value.text.empty() || (names & kEmptyValues) != 0)) {
        if (const auto found = renames.find(value.text); found != renames.end()) value.text = found->second;
    }
    for (JsonValue& item : value.items) renameIn(item, renames, names);
    for (JsonMember& m : value.members) {
        if ((names & kKeys) != 0) {
            if (std::optional<std::string> renamed = renamedKey(m.key, renames)) m.key = std::move(*renamed);
        }
        renameIn(m.value, renames, names);
    }
}

// One place an id is named: a member of the document root, or of its "state".
struct IdPlace {
    bool inState;
    std::string_view key;
    unsigned names;
};

struct IdSection {
    std::string_view key;       // of "state"
    std::string_view fallback;  // the id of one whose id is nothing but a NUL and after
    IdPlace places[4];
};

// Samples are named by pool keys, "assets" keys, sound parameters, zones and step locks; sounds
// by their voices; voices by the macros' destinations, the audition's notes, lanes and grid.
constexpr IdSection kIdSections[] = {
    {"samples", "sample", {{true, "samples", kKeys}, {false, "assets", kKeys}, {true, "sounds", kValues}, {false, "audition", kValues}}},
    {"sounds", "sound", {{true, "sounds", kKeys}, {true, "voices", kValues | kEmptyValues}, {}, {}}},
    {"voices", "voice", {{true, "voices", kKeys}, {true, "macros", kKeys | kValues}, {false, "audition", kKeys | kValues}, {}}},
};

// Renames ids of one section (and tells why), given the section, the id of one left with
// nothing, the section's pointer and the sink; returns each id as it was and as it now is.
using RenameSection = Renames (*)(JsonValue&, std::string_view, const std::string&, Diagnostics*);

// Gives ids of each section fresh ones by `rename`, and every place that names them follows.
void renameIds(JsonValue& document, RenameSection rename, Diagnostics* sink) {
    JsonValue* state = findJsonMember(document, "state");
    if (state == nullptr || state->kind != JsonKind::Object) return;
    for (const IdSection& section : kIdSections) {
        JsonValue* members = findJsonMember(*state, section.key);
        if (members == nullptr || members->kind != JsonKind::Object) continue;
        const Renames renames = rename(*members, section.fallback, childPointer("/state", section.key), sink);
        if (renames.empty()) continue;
        for (const IdPlace& place : section.places) {
            if (place.key.empty()) continue;
            JsonValue* subtree = findJsonMember(place.inState ? *state : document, place.key);
            if (subtree != nullptr) renameIn(*subtree, renames, place.names);
        }
    }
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

void fitOpenedStrings(JsonValue& document, Diagnostics* sink) { fitStrings(document, "", sink); }

void fitOpenedText(JsonValue& document, Diagnostics* sink) {
    // Renamed voices and mended strings change the notes' text, not what they say: a grid that
    // stood for its notes keeps doing so.
    JsonValue* recorded = matchingStepsFingerprint(document);
    // Ids that read the same once repaired are told apart first, while every reference still
    // says which of them it names.
    renameIds(document, separateRepairedKeys, sink);
    fitOpenedStrings(document, sink);
    renameIds(document, renameSection, sink);
    if (recorded != nullptr) {
        const JsonValue* notes = findJsonMember(*findJsonMember(document, "audition"), "notes");
        recorded->text = notesFingerprint(notes != nullptr ? *notes : makeJsonArray());
    }
}

}  // namespace tavi::tm
