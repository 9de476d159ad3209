// Every member of a rich project and of a rich kit file, given in turn each kind of value a
// hand edit or another program might leave there. Each copy is opened and saved twice: the open
// is refused with a reason, or every member it held is saved as it was read, or a warning at
// its pointer says what was read and what the save writes instead, and the save says so too.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "clip/notes_fingerprint.h"
#include "storage/json/json_parser.h"
#include "tests/documents/every_member_fixtures.h"
#include "tests/documents/opened_records.h"
#include "tests/documents/project/every_member_references.h"
#include "tests/storage/strict_json.h"

namespace tavi::tm::every_member {
namespace {

using testing::parseText;

using testing::Bytes;
using testing::bytesOf;
using testing::textOf;

const std::string kDataFolder = std::string(TAVI_TEST_DATA_DIR) + "/documents/";
constexpr const char* kProjectFixture = "every_member.project.tavi";
constexpr const char* kKitFixture = "every_member.kit.tavi";
constexpr const char* kDocumentEntry = "instance.json";
// What stands in the text where a case puts its raw bytes.
constexpr const char* kHole = "\"@@hole@@\"";
constexpr std::size_t kShownFailures = 60;
// Under the sanitizers every case costs some fifteen times what it does without them, and the
// whole walk would take minutes: there each member takes every tenth kind (one, where it has
// fewer), the kinds turning from one member to the next, so that every kind still reaches every
// record.
// TAVI_EVERY_MEMBER_FULL=1 walks them all there too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kStride = 10;
#else
constexpr std::size_t kStride = 1;
#endif
constexpr std::string_view kStepsExtension = "/audition/ext/com.tavimorra.steps~11";

// ---------------------------------------------------------------------------------------------
// The values each member is given, as raw JSON text spliced into the document's text: the value
// model cannot hold broken bytes, nor the spelling of "-0", "1e0" or "01".

struct Mutation {
    const char* name;
    std::string raw;
    bool forFields = true;  // keys: given to a field's key too, not only to an id's
};

const std::vector<Mutation>& valueMutations() {
    static const std::vector<Mutation> all = {
        {"string", "\"x\""},
        {"empty text", "\"\""},
        {"array", "[1, \"a\"]"},
        {"object", "{\"a\": 1}"},
        {"null", "null"},
        {"true", "true"},
        {"0", "0"},
        {"-1", "-1"},
        {"1e6", "1e6"},
        {"1e308", "1e308"},
        {"5e-324", "5e-324"},
        {"-0", "-0"},
        {"fraction", "2.5"},
        {"-inf", "-inf"},
        {"-nan", "-nan"},
        {"Infinity", "Infinity"},
        {"NaN", "NaN"},
        {"NUL text", "\"Kick\\u0000 F\""},
        {"broken bytes", "\"s-\xFFk\""},
        {"over-long text", "\"" + std::string(300, 'w') + "\""},
        {"1e0", "1e0"},
        {"01", "01"},
    };
    return all;
}

const std::vector<Mutation>& containerMutations() {
    static const std::vector<Mutation> all = {
        {"string", "\"x\""}, {"array", "[1, \"a\"]"}, {"object", "{\"a\": 1}"}, {"null", "null"}, {"0", "0"},
    };
    return all;
}

// Keys are texts: the kinds of text, a key this build does not know, and the key of the member
// beside it ("%"), so that one object holds a key twice.
const std::vector<Mutation>& keyMutations() {
    static const std::vector<Mutation> all = {
        {"key with NUL", "\"$\\u0000x\""},
        {"key with broken bytes", "\"$\xFE\""},
        {"over-long key", "\"$" + std::string(40, 'k') + "\"", false},
        {"unknown key", "\"zz-unknown\"", false},
        {"empty key", "\"\"", false},
        {"repeated key", "\"%\"", false},
    };
    return all;
}

// The objects whose keys are ids that other members name.
bool isIdContainer(std::string_view key) {
    static const char* const kIds[] = {"sounds", "voices", "samples", "assets", "macros", "dests"};
    return std::find(std::begin(kIds), std::end(kIds), key) != std::end(kIds);
}

// ---------------------------------------------------------------------------------------------
// JSON helpers of the walk.

bool sameValue(const JsonValue& a, const JsonValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case JsonKind::Null:
            return true;
        case JsonKind::Bool:
            return a.boolean == b.boolean;
        case JsonKind::Number:
            return a.number == b.number || ((std::isnan(a.number) && std::isnan(b.number)));
        case JsonKind::String:
            return a.text == b.text;
        case JsonKind::Array:
            if (a.items.size() != b.items.size()) return false;
            for (std::size_t i = 0; i < a.items.size(); ++i)
                if (!sameValue(a.items[i], b.items[i])) return false;
            return true;
        case JsonKind::Object:
            if (a.members.size() != b.members.size()) return false;
            for (const JsonMember& m : a.members) {
                const JsonValue* other = findJsonMember(b, m.key);
                if (other == nullptr || !sameValue(m.value, *other)) return false;
            }
            return true;
    }
    return false;
}

std::string shown(const JsonValue* value) {
    if (value == nullptr) return "(absent)";
    std::string text = value->kind == JsonKind::Number && !value->numberText.empty() ? value->numberText
                                                                                      : writeJson(*value);
    if (text.size() > 48) text = text.substr(0, 45) + "...";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte >= 0x80 ? "\\x" + std::string(1, "0123456789ABCDEF"[byte >> 4]) +
                                                 std::string(1, "0123456789ABCDEF"[byte & 15])
                                           : std::string(1, c);
    }
    return out;
}

std::vector<std::string> pointerKeys(const std::string& pointer) {
    std::vector<std::string> keys;
    std::size_t from = 1;
    while (from <= pointer.size() && !pointer.empty()) {
        std::size_t to = pointer.find('/', from);
        if (to == std::string::npos) to = pointer.size();
        std::string key = pointer.substr(from, to - from);
        for (std::size_t i = key.find('~'); i != std::string::npos && i + 1 < key.size(); i = key.find('~', i + 1))
            key.replace(i, 2, key[i + 1] == '1' ? "/" : "~");
        keys.push_back(std::move(key));
        from = to + 1;
    }
    return keys;
}

// The value at a pointer and the container holding it; null where there is none.
struct Place {
    JsonValue* parent = nullptr;
    JsonValue* value = nullptr;
    std::string key;
};

Place placeAt(JsonValue& root, const std::string& pointer) {
    Place place;
    JsonValue* value = &root;
    for (const std::string& key : pointerKeys(pointer)) {
        if (value == nullptr) return {};
        place.parent = value;
        place.key = key;
        if (value->kind == JsonKind::Array) {
            char* end = nullptr;
            const unsigned long index = std::strtoul(key.c_str(), &end, 10);
            value = *end == '\0' && index < value->items.size() ? &value->items[index] : nullptr;
        } else {
            value = findJsonMember(*value, key);
        }
    }
    place.value = value;
    return place;
}

const JsonValue* valueAt(const JsonValue& root, const std::string& pointer) {
    return placeAt(const_cast<JsonValue&>(root), pointer).value;
}

bool isSkipped(const JsonValue& value) { return value.kind == JsonKind::String && value.text == "@@skipped@@"; }

// A value a warning told the save writes otherwise, checked there: whatever the save holds.
bool isTold(const JsonValue& value) { return value.kind == JsonKind::String && value.text == "@@told@@"; }

void markTold(JsonValue& root, const std::string& pointer) {
    if (JsonValue* value = placeAt(root, pointer).value) *value = makeJsonStringCopy("@@told@@");
}

void removeAt(JsonValue& root, const std::string& pointer) {
    Place place = placeAt(root, pointer);
    if (place.value == nullptr || place.parent == nullptr) return;
    if (place.parent->kind == JsonKind::Object) {
        std::erase_if(place.parent->members, [&](const JsonMember& m) { return &m.value == place.value; });
    } else {
        // An item leaves a hole the walk skips, so the items after it keep their pointers.
        *place.value = makeJsonStringCopy("@@skipped@@");
    }
}

// ---------------------------------------------------------------------------------------------
// One document and where the walk may touch it.

enum class Form { Project, Kit };

// The members a save works out again rather than takes from what was read: the fingerprint of
// the notes, and the extensions the notes use (written from the groove and the kit), the
// audition's and the document's own header (this build's, in every file it writes), and the
// order of the voices and samples (their place, which the save numbers again) but for the order
// the case changed. A case that edits the groove (the audition, or a voice's rate, length or
// swing, which place its notes) has its notes, swing, meter, length and voices' names worked out
// again from the grid; every other case is saved with the groove as read.
bool changesGroove(const std::string& changed) {
    if (changed.starts_with("/audition")) return true;
    const std::vector<std::string> keys = pointerKeys(changed);
    return keys.size() >= 3 && keys[0] == "state" && keys[1] == "voices";
}

bool workedOutAgain(const std::string& pointer, const std::string& changed) {
    static const char* const kWorkedOut[] = {
        "/audition/ext/com.tavimorra.steps~11/notes",
        "/audition/extensions", "/audition/kind",
        "/audition/spec",       "/audition/plugin",
        "/audition/formatVersion", "/spec",
        "/formatVersion",       "/pluginVersion",
        "/scope"};
    static const char* const kGroove[] = {"/audition/notes", "/audition/length", "/audition/swing", "/audition/meter",
                                          "/audition/voices"};
    const auto within = [&](std::string_view prefix) {
        return pointer.starts_with(prefix) && (pointer.size() == prefix.size() || pointer[prefix.size()] == '/');
    };
    if (std::any_of(std::begin(kWorkedOut), std::end(kWorkedOut), within)) return true;
    if (changesGroove(changed) && std::any_of(std::begin(kGroove), std::end(kGroove), within)) return true;
    if (pointer.starts_with("/audition/tempo/") && pointer.ends_with("/at")) return true;
    if (!pointer.ends_with("/order") || pointer == changed) return false;
    const std::vector<std::string> keys = pointerKeys(pointer);
    return keys.size() == 4 && keys[0] == "state" && (keys[1] == "voices" || keys[1] == "samples");
}

// Members that one reader takes alike: a sound's parameters, a step's locks, the steps of a
// voice, the items of a list. The walk gives each kind of value to one of them of each kind
// (a number, a choice, a sample reference), which keeps it to seconds.
bool alikeMembers(std::string_view key) {
    static const char* const kAlike[] = {"params", "velocity", "breathe", "locks",  "rands", "set",   "steps",
                                         "dests",  "tags",     "slices",  "zones",  "notes", "lfos",  "modEnvs"};
    return std::find(std::begin(kAlike), std::end(kAlike), key) != std::end(kAlike);
}

std::string shapeOf(const std::string& pointer, const JsonValue& value) {
    std::string shape;
    std::string previous;
    for (const std::string& key : pointerKeys(pointer)) {
        const bool index = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
        // The groove's voices are alike too; the state's are not (a voice kept for a later build).
        const bool alike = alikeMembers(previous) || (previous == "voices" && pointer.starts_with("/audition"));
        shape += "/" + (index || alike ? std::string("*") : key);
        previous = key;
    }
    shape += " " + std::to_string(static_cast<int>(value.kind));
    if (value.kind == JsonKind::String && value.text.starts_with("smp-")) shape += " ref";
    return shape;
}

// Every pointer of the document whose value can be replaced, and every member whose key can:
// the first of each shape.
struct Targets {
    std::vector<std::string> values;
    std::vector<std::string> keys;
    std::set<std::string> shapes;
};

void collectTargets(const JsonValue& value, const std::string& pointer, bool member, Targets& out) {
    if (!pointer.empty() && out.shapes.insert(shapeOf(pointer, value)).second) {
        out.values.push_back(pointer);
        if (member) out.keys.push_back(pointer);
    }
    if (value.kind == JsonKind::Object) {
        for (const JsonMember& m : value.members) collectTargets(m.value, childPointer(pointer, m.key), true, out);
    } else if (value.kind == JsonKind::Array) {
        for (std::size_t i = 0; i < value.items.size(); ++i)
            collectTargets(value.items[i], pointer + "/" + std::to_string(i), false, out);
    }
}

// The document's text with a hole where the value, or the key, at `pointer` is; the key's own
// text beside it, for the key cases that keep it.
struct Holed {
    std::string text;
    std::string key;      // escaped, without its quotes
    std::string sibling;  // the key of the member before it (after it, for the first), so
};

std::string escapedKey(const std::string& key) {
    const std::string escaped = writeJsonString(key);
    return escaped.substr(1, escaped.size() - 2);
}

std::optional<Holed> holed(const JsonValue& document, const std::string& pointer, bool key) {
    JsonValue copy = document;
    Place place = placeAt(copy, pointer);
    if (place.value == nullptr || (key && place.parent->kind != JsonKind::Object)) return std::nullopt;
    Holed out;
    if (key) {
        std::vector<JsonMember>& members = place.parent->members;
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (&members[i].value != place.value) continue;
            members[i].key = "@@hole@@";
            if (members.size() > 1) out.sibling = escapedKey(members[i > 0 ? i - 1 : 1].key);
        }
        out.key = escapedKey(place.key);
    } else {
        *place.value = makeJsonStringCopy("@@hole@@");
    }
    out.text = toPrettyJson(copy);
    return out;
}

// The case's raw bytes in the hole; in a key case "$" stands for the key it replaces and "%" for
// its sibling's.
std::optional<std::string> filled(const Holed& holed, const std::string& raw) {
    std::string replacement = raw;
    if (const std::size_t dollar = replacement.find('$'); dollar != std::string::npos)
        replacement.replace(dollar, 1, holed.key);
    if (const std::size_t percent = replacement.find('%'); percent != std::string::npos) {
        if (holed.sibling.empty()) return std::nullopt;
        replacement.replace(percent, 1, holed.sibling);
    }
    std::string text = holed.text;
    text.replace(text.find(kHole), std::string_view(kHole).size(), replacement);
    return text;
}

// ---------------------------------------------------------------------------------------------
// What the open said, turned into what the save must then hold.

// The words after the last "saved as " of a message, up to a ";" or its end.
std::optional<std::string> savedAsWords(const std::string& message) {
    const std::size_t at = message.rfind("saved as ");
    if (at == std::string::npos) return std::nullopt;
    std::string words = message.substr(at + 9);
    if (words.starts_with("\"")) {
        // A quoted text may hold ";": up to its closing quote.
        const std::optional<JsonValue> text = parseText(words.substr(0, words.find('"', 1) + 1));
        if (text) return words.substr(0, words.find('"', 1) + 1);
    }
    return words.substr(0, words.find(';'));
}

bool meansNothing(const std::string& words) { return words == "none" || words.starts_with("no "); }

// An id that took a fresh one; a kit's save may then still not keep it.
bool isRename(const Diagnostic& d) {
    return d.code.starts_with("id-") && (d.message.find("read and saved as \"") != std::string::npos ||
                                         d.message.find("read as \"") != std::string::npos);
}

bool isRepair(const Diagnostic& d) { return d.message.find("U+FFFD") != std::string::npos; }

constexpr std::string_view kKitDrops = "a save of the kit will not keep it";

// Checks one opened copy against its first save and gathers what was lost or misnamed.
class Comparison {
public:
    Comparison(Form form, std::string changed, const Diagnostics& said, std::vector<std::string>& faults)
        : form_(form), changed_(std::move(changed)), told_(said), faults_(faults) {}

    void run(JsonValue expected, const JsonValue& saved) {
        // The open moves the notes of a grid that stood for them with the grid's voice.
        const JsonValue* recorded = valueAt(expected, std::string(kStepsExtension) + "/notes");
        const JsonValue* notes = valueAt(expected, "/audition/notes");
        const bool gridStandsForNotes = recorded != nullptr && recorded->kind == JsonKind::String &&
                                        notesFingerprint(notes != nullptr ? *notes : makeJsonArray()) == recorded->text;
        repairTexts(expected, "");
        followRenames(expected, saved, gridStandsForNotes);
        // From here on the walk reads the members as the save keys them.
        for (const Diagnostic& d : told_) {
            said_.push_back(d);
            said_.back().pointer = testing::renamedPointer(d.pointer, renamed_);
        }
        followKeyMoves(expected);
        applySavedAs(expected, saved);
        compare(&expected, &saved, "");
    }

private:
    Form form_;
    std::string changed_;  // the pointer the case gave another value or key
    const Diagnostics& told_;    // what the open said, at the members as the file keys them
    testing::RenamedIds renamed_;  // the ids the open renamed, as the file has them and as saved
    Diagnostics said_;           // the same words, at the members as the save keys them
    std::vector<std::string>& faults_;

    bool notesPlaced() const {
        return std::any_of(said_.begin(), said_.end(),
                           [](const Diagnostic& d) { return d.code == "audition-notes-edited"; });
    }

    bool toldAt(const std::string& pointer, const std::function<bool(const Diagnostic&)>& which) const {
        return std::any_of(told_.begin(), told_.end(),
                           [&](const Diagnostic& d) { return d.pointer == pointer && which(d); });
    }

    // The text as the open reads it; true when that is not the text as written.
    static bool repaired(std::string& text) {
        std::string valid = testing::repairedUtf8(text);
        if (valid == text) return false;
        text = std::move(valid);
        return true;
    }

    // Text that is not UTF-8 is saved with U+FFFD, where the open says so.
    void repairTexts(JsonValue& value, const std::string& pointer) {
        if (value.kind == JsonKind::String && repaired(value.text) && !toldAt(pointer, isRepair))
            faults_.push_back(pointer + ": text not UTF-8 repaired without a word");
        for (JsonMember& m : value.members) {
            std::string key = m.key;
            if (repaired(key)) {
                if (!toldAt(childPointer(pointer, key), isRepair))
                    faults_.push_back(childPointer(pointer, key) + ": key not UTF-8 repaired without a word");
                // Two keys that read the same once repaired are another warning's business.
                if (findJsonMember(value, key) == nullptr) m.key = key;
            }
            repairTexts(m.value, childPointer(pointer, m.key));
        }
        for (std::size_t i = 0; i < value.items.size(); ++i) repairTexts(value.items[i], pointer + "/" + std::to_string(i));
    }

    // An id that takes a fresh one: its member moves, and every place the reference table names
    // follows it. The word is at the member as the file keys it; a key told apart from another
    // that reads the same once repaired is told where it now is, under the fresh one.
    void followRenames(JsonValue& expected, const JsonValue& saved, bool gridStandsForNotes) {
        for (const Diagnostic& d : told_) {
            if (!isRename(d)) continue;
            const std::size_t slash = d.pointer.rfind('/');
            const std::string parentPointer = d.pointer.substr(0, slash);
            const std::string read = pointerKeys(d.pointer).empty() ? "" : pointerKeys(d.pointer).back();
            const std::optional<std::string> fresh = freshId(d);
            if (!fresh) {
                faults_.push_back(d.pointer + ": says \"" + d.message + "\", naming no fresh id");
                continue;
            }
            Place parent = placeAt(expected, parentPointer);
            const JsonValue* savedParent = valueAt(saved, parentPointer);
            if (parent.value == nullptr || parent.value->kind != JsonKind::Object || savedParent == nullptr) continue;
            const bool atFileKey = read != *fresh;
            std::set<std::string> seen;
            for (JsonMember& m : parent.value->members) {
                const bool repeated = !seen.insert(m.key).second;
                if (atFileKey) {
                    if (m.key != read) continue;
                } else if (m.key == *fresh || (!repeated && findJsonMember(*savedParent, m.key) != nullptr)) {
                    // A key the object already held, or one the save holds no more, took the fresh one.
                    continue;
                }
                const std::optional<testing::IdKind> section = idKindAt(parentPointer);
                // References name the first of two repeated keys.
                if (repeated || !section) {
                    m.key = *fresh;
                } else {
                    testing::renameReferences(expected, *section, std::string(m.key), *fresh, gridStandsForNotes);
                    if (atFileKey) renamed_[*section][read] = *fresh;
                }
                break;
            }
        }
    }

    // A macro destination keyed otherwise than its members say is saved under their key, as the
    // open tells ("a save writes the key "..."").
    void followKeyMoves(JsonValue& expected) {
        constexpr std::string_view kLead = "a save writes the key ";
        for (const Diagnostic& d : said_) {
            const std::size_t at = d.message.rfind(kLead);
            if (at == std::string::npos) continue;
            const std::optional<JsonValue> key = parseText(d.message.substr(at + kLead.size()));
            Place place = placeAt(expected, d.pointer);
            if (!key || key->kind != JsonKind::String || place.value == nullptr ||
                place.parent->kind != JsonKind::Object) {
                faults_.push_back(d.pointer + ": says \"" + d.message + "\", no member the walk can move");
                continue;
            }
            for (JsonMember& m : place.parent->members)
                if (&m.value == place.value) m.key = key->text;
        }
    }

    // A note the groove does not write again may be saved at another place in the list: the word
    // at its member holds when some saved note is that note with the member as the word says.
    static bool savedAsAMovedNote(const std::string& pointer, const JsonValue& expected, const JsonValue& saved,
                                  const JsonValue& value) {
        const std::vector<std::string> keys = pointerKeys(pointer);
        if (keys.size() != 4 || keys[0] != "audition" || keys[1] != "notes") return false;
        const JsonValue* read = valueAt(expected, "/audition/notes/" + keys[2]);
        const JsonValue* notes = valueAt(saved, "/audition/notes");
        if (read == nullptr || notes == nullptr || read->kind != JsonKind::Object) return false;
        JsonValue wanted = *read;
        Place member = placeAt(wanted, "/" + keys[3]);
        if (member.value == nullptr) return false;
        *member.value = value;
        return std::any_of(notes->items.begin(), notes->items.end(),
                           [&](const JsonValue& note) { return sameValue(wanted, note); });
    }

    // The id a rename word says the member is read and saved as: the quoted text after "as ".
    static std::optional<std::string> freshId(const Diagnostic& d) {
        const std::size_t lead = d.message.rfind("as \"");
        if (lead == std::string::npos) return std::nullopt;
        std::size_t end = lead + 4;
        while (end < d.message.size() && d.message[end] != '"') end += d.message[end] == '\\' ? 2 : 1;
        const std::optional<JsonValue> id = parseText(d.message.substr(lead + 3, end - lead - 2));
        if (!id || id->kind != JsonKind::String) return std::nullopt;
        return id->text;
    }

    static std::optional<testing::IdKind> idKindAt(const std::string& pointer) {
        if (pointer == "/state/samples") return testing::IdKind::Sample;
        if (pointer == "/state/sounds") return testing::IdKind::Sound;
        if (pointer == "/state/voices") return testing::IdKind::Voice;
        return std::nullopt;
    }

    // "played and saved as X": the save holds X there (nothing, for "no group" or "none"). A
    // kit's "will not keep it": the save need not hold what was read.
    void applySavedAs(JsonValue& expected, const JsonValue& saved) {
        for (const Diagnostic& d : said_) {
            if (form_ == Form::Kit && d.message.find(kKitDrops) != std::string::npos) {
                markTold(expected, d.pointer);
                continue;
            }
            if (isRename(d) || isRepair(d)) continue;
            const std::optional<std::string> words = savedAsWords(d.message);
            if (!words) continue;
            Place place = placeAt(expected, d.pointer);
            if (place.value == nullptr) continue;
            const JsonValue* inSave = valueAt(saved, d.pointer);
            if (meansNothing(*words)) {
                if (inSave != nullptr && inSave->kind != JsonKind::Null)
                    faults_.push_back(d.pointer + ": says \"saved as " + *words + "\", the save holds " + shown(inSave));
                removeAt(expected, d.pointer);
                continue;
            }
            const std::optional<JsonValue> value = parseText(*words);
            if (!value) {
                faults_.push_back(d.pointer + ": says \"saved as " + *words + "\", words no save can hold");
                markTold(expected, d.pointer);
                continue;
            }
            // A member at 0 or false may be left out: that is what its absence reads as.
            const bool nothing = (value->kind == JsonKind::Number && value->number == 0.0) ||
                                 (value->kind == JsonKind::Bool && !value->boolean);
            bool same = inSave != nullptr ? sameValue(*value, *inSave) : nothing;
            // A float field's end is spelled shorter in words than in the save.
            if (!same && inSave != nullptr && value->kind == JsonKind::Number && inSave->kind == JsonKind::Number)
                same = static_cast<float>(value->number) == static_cast<float>(inSave->number);
            // A sample slot told by its number is saved as the id of the sample in it.
            if (!same && inSave != nullptr && value->kind == JsonKind::Number && inSave->kind == JsonKind::String) {
                const JsonValue* order = valueAt(saved, childPointer("/state/samples", inSave->text) + "/order");
                same = order != nullptr && order->kind == JsonKind::Number && order->number == value->number;
            }
            if (!same) same = savedAsAMovedNote(d.pointer, expected, saved, *value);
            if (!same)
                faults_.push_back(d.pointer + ": says \"saved as " + *words + "\", the save holds " + shown(inSave));
            // A record or a list told whole is still compared member by member: what the save
            // lost inside it needs a word of its own.
            if (!sameContainer(*place.value, inSave)) markTold(expected, d.pointer);
        }
    }

    static bool sameContainer(const JsonValue& read, const JsonValue* saved) {
        const bool container = read.kind == JsonKind::Object || read.kind == JsonKind::Array;
        return container && saved != nullptr && saved->kind == read.kind;
    }

    // What the audition says of the kit is written from the kit as loaded: a voice's name there is
    // its sound's name, and a swing entry for a voice comes with the voice (one kept but not
    // loaded keeps its own "swing" in the state, where the open reads it).
    bool grooveOfTheKit(const std::string& pointer, const JsonValue* read) const {
        if (pointer.starts_with("/audition/voices/")) return changed_.starts_with("/state/sounds/");
        if (!pointer.starts_with("/audition/swing/") || read == nullptr) return false;
        const std::string voice = jsonStringOr(*read, "voice", "");
        const std::string at = childPointer("/state/voices", voice);
        return !voice.empty() && std::any_of(said_.begin(), said_.end(), [&](const Diagnostic& d) {
            return (d.pointer == at || d.pointer.starts_with(at + "/")) && d.message.find("not loaded") != std::string::npos;
        });
    }

    // Notes are matched by voice and time, as the open pairs them with the groove's: each note
    // read is saved once, and no note is saved that was not read.
    void compareNotes(const JsonValue& read, const JsonValue& saved, const std::string& pointer) {
        const auto key = [](const JsonValue& note) {
            const JsonValue* at = findJsonMember(note, "at");
            return std::make_pair(jsonStringOr(note, "voice", ""),
                                  at != nullptr && at->kind == JsonKind::Number ? writeJson(*at) : shown(at));
        };
        std::vector<bool> taken(saved.items.size(), false);
        std::size_t count = 0;
        for (std::size_t i = 0; i < read.items.size(); ++i) {
            const JsonValue& note = read.items[i];
            if (isSkipped(note)) continue;
            ++count;
            const std::string p = pointer + "/" + std::to_string(i);
            std::size_t match = saved.items.size();
            for (std::size_t k = 0; k < saved.items.size() && match == saved.items.size(); ++k)
                if (!taken[k] && (sameValue(note, saved.items[k]) || key(note) == key(saved.items[k]))) match = k;
            if (match == saved.items.size()) {
                faults_.push_back(p + ": the note " + shown(&note) + " is not saved");
                continue;
            }
            taken[match] = true;
            compare(&note, &saved.items[match], p);
        }
        if (count != saved.items.size())
            faults_.push_back(pointer + ": " + std::to_string(count) + " notes read, " +
                              std::to_string(saved.items.size()) + " saved");
    }

    void compare(const JsonValue* read, const JsonValue* saved, const std::string& pointer) {
        if (saved != nullptr && sameValue(*read, *saved)) return;
        if (workedOutAgain(pointer, changed_) || grooveOfTheKit(pointer, read)) return;
        // Notes edited since their step grid was saved are placed on the grid: the grid is
        // written again from them, as the open says.
        if (pointer.starts_with(kStepsExtension) && notesPlaced()) return;
        if (isSkipped(*read) || isTold(*read)) return;
        if (saved != nullptr && read->kind == JsonKind::Object && saved->kind == JsonKind::Object) {
            for (const JsonMember& m : read->members)
                compare(&m.value, findJsonMember(*saved, m.key), childPointer(pointer, m.key));
            return;
        }
        if (saved != nullptr && read->kind == JsonKind::Array && saved->kind == JsonKind::Array &&
            pointer == "/audition/notes") {
            compareNotes(*read, *saved, pointer);
            return;
        }
        if (saved != nullptr && read->kind == JsonKind::Array && saved->kind == JsonKind::Array) {
            // Items a warning let go of leave the others in their order.
            std::vector<std::size_t> kept;
            for (std::size_t i = 0; i < read->items.size(); ++i)
                if (!isSkipped(read->items[i])) kept.push_back(i);
            // A told item the save holds no more leaves no place either.
            for (std::size_t k = kept.size(); k-- > 0 && kept.size() > saved->items.size();)
                if (isTold(read->items[kept[k]])) kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(k));
            for (std::size_t k = 0; k < kept.size(); ++k)
                compare(&read->items[kept[k]], k < saved->items.size() ? &saved->items[k] : nullptr,
                        pointer + "/" + std::to_string(kept[k]));
            return;
        }
        if (saved != nullptr && sameValue(*read, *saved)) return;
        std::string said;
        for (const Diagnostic& d : said_)
            if (d.pointer == pointer) said = " (said: " + d.message + ")";
        faults_.push_back(pointer + ": read " + shown(read) + ", saved " + shown(saved) + said);
    }
};

// ---------------------------------------------------------------------------------------------
// The two roads: a project package, and a kit file.

struct Fixture {
    Form form;
    Bytes file;
    JsonValue document;
    std::vector<ZipEntry> entries;  // a package's entries; its document among them
    std::set<std::string> assets;   // the names of its entries of audio
};

Bytes documentBytesOf(const Bytes& file) {
    if (!isZipMagic(file.data(), file.size())) return file;
    const ZipReadResult archive = readZip(file.data(), file.size(), nullptr, kProjectZipLimits);
    for (const ZipEntry& entry : archive.entries)
        if (entry.name == kDocumentEntry) return entry.data;
    return {};
}

std::set<std::string> assetNames(const Bytes& file) {
    std::set<std::string> names;
    if (!isZipMagic(file.data(), file.size())) return names;
    for (const ZipEntry& entry : readZip(file.data(), file.size(), nullptr, kProjectZipLimits).entries)
        if (entry.name.starts_with("assets/")) names.insert(entry.name);
    return names;
}

Fixture loadFixture(Form form, const char* name) {
    Fixture fixture{form, testing::readFileBytes(kDataFolder + name), {}, {}, {}};
    EXPECT_FALSE(fixture.file.empty()) << "no fixture " << name;
    if (form == Form::Project)
        fixture.entries = readZip(fixture.file.data(), fixture.file.size(), nullptr, kProjectZipLimits).entries;
    fixture.assets = assetNames(fixture.file);
    if (std::optional<JsonValue> document = parseText(textOf(documentBytesOf(fixture.file))))
        fixture.document = std::move(*document);
    return fixture;
}

// The file of one case: the document's new text, in the package when the fixture is one.
Bytes fileWith(const Fixture& fixture, const std::string& text) {
    if (fixture.form == Form::Kit) return bytesOf(text);
    std::vector<ZipEntry> entries = fixture.entries;
    for (ZipEntry& entry : entries) {
        if (entry.name == kDocumentEntry) entry.data = bytesOf(text);
        entry.deflate = false;  // stored: the case is about the document, not the archive
    }
    return testing::zipOf(entries);
}

// An open and its save, on the project road or the kit road.
struct Round {
    bool ok = false;
    std::string error;
    Diagnostics said;
    Bytes saved;
};

Round projectRound(const Bytes& file) {
    Round round;
    testing::OpenedRecords opened;
    round.ok = loadProjectBytes(file, *opened.project, opened.pool, &round.error, &round.said);
    if (round.ok) round.saved = serialiseProjectPackage(*opened.project, opened.pool);
    return round;
}

// Where the kit road's files go: in memory where the system keeps a folder there, since on a
// busy disk creating, renaming and removing a file each case costs several times the walk.
class KitFolder {
public:
    KitFolder() {
        std::error_code error;
        if (std::filesystem::is_directory("/dev/shm", error)) {
            path_ = std::filesystem::path("/dev/shm") / ("tavi-every-member-" + std::to_string(::getpid()));
            if (std::filesystem::create_directories(path_, error) || std::filesystem::is_directory(path_, error))
                return;
        }
        fallback_.emplace();
        path_ = fallback_->path();
    }
    ~KitFolder() {
        std::error_code ignored;
        if (!fallback_) std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
    std::optional<testing::TempFolder> fallback_;
};

Round kitRound(const Bytes& file, const KitFolder& folder) {
    Round round;
    const std::string in = folder.file("in.kit.tavi"), out = folder.file("out.kit.tavi");
    testing::writeFileBytes(in, file);
    auto part = std::make_unique<Part>();
    round.ok = loadKitFile(in, part.get(), &round.error, &round.said);
    std::string error;
    if (round.ok && !saveKitFile(out, *part, &error)) round.error = "the save failed: " + error;
    if (round.ok) round.saved = testing::readFileBytes(out);
    return round;
}

// Opens the case, saves it, opens and saves the save; every fault on one line of `faults`.
void checkCase(const Fixture& fixture, const std::string& changed, const std::string& opened,
               const std::function<Round(const Bytes&)>& round, std::vector<std::string>& faults) {
    const Round first = round(fileWith(fixture, opened));
    if (!first.ok) {
        if (first.error.empty()) faults.push_back("refused without a reason");
        return;
    }
    const std::string text = textOf(documentBytesOf(first.saved));
    if (const std::string strict = testing::StrictJson::check(text); !strict.empty())
        faults.push_back("the save is not strict JSON and UTF-8: " + strict);
    const std::set<std::string> savedAssets = fixture.assets.empty() ? fixture.assets : assetNames(first.saved);
    for (const std::string& asset : fixture.assets)
        if (!savedAssets.contains(asset)) faults.push_back("the save lost " + asset);
    const Round second = round(first.saved);
    if (!second.ok) faults.push_back("the save does not open again: " + second.error);
    else if (second.saved != first.saved) faults.push_back("the second save differs from the first");

    std::optional<JsonValue> read = parseText(opened);
    const std::optional<JsonValue> saved = parseText(text);
    if (!read || !saved) {
        faults.push_back(!read ? "opened text no JSON reader takes" : "the save does not parse");
        return;
    }
    Comparison(fixture.form, changed, first.said, faults).run(std::move(*read), *saved);
}

// Every case of one fixture; the faults, one line a case, the first ones printed.
void walkEveryMember(const Fixture& fixture, const std::function<Round(const Bytes&)>& round) {
    Targets targets;
    collectTargets(fixture.document, "", false, targets);
    ASSERT_GT(targets.values.size(), 100u) << "the fixture is not rich";
    std::vector<std::string> failures;
    std::size_t cases = 0;
    // Set, every line of every failing case is printed: a summary to sort by cause.
    const bool everyFault = std::getenv("TAVI_EVERY_MEMBER_ALL") != nullptr;
    const std::size_t stride = std::getenv("TAVI_EVERY_MEMBER_FULL") != nullptr ? 1 : kStride;
    std::size_t turn = 0;
    const auto run = [&](const std::string& pointer, bool key, const std::vector<const Mutation*>& mutations) {
        const std::optional<Holed> hole = holed(fixture.document, pointer, key);
        if (!hole) return;
        const std::size_t step = std::min(stride, mutations.size());
        for (std::size_t m = turn++ % step; m < mutations.size(); m += step) {
            const Mutation& mutation = *mutations[m];
            const std::optional<std::string> text = filled(*hole, mutation.raw);
            if (!text) continue;
            ++cases;
            std::vector<std::string> faults;
            checkCase(fixture, pointer, *text, round, faults);
            if (faults.empty()) continue;
            std::string line = (key ? "key " : "") + pointer + " <- " + mutation.name + ": " + faults.front();
            if (faults.size() > 1 && everyFault) {
                for (std::size_t f = 1; f < faults.size(); ++f) line += "\n    and " + faults[f];
            } else if (faults.size() > 1) {
                line += " (and " + std::to_string(faults.size() - 1) + " more)";
            }
            failures.push_back(std::move(line));
        }
    };
    const auto pointersTo = [](const std::vector<Mutation>& all, bool fieldKey) {
        std::vector<const Mutation*> out;
        for (const Mutation& mutation : all)
            if (!fieldKey || mutation.forFields) out.push_back(&mutation);
        return out;
    };
    const std::vector<const Mutation*> values = pointersTo(valueMutations(), false);
    const std::vector<const Mutation*> containers = pointersTo(containerMutations(), false);
    const std::vector<const Mutation*> idKeys = pointersTo(keyMutations(), false);
    const std::vector<const Mutation*> fieldKeys = pointersTo(keyMutations(), true);
    for (const std::string& pointer : targets.values) {
        // A record or a list is given the other kinds; what is inside it has its own cases.
        const JsonValue* original = valueAt(fixture.document, pointer);
        const bool nested = (original->kind == JsonKind::Object && !original->members.empty()) ||
                            (original->kind == JsonKind::Array && !original->items.empty());
        run(pointer, false, nested ? containers : values);
    }
    for (const std::string& pointer : targets.keys) {
        // A field's key changed is an unknown member beside a missing one, whatever the text; an
        // id's key is also renamed, or fitted, and every reference to it follows.
        const std::vector<std::string> keys = pointerKeys(pointer);
        const bool id = keys.size() >= 2 && isIdContainer(keys[keys.size() - 2]);
        run(pointer, true, id ? idKeys : fieldKeys);
    }

    if (failures.empty()) return;
    const bool all = everyFault;
    std::string shownLines;
    for (std::size_t i = 0; i < failures.size() && (all || i < kShownFailures); ++i) shownLines += failures[i] + "\n";
    ADD_FAILURE() << failures.size() << " of " << cases << " cases lost or misnamed something"
                  << (all ? "" : " (the first " + std::to_string(kShownFailures) +
                                     "; TAVI_EVERY_MEMBER_ALL=1 prints all)")
                  << ":\n"
                  << shownLines;
}

class EveryMember : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        useEmbeddedFactorySamples();
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // Thousands of opens and saves allocate and free the same large buffers: kept by the
        // allocator instead of handed back to the system, they cost no fresh pages each time.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    }
};

TEST_F(EveryMember, OfAProjectIsSavedAsReadOrTold) {
    const Fixture fixture = loadFixture(Form::Project, kProjectFixture);
    ASSERT_FALSE(fixture.assets.empty()) << "the fixture holds none of the user's audio";
    walkEveryMember(fixture, projectRound);
}

TEST_F(EveryMember, OfAKitIsSavedAsReadOrTold) {
    const Fixture fixture = loadFixture(Form::Kit, kKitFixture);
    const KitFolder folder;
    walkEveryMember(fixture, [&](const Bytes& file) { return kitRound(file, folder); });
}

// The user's own sample named from every place a sample can be (a step lock, a macro target and
// the kick's second exciter beside the sounds' slots and a zone), and the bass played and moved
// by a macro, so that empty ids given to them are named from every section. The voice with a
// rate, length and swing of its own is the grains': a swing entry of the bass's, once its id is
// empty, would be the whole clip's.
void nameTheUsersSampleEverywhere(Project& project) {
    Part& part = project.part;
    const auto param = [](MachineKind kind, const char* id) {
        return static_cast<std::uint8_t>(testing::paramOf(kind, id));
    };
    Step& locked = part.tracks[0].steps[0];
    locked.locks[locked.lockCount++] = {param(MachineKind::Sample, "slot"), 1.0f};
    Sound& kick = part.sounds[3];
    testing::setParam(kick, "exc2_type", 4);  // a recorded hit: its first knob picks the slot
    testing::setParam(kick, "exc2_aux1", 1.0f / 63.0f);
    Macro& drive = part.macros[0];
    drive.dests[drive.destCount++] = {0, param(MachineKind::Sample, "slot"), 1.0f};
    Macro& space = part.macros[1];
    space.dests[space.destCount++] = {1, param(MachineKind::Va, "cutoff"), 1000.0f};
    part.muteMask = 0x8;
    Track& bass = part.tracks[1];
    Track& grains = part.tracks[2];
    grains.swing = bass.swing;
    grains.rate = bass.rate;
    grains.length = bass.length;
    bass.swing = Track{}.swing;
    bass.rate = Track{}.rate;
    bass.length = Track{}.length;
}

// Every text that names `from`, whole or before a ":" (a macro destination's key), and every key
// that does, made to name `to`. Only for a document whose texts name no other id the same way.
void renameEverywhere(JsonValue& value, const std::string& from, const std::string& to) {
    const auto renamed = [&](std::string& text) {
        if (text == from) text = to;
        else if (text.starts_with(from + ":")) text = to + text.substr(from.size());
    };
    if (value.kind == JsonKind::String) renamed(value.text);
    for (JsonMember& m : value.members) {
        renamed(m.key);
        renameEverywhere(m.value, from, to);
    }
    for (JsonValue& item : value.items) renameEverywhere(item, from, to);
}

// The bass's voice and sound and the user's own sample given the empty id, everywhere they are
// named, as a program that allowed such ids would write them; beside them, empty texts that name
// nothing (a member this build does not know, an LFO's destination), and a lane naming a voice.
// The kick's voice, named by that lane, its notes, its steps and a macro destination, is given an
// id no record holds, which reads as the layered voice's up to its NUL, and the kept voice the
// layered voice's next fresh id: the kick's voice takes the one after it, and what names it
// follows it.
const std::string kUnfitVoiceId = std::string("v-layered\0kick", 14);

void giveIdsNoRecordHolds(JsonValue& document) {
    for (const char* id : {"smp-my-hit", "s-bass", "v-bass"}) renameEverywhere(document, id, "");
    for (const char* record : {"/state/samples/", "/state/sounds/", "/state/voices/"})
        if (JsonValue* value = placeAt(document, record).value) setJsonMember(*value, "comment", makeJsonStringCopy(""));
    if (JsonValue* voice = placeAt(document, "/state/voices/").value) {
        JsonValue lfo = *parseText(R"({"dest": "", "rate": 1, "shape": "tri", "depth": 0.5, "trig": "free"})");
        JsonValue lfos = makeJsonObject();
        setJsonMember(lfos, "lfo1", std::move(lfo));
        setJsonMember(*voice, "lfos", std::move(lfos));
    }
    if (JsonValue* audition = placeAt(document, "/audition").value)
        setJsonMember(*audition, "lanes",
                      *parseText(R"([{"target": "flt_cutoff", "voice": "v-kick", "points": [{"at": 0, "v": 0.5}]}])"));
    renameEverywhere(document, "v-kick", kUnfitVoiceId);
    renameEverywhere(document, "v-later", "v-layered-2");
    // The grid still stands for its notes.
    if (JsonValue* recorded = placeAt(document, std::string(kStepsExtension) + "/notes").value)
        recorded->text = notesFingerprint(*valueAt(document, "/audition/notes"));
}

// Makes the fixtures again: run with --gtest_also_run_disabled_tests and commit the files. The
// project holds a voice kept for a later build (its sound's machine is one this build lacks), so
// it is written, edited by hand as such a file would be, opened and saved again.
TEST_F(EveryMember, DISABLED_WriteTheFixtures) {
    SamplePool pool;
    std::unique_ptr<Project> project = testing::richProject(pool);
    nameTheUsersSampleEverywhere(*project);
    const Bytes written = serialiseProjectPackage(*project, pool);

    std::vector<ZipEntry> entries = readZip(written.data(), written.size(), nullptr, kProjectZipLimits).entries;
    ASSERT_FALSE(entries.empty());
    for (ZipEntry& entry : entries) {
        if (entry.name != kDocumentEntry) continue;
        JsonValue document = *parseText(textOf(entry.data));
        JsonValue* sounds = placeAt(document, "/state/sounds").value;
        JsonValue* voices = placeAt(document, "/state/voices").value;
        ASSERT_TRUE(sounds && voices && !sounds->members.empty() && !voices->members.empty());
        // A sound of a machine this build lacks, with a few parameters of its own.
        JsonValue keptSound = makeJsonObject();
        setJsonMember(keptSound, "name", makeJsonStringCopy("Later machine"));
        setJsonMember(keptSound, "machine", makeJsonStringCopy("fm"));
        JsonValue params = makeJsonObject();
        setJsonMember(params, "ratio", makeJsonNumber(1.5));
        setJsonMember(params, "wave", makeJsonStringCopy("saw"));
        setJsonMember(keptSound, "params", std::move(params));
        setJsonMember(*sounds, "s-later", std::move(keptSound));
        JsonValue keptVoice = voices->members.back().value;
        setJsonMember(keptVoice, "sound", makeJsonStringCopy("s-later"));
        setJsonMember(keptVoice, "order", makeJsonNumber(4));
        setJsonMember(*voices, "v-later", std::move(keptVoice));
        entry.data = bytesOf(toPrettyJson(document));
    }
    testing::OpenedRecords opened;
    ASSERT_TRUE(loadProjectBytes(testing::zipOf(entries), *opened.project, opened.pool, &opened.error,
                                 &opened.diagnostics))
        << opened.error;
    const Bytes saved = serialiseProjectPackage(*opened.project, opened.pool);
    entries = readZip(saved.data(), saved.size(), nullptr, kProjectZipLimits).entries;
    for (ZipEntry& entry : entries) {
        if (entry.name != kDocumentEntry) continue;
        JsonValue document = *parseText(textOf(entry.data));
        ASSERT_NE(valueAt(document, "/state/voices/v-later"), nullptr);
        giveIdsNoRecordHolds(document);
        entry.data = bytesOf(toPrettyJson(document));
    }
    std::filesystem::create_directories(kDataFolder);
    testing::writeFileBytes(kDataFolder + kProjectFixture, testing::zipOf(entries));
    std::string error;
    ASSERT_TRUE(saveKitFile(kDataFolder + kKitFixture, project->part, &error)) << error;
    JsonValue kit = *parseText(textOf(testing::readFileBytes(kDataFolder + kKitFixture)));
    giveIdsNoRecordHolds(kit);
    testing::writeFileBytes(kDataFolder + kKitFixture, bytesOf(toPrettyJson(kit)));
}

}  // namespace
}  // namespace tavi::tm::every_member
