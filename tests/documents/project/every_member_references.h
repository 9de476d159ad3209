#pragma once

// What an open must make of a document's texts, written out here apart from the code that does
// it, so that the member walk's expectations cannot share a fault with it: the U+FFFD repair of
// text that is not UTF-8, and every kind of place that names a sample, sound or voice id.

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "storage/json/json_value.h"

namespace tavi::tm::testing {

// ---------------------------------------------------------------------------------------------
// UTF-8 repair

// The well-formed UTF-8 characters, by the bytes each may hold in turn (RFC 3629).
struct ByteRange {
    unsigned char low, high;
    bool holds(char c) const { return static_cast<unsigned char>(c) >= low && static_cast<unsigned char>(c) <= high; }
};
struct CharacterForm {
    std::size_t length;
    ByteRange bytes[4];
};
constexpr ByteRange kTail{0x80, 0xBF};
constexpr CharacterForm kWellFormed[] = {
    {1, {{0x00, 0x7F}}},
    {2, {{0xC2, 0xDF}, kTail}},
    {3, {{0xE0, 0xE0}, {0xA0, 0xBF}, kTail}},
    {3, {{0xE1, 0xEC}, kTail, kTail}},
    {3, {{0xED, 0xED}, {0x80, 0x9F}, kTail}},
    {3, {{0xEE, 0xEF}, kTail, kTail}},
    {4, {{0xF0, 0xF0}, {0x90, 0xBF}, kTail, kTail}},
    {4, {{0xF1, 0xF3}, kTail, kTail, kTail}},
    {4, {{0xF4, 0xF4}, {0x80, 0x8F}, kTail, kTail}},
};

// The text as an open reads it: each well-formed character kept, and one U+FFFD for each of
// these: a byte no character starts with; the bytes of a character cut short or broken, up to
// the first byte that does not fit it; and a whole encoded surrogate (ED A0..BF 80..BF, which is
// what a lone "\ud83d" escape reads as).
inline std::string repairedUtf8(std::string_view text) {
    static const std::string kReplacement = "\xEF\xBF\xBD";
    constexpr CharacterForm kSurrogate = {3, {{0xED, 0xED}, {0xA0, 0xBF}, kTail}};
    const auto fitting = [&](std::size_t at, const CharacterForm& form) {
        std::size_t k = 0;
        while (k < form.length && at + k < text.size() && form.bytes[k].holds(text[at + k])) ++k;
        return k;
    };
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (fitting(at, kSurrogate) == kSurrogate.length) {
            out += kReplacement;
            at += kSurrogate.length;
            continue;
        }
        const auto form = std::find_if(std::begin(kWellFormed), std::end(kWellFormed),
                                       [&](const CharacterForm& f) { return f.bytes[0].holds(text[at]); });
        const std::size_t fits = form != std::end(kWellFormed) ? fitting(at, *form) : 0;
        if (form != std::end(kWellFormed) && fits == form->length) out.append(text, at, fits);
        else out += kReplacement;
        at += std::max<std::size_t>(fits, 1);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// References to ids

enum class IdKind { Sample, Sound, Voice };

// How a place names an id.
enum class Naming {
    Key,             // the keys of the object there
    KeyBeforeParam,  // the keys of the object there, whole or before a ":" (voice:param)
    Text,            // the text there, an empty one naming the empty id
    NamedVoice,      // the text there when it is not empty: an empty one names no voice (the whole clip)
    SampleTarget,    // the destination there: its "target", when its "param" picks a sample
};

// Where each kind of reference lives: a pointer whose "*" is any member or item and whose
// "a|b" is any of those keys.
struct ReferenceKind {
    IdKind id;
    const char* where;
    Naming naming;
};

#define TAVI_SAMPLE_PARAMS "slot|exc1_aux1|exc2_aux1|res_aux1"
inline constexpr ReferenceKind kReferenceKinds[] = {
    {IdKind::Sample, "/state/samples", Naming::Key},
    {IdKind::Sample, "/assets", Naming::Key},
    {IdKind::Sample, "/state/sounds/*/params/" TAVI_SAMPLE_PARAMS, Naming::Text},
    {IdKind::Sample, "/state/sounds/*/layers/zones/*/sample", Naming::Text},
    {IdKind::Sample, "/state/macros/*/dests/*", Naming::SampleTarget},
    {IdKind::Sample, "/audition/ext/com.tavimorra.steps~11/voices/*/steps/*/locks/" TAVI_SAMPLE_PARAMS, Naming::Text},
    {IdKind::Sample, "/audition/notes/*/set/" TAVI_SAMPLE_PARAMS, Naming::Text},
    {IdKind::Sound, "/state/sounds", Naming::Key},
    {IdKind::Sound, "/state/voices/*/sound", Naming::Text},
    {IdKind::Voice, "/state/voices", Naming::Key},
    {IdKind::Voice, "/state/macros/*/dests", Naming::KeyBeforeParam},
    {IdKind::Voice, "/state/macros/*/dests/*/voice", Naming::Text},
    {IdKind::Voice, "/audition/voices", Naming::Key},
    {IdKind::Voice, "/audition/ext/com.tavimorra.steps~11/voices", Naming::Key},
    {IdKind::Voice, "/audition/notes/*/voice", Naming::NamedVoice},
    {IdKind::Voice, "/audition/swing/*/voice", Naming::NamedVoice},
    {IdKind::Voice, "/audition/lanes/*/voice", Naming::NamedVoice},
};
inline constexpr const char* kSampleParams = TAVI_SAMPLE_PARAMS;
#undef TAVI_SAMPLE_PARAMS

namespace references {

// The pointer's tokens, "~1" and "~0" read as "/" and "~".
inline std::vector<std::string> tokensOf(std::string_view pointer) {
    std::vector<std::string> tokens;
    for (std::size_t at = 1; at <= pointer.size();) {
        const std::size_t end = std::min(pointer.find('/', at), pointer.size());
        std::string token;
        for (std::size_t i = at; i < end; ++i) {
            if (pointer[i] == '~' && i + 1 < end) token += pointer[++i] == '1' ? '/' : '~';
            else token += pointer[i];
        }
        tokens.push_back(std::move(token));
        at = end + 1;
    }
    return tokens;
}

inline bool matches(std::string_view token, std::string_view key) {
    if (token == "*") return true;
    for (std::size_t at = 0; at <= token.size();) {
        const std::size_t end = std::min(token.find('|', at), token.size());
        if (token.substr(at, end - at) == key) return true;
        at = end + 1;
    }
    return false;
}

// Calls `visit` with every value the tokens reach from `value`.
template <typename Visit>
void eachPlace(JsonValue& value, const std::vector<std::string>& tokens, std::size_t next, Visit& visit) {
    if (next == tokens.size()) return visit(value);
    if (value.kind == JsonKind::Object) {
        for (JsonMember& m : value.members)
            if (matches(tokens[next], m.key)) eachPlace(m.value, tokens, next + 1, visit);
    } else if (value.kind == JsonKind::Array && tokens[next] == "*") {
        for (JsonValue& item : value.items) eachPlace(item, tokens, next + 1, visit);
    }
}

inline void renameText(JsonValue* text, const std::string& from, const std::string& to) {
    if (text != nullptr && text->kind == JsonKind::String && text->text == from) text->text = to;
}

}  // namespace references

// Renames the id `from` of one kind to `to` in every place the table names, as an open does.
// `gridStandsForNotes`: the steps grid matched the notes when read. Then the grid of the empty
// voice id is the grid of the notes that name no voice and carry no pitch (the grid writes none),
// and they take its new id with it.
inline void renameReferences(JsonValue& document, IdKind id, const std::string& from, const std::string& to,
                             bool gridStandsForNotes) {
    using namespace references;
    const JsonValue* state = document.kind == JsonKind::Object ? findJsonMember(document, "state") : nullptr;
    if (state == nullptr || state->kind != JsonKind::Object) return;
    if (id == IdKind::Voice && from.empty() && gridStandsForNotes) {
        std::vector<JsonValue*> grids;
        auto grid = [&](JsonValue& voices) { grids.push_back(&voices); };
        eachPlace(document, tokensOf("/audition/ext/com.tavimorra.steps~11/voices"), 0, grid);
        if (!grids.empty() && grids.front()->kind == JsonKind::Object && findJsonMember(*grids.front(), "") != nullptr) {
            auto ofTheGrid = [&](JsonValue& note) {
                if (note.kind != JsonKind::Object || findJsonMember(note, "pitch") != nullptr ||
                    findJsonMember(note, "at") == nullptr)
                    return;
                JsonValue* voice = findJsonMember(note, "voice");
                if (voice == nullptr) setJsonMember(note, "voice", makeJsonStringCopy(to));
                else renameText(voice, from, to);
            };
            eachPlace(document, tokensOf("/audition/notes/*"), 0, ofTheGrid);
        }
    }
    for (const ReferenceKind& kind : kReferenceKinds) {
        if (kind.id != id) continue;
        auto rename = [&](JsonValue& place) {
            switch (kind.naming) {
            case Naming::Key:
            case Naming::KeyBeforeParam:
                for (JsonMember& m : place.members) {
                    if (m.key == from) m.key = to;
                    else if (kind.naming == Naming::KeyBeforeParam && m.key.starts_with(from + ":"))
                        m.key = to + m.key.substr(from.size());
                }
                break;
            case Naming::Text:
                renameText(&place, from, to);
                break;
            case Naming::NamedVoice:
                if (!from.empty()) renameText(&place, from, to);
                break;
            case Naming::SampleTarget: {
                const JsonValue* param = place.kind == JsonKind::Object ? findJsonMember(place, "param") : nullptr;
                if (param != nullptr && param->kind == JsonKind::String && matches(kSampleParams, param->text))
                    renameText(findJsonMember(place, "target"), from, to);
                break;
            }
            }
        };
        eachPlace(document, tokensOf(kind.where), 0, rename);
    }
}

// The ids of each kind the open renamed: each as the file has it, and as it is now.
using RenamedIds = std::map<IdKind, std::map<std::string, std::string>>;

// The pointer with each key that names a renamed id, at the places whose keys are ids, given the
// id's new text: a member as the file keys it, as the save keys it.
inline std::string renamedPointer(const std::string& pointer, const RenamedIds& renamed) {
    using namespace references;
    std::vector<std::string> keys = tokensOf(pointer);
    bool changed = false;
    for (const ReferenceKind& kind : kReferenceKinds) {
        if (kind.naming != Naming::Key && kind.naming != Naming::KeyBeforeParam) continue;
        const auto ids = renamed.find(kind.id);
        const std::vector<std::string> where = tokensOf(kind.where);
        if (ids == renamed.end() || keys.size() <= where.size() ||
            !std::equal(where.begin(), where.end(), keys.begin(),
                        [](const std::string& token, const std::string& key) { return matches(token, key); }))
            continue;
        // The id whole, or before a param: the longest one before a ":".
        std::string& key = keys[where.size()];
        for (std::size_t end = key.size(); end != std::string::npos;) {
            if (const auto found = ids->second.find(key.substr(0, end)); found != ids->second.end()) {
                key = found->second + key.substr(end);
                changed = true;
                break;
            }
            end = kind.naming == Naming::KeyBeforeParam && end > 0 ? key.rfind(':', end - 1) : std::string::npos;
        }
    }
    if (!changed) return pointer;
    std::string out;
    for (const std::string& key : keys) {
        out += '/';
        for (const char c : key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    }
    return out;
}

}  // namespace tavi::tm::testing
