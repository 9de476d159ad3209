// Every member of a rich older-format project, given in turn each kind of value a hand edit or
// another program might leave there. An older file changes format at its first save, so a value
// is kept only if it reaches that save: each copy is opened and saved, and the open is refused
// with a reason, or every member is read as written, or a warning at it (or beside it, for a
// member whose neighbours it changes) says what plays instead; whatever of the file that save
// leaves out is told at it; and the save opens again to the project the open took.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "documents/legacy/legacy_writer.h"
#include "documents/project/kept_document.h"
#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "documents/state/json_pointer.h"
#include "documents/state/project_state.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_writer.h"
#include "tests/documents/project_file_support.h"

namespace tavi::tm {
namespace {

using testing::parseText;

using testing::Bytes;
using testing::bytesOf;

// Every member the format has, none at a value its writer leaves out, so that the writer's text
// (which the walk goes over) holds each of them.
const char* const kRichProject = R"({
  "name": "Old song", "version": 3, "author": "Someone",
  "patterns": [{
    "name": "Verse",
    "kit": {
      "name": "Old kit", "version": 2, "author": "Kit maker", "tags": ["dark", "808"],
      "sounds": [
        {"machine": "drum", "id": "kick", "name": "Kick", "params": {"res_tune": 48, "bleed": 0.5},
         "velDests": [{"param": "res_decay", "depth": 0.3}]},
        {"machine": "sample", "id": "snare", "name": "Snare", "params": {"tune": -3},
         "layers": {"mode": "velrr", "zones": [{"slot": 1, "velMax": 90}]}}
      ],
      "macros": [{"name": "Thump", "value": 0.4, "dests": [{"track": 0, "param": "res_decay", "target": 0.75}]}]
    },
    "bpm": 98.5, "swing": 57, "length": 12, "numTracks": 2,
    "accentAmount": 0.25, "accentEvery": 3, "accentCurve": 0.75, "grooveEdited": 1, "muteMask": 2,
    "tracks": [
      {"id": "kick-track", "soundIndex": 0, "length": 12, "rate": 2, "chromatic": true, "swing": 60,
       "gain": 0.875, "pan": -0.25, "chokeGroup": 1,
       "lfos": [{"dest": "res_tune", "rate": 2, "shape": "square", "depth": 0.5, "trig": "hold",
                 "sync": true, "rateDiv": 7}],
       "modEnvs": [{"dest": "res_decay", "attack": 0.25, "hold": 0.5, "decay": 0.75, "depth": -0.5,
                    "sync": true, "atkDiv": 1, "decDiv": 6}],
       "trackRands": [{"param": "res_tune", "depth": 0.125}],
       "steps": [
         {"i": 0, "muted": true, "slide": true, "note": 62, "velocity": 110, "micro": -5, "lengthTicks": 12,
          "locks": [{"param": "res_tune", "value": 60}], "rands": [{"param": "bleed", "depth": 0.25}],
          "randVel": 0.125, "randTime": 0.25, "randPan": 0.375, "panLocked": true, "panValue": 0.5,
          "retrig": {"count": 3, "rateTicks": 8, "velCurve": -20}},
         {"i": 8, "velocity": 90}
       ]},
      {"id": "snare-track", "soundIndex": 1, "steps": [{"i": 4}]}
    ]
  }],
  "samples": [{"name": "snare.wav", "tags": ["snare"], "slices": [0, 0.5], "src": 2}]
})";

// Under the sanitizers each case costs many times what it does without them: there each member
// takes every third kind, the kinds turning from one member to the next.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kStride = 3;
#else
constexpr std::size_t kStride = 1;
#endif
constexpr const char* kHole = "\"@@hole@@\"";
constexpr std::size_t kShownFaults = 100;

struct Kind {
    const char* name;
    const char* raw;  // spliced into the text; null: the member is left out
    bool textsOnly = false;  // given only where the member is a text
};

// Longer than any text field, in two-byte characters: every field's cut (an odd number of bytes)
// falls inside one.
const std::string kLongText = "\"" + [] {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "\\u00e9";
    return text;
}() + "\"";

const Kind kKinds[] = {
    {"string", "\"x\""}, {"array", "[1, \"a\"]"}, {"object", "{\"a\": 1}"}, {"null", "null"},
    {"true", "true"},    {"0", "0"},              {"-1", "-1"},             {"1e6", "1e6"},
    {"1e308", "1e308"},  {"-0", "-0"},            {"fraction", "2.5"},      {"-inf", "-inf"},
    {"-nan", "-nan"},    {"-Infinity", "-Infinity"}, {"missing", nullptr},
    {"long text", kLongText.c_str(), true}, {"text with a NUL", "\"a\\u0000b\"", true},
};

// What a member reads as when the writer leaves it out: the writer writes these only otherwise.
struct LeftOut {
    const char* key;
    double value;  // for a number; a bool reads as false, a text as ""
};

const LeftOut kLeftOut[] = {{"rate", 1},     {"chokeGroup", 255}, {"version", 1},  {"muteMask", 0},
                            {"src", 0},      {"randVel", 0},      {"randTime", 0}, {"randPan", 0},
                            {"panValue", 0}, {"accentAmount", 0}, {"count", 0}};

std::string lastKey(const std::string& pointer) { return pointer.substr(pointer.rfind('/') + 1); }

std::string parentOf(const std::string& pointer) { return pointer.substr(0, pointer.rfind('/')); }

// One pointer of each shape: list items and a sound's parameters are alike.
void collectTargets(const JsonValue& value, const std::string& pointer, const std::string& shape,
                    std::set<std::string>& shapes, std::vector<std::string>& out) {
    if (!pointer.empty() && shapes.insert(shape + " " + std::to_string(static_cast<int>(value.kind))).second)
        out.push_back(pointer);
    for (const JsonMember& m : value.members) {
        const bool alike = lastKey(pointer) == "params";
        collectTargets(m.value, childPointer(pointer, m.key), shape + "/" + (alike ? "*" : m.key), shapes, out);
    }
    for (std::size_t i = 0; i < value.items.size(); ++i)
        collectTargets(value.items[i], pointer + "/" + std::to_string(i), shape + "/*", shapes, out);
}

// The document's text with `raw` at `pointer`, or without that member.
std::optional<std::string> withValue(const JsonValue& document, const std::string& pointer, const char* raw) {
    JsonValue copy = document;
    JsonValue* parent = valueAtPointer(copy, parentOf(pointer));
    JsonValue* value = valueAtPointer(copy, pointer);
    if (parent == nullptr || value == nullptr) return std::nullopt;
    if (raw == nullptr) {
        // An item left out of a list moves the ones after it: that is a list of another length.
        if (parent->kind != JsonKind::Object) return std::nullopt;
        std::erase_if(parent->members, [&](const JsonMember& m) { return &m.value == value; });
        return toPrettyJson(copy);
    }
    *value = makeJsonStringCopy("@@hole@@");
    std::string text = toPrettyJson(copy);
    text.replace(text.find(kHole), std::string_view(kHole).size(), raw);
    return text;
}

// Whether the record holds `given` where the writer writes `written` (nothing where it leaves
// the member out).
bool readAsGiven(const JsonValue& given, const JsonValue* written, const std::string& key) {
    // A block given in place of another is read member by member, its absent ones at their
    // defaults; a list item by item.
    if (given.kind == JsonKind::Object || given.kind == JsonKind::Array) return true;
    if (written == nullptr) {
        if (given.kind == JsonKind::Bool) return !given.boolean;
        if (given.kind == JsonKind::String) return given.text.empty();
        if (given.kind != JsonKind::Number) return false;
        // Any negative swing of a track follows the part's, and is written as none.
        if (key == "swing") return given.number < 0;
        for (const LeftOut& left : kLeftOut)
            if (key == left.key) return given.number == left.value;
        return false;
    }
    // A sample may be given by its name alone.
    if (given.kind == JsonKind::String && written->kind == JsonKind::Object) {
        const JsonValue* name = findJsonMember(*written, "name");
        return name != nullptr && name->kind == JsonKind::String && name->text == given.text;
    }
    if (given.kind != written->kind) return false;
    switch (given.kind) {
        case JsonKind::Number:
            return static_cast<float>(given.number) == static_cast<float>(written->number);
        case JsonKind::String:
            return given.text == written->text;
        case JsonKind::Bool:
            return given.boolean == written->boolean;
        default:
            return true;
    }
}

// The words of an open: at the member, below it, or beside it in its object.
bool toldNear(const Diagnostics& said, const std::string& pointer) {
    const std::string parent = parentOf(pointer) + "/";
    for (const Diagnostic& d : said) {
        if (d.severity == Severity::Info) continue;
        if (d.pointer == pointer || d.pointer.starts_with(pointer + "/") || d.pointer.starts_with(parent)) return true;
    }
    return false;
}

// What a save of the project holds, in the older format's words, and where the older file held
// what that save leaves out. A project saves its tracks in use, the sounds they play (in the order
// they first play them), the macro destinations on those tracks that play a sound, and its
// samples: a track past the count, a kit sound no such track plays and any other destination are
// none of it, in either format, and the open must say so at each.
struct Saved {
    std::string text;
    std::vector<std::string> leftOut;  // pointers into the older file
};

Saved savedPart(const Project& project) {
    constexpr std::string_view kPattern = "/patterns/0";
    Saved saved;
    auto kept = std::make_unique<Project>(project);
    Part& part = kept->part;
    const std::size_t inUse = std::min<std::size_t>(part.numTracks, kTracksPerPart);
    for (std::size_t t = inUse; t < kTracksPerPart; ++t)
        saved.leftOut.push_back(std::string(kPattern) + "/tracks/" + std::to_string(t));
    std::array<Sound, kSoundsPerPart> sounds{};
    std::array<int, kSoundsPerPart> placed;
    placed.fill(-1);
    int next = 0;
    for (std::size_t t = 0; t < inUse; ++t) {
        Track& track = part.tracks[t];
        if (track.soundIndex < 0) continue;
        int& place = placed[static_cast<std::size_t>(track.soundIndex)];
        if (place < 0) {
            place = next++;
            sounds[static_cast<std::size_t>(place)] = part.sounds[static_cast<std::size_t>(track.soundIndex)];
        }
        track.soundIndex = static_cast<std::int8_t>(place);
    }
    for (std::size_t s = 0; s < kSoundsPerPart; ++s)
        if (placed[s] < 0) saved.leftOut.push_back(std::string(kPattern) + "/kit/sounds/" + std::to_string(s));
    part.sounds = sounds;
    for (std::size_t m = 0; m < kMacrosPerPart; ++m) {
        Macro& macro = part.macros[m];
        std::size_t count = 0;
        for (std::size_t d = 0; d < macro.destCount && d < kListCapacity; ++d) {
            const MacroDest& dest = macro.dests[d];
            if (dest.track < inUse && part.tracks[dest.track].soundIndex >= 0)
                macro.dests[count++] = dest;
            else  // the record's place among the destinations read, not the file's: the list is named
                saved.leftOut.push_back(std::string(kPattern) + "/kit/macros/" + std::to_string(m) + "/dests");
        }
        macro.destCount = static_cast<std::uint8_t>(count);
    }
    saved.text = writeLegacyProject(*kept);
    return saved;
}

// Whether the open said, at the member of the older file or (for a list) at one of its items, that
// the save leaves it out.
bool toldLeftOut(const Diagnostics& said, const std::string& pointer) {
    return std::any_of(said.begin(), said.end(), [&](const Diagnostic& d) {
        return d.severity == Severity::Warning && d.message.ends_with("a save will not keep it") &&
               (d.pointer == pointer || (pointer.ends_with("/dests") && d.pointer.starts_with(pointer + "/")));
    });
}

// The number or text the last warning at the member says it plays (or reads) and saves as; none
// where its words name no number and no text.
std::optional<JsonValue> toldValue(const Diagnostics& said, const std::string& pointer) {
    constexpr std::string_view kSavedAs = " and saved as ";
    std::optional<JsonValue> told;
    for (const Diagnostic& d : said) {
        if (d.pointer != pointer) continue;
        const std::size_t at = d.message.rfind(kSavedAs);
        told = at == std::string::npos ? std::nullopt : parseText(d.message.substr(at + kSavedAs.size()));
        if (told && told->kind != JsonKind::Number && told->kind != JsonKind::String) told.reset();
    }
    return told;
}

std::string opened(const Bytes& bytes, Project& project, SamplePool& pool, Diagnostics* said, bool& ok) {
    std::string error;
    ok = loadProjectBytes(bytes, project, pool, &error, said);
    return error;
}

TEST(EveryLegacyMember, IsReadToldOrRefusedAndItsSaveOpensAgain) {
    // The walk goes over the writer's text of the rich project, a fixed point of reader and writer.
    std::unique_ptr<Project> rich = makeProjectRecord();
    SamplePool richPool;
    bool ok = false;
    Diagnostics richSaid;
    const std::string richError = opened(bytesOf(kRichProject), *rich, richPool, &richSaid, ok);
    ASSERT_TRUE(ok) << richError;
    // A plain file holds no audio: its one sample plays silent, and is told so.
    ASSERT_EQ(joinDiagnosticMessages(richSaid), "No readable audio for snare.wav; the sample plays silent (/samples/0)");
    const std::string text = writeLegacyProject(*rich);
    const std::optional<JsonValue> document = parseText(text);
    ASSERT_TRUE(document);

    std::vector<std::string> targets;
    std::set<std::string> shapes;
    collectTargets(*document, "", "", shapes, targets);
    ASSERT_GT(targets.size(), 80u);

    std::vector<std::string> faults;
    std::size_t cases = 0;
    std::unique_ptr<Project> project = makeProjectRecord();
    std::unique_ptr<Project> reopened = makeProjectRecord();
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const std::string& pointer = targets[t];
        for (std::size_t k = t % kStride; k < std::size(kKinds); k += kStride) {
            const Kind& kind = kKinds[k];
            if (kind.textsOnly && valueAtPointer(*document, pointer)->kind != JsonKind::String) continue;
            const std::optional<std::string> mutated = withValue(*document, pointer, kind.raw);
            if (!mutated) continue;
            ++cases;
            const std::string where = pointer + " given " + kind.name + ": ";
            SamplePool pool;
            Diagnostics said;
            const std::string error = opened(bytesOf(*mutated), *project, pool, &said, ok);
            if (!ok) {
                if (error.empty()) faults.push_back(where + "refused without a reason");
                continue;
            }
            const std::optional<JsonValue> written = parseText(writeLegacyProject(*project));
            const JsonValue* at = written ? valueAtPointer(*written, pointer) : nullptr;
            if (kind.raw != nullptr && !toldNear(said, pointer)) {
                const std::optional<JsonValue> given = parseText(kind.raw);
                if (!given || !readAsGiven(*given, at, lastKey(pointer)))
                    faults.push_back(where + "replaced without a word");
            }
            // A number or text the words name is what the record holds (a choice is named by its
            // token, which this format writes as a number).
            if (const std::optional<JsonValue> told = toldValue(said, pointer);
                told && (told->kind == JsonKind::Number || (at != nullptr && at->kind == JsonKind::String)) &&
                !readAsGiven(*told, at, lastKey(pointer)))
                faults.push_back(where + "the record does not hold what the words say");
            // The save opens again, to the project the open took.
            const Bytes saved = serialiseProjectPackage(*project, pool);
            SamplePool reopenedPool;
            const std::string reopenError = opened(saved, *reopened, reopenedPool, nullptr, ok);
            if (!ok)
                faults.push_back(where + "its save does not open again: " + reopenError);
            const Saved took = savedPart(*project);
            if (ok && savedPart(*reopened).text != took.text)
                faults.push_back(where + "its save does not keep what the open took");
            // What the save leaves out, the open said it would, wherever the file held it.
            const std::optional<JsonValue> given = parseText(*mutated);
            for (const std::string& left : took.leftOut)
                if (given && valueAtPointer(*given, left) != nullptr && !toldLeftOut(said, left))
                    faults.push_back(where + "the save leaves out " + left + " without a word");
        }
    }
    EXPECT_GT(cases, 400u);
    std::string shown;
    for (std::size_t i = 0; i < faults.size() && i < kShownFaults; ++i) shown += faults[i] + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << cases << " cases:\n" << shown;
}

}  // namespace
}  // namespace tavi::tm
