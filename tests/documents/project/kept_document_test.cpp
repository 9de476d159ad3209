/*
 * Checks what becomes of file content the program cannot use when a project is opened, saved and
 * opened again. Tests on the demo share one path: savedDemo gives its save as a JSON tree, the
 * test edits that tree or its text, and Opened loads the bytes into fresh records, whose findings,
 * project and next save are then compared with the file as read. expectFixedPoint closes the loop
 * by reopening the save and demanding the same bytes and the same project. Two tables drive the
 * bulk of this, handEditedCases for what is held and kept and toldCases for the exact wording of a
 * warning. The fixture must install the bundled samples before the demo is built. The last test
 * stands apart and checks pointer look-ups alone.
 */
#include "documents/state/json_pointer.h"
#include "documents/project/kept_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <set>

#include "clip/notes_fingerprint.h"
#include "clip/told_values.h"
#include "documents/kits/kit_apply.h"
#include "documents/kits/kit_files.h"
#include "documents/legacy/legacy_writer.h"
#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "documents/project/unreadable_samples.h"
#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/edits/track_list_edits.h"
#include "engine/factory/demo_project.h"
#include "engine/factory/factory_sample_source.h"
#include "engine/factory/factory_slots.h"
#include "engine/param_catalogue.h"
#include "engine/samples/sample_loading.h"
#include "storage/json/json_writer.h"
#include "storage/zip/zip_reader.h"
#include "tests/documents/opened_records.h"
#include "tests/documents/project_compare.h"
#include "tests/documents/project_file_support.h"
#include "tests/documents/project_generator.h"
#include "tests/storage/json_test_support.h"
#include "tests/storage/strict_json.h"

namespace tavi::tm {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::textOf;

// A slash inside a key is written ~1 in a JSON pointer, so the end "~11" is an escaped slash
// followed by the digit 1. The member's key is com.tavimorra.steps/1, one key and not two levels.
constexpr const char* kSteps = "/audition/ext/com.tavimorra.steps~11";

// A project open into fresh records, as the editor does it.
struct Opened : testing::OpenedRecords {
    // Loads into the project, pool, error text and diagnostics of the base, and ok holds the
    // result. A test has to look at ok before it trusts the project. Later saves use the same
    // pool, so they see the audio this open loaded.
    explicit Opened(const Bytes& bytes) { ok = loadProjectBytes(bytes, *project, pool, &error, &diagnostics); }
    Bytes save() const { return serialiseProjectPackage(*project, pool); }
};

// The value at a JSON pointer, or null.
const JsonValue* at(const JsonValue& root, const std::string& pointer) {
    // Walks down one key at a time and stops at the first step that finds nothing. An empty
    // pointer gives the root. The first character is skipped without a look, so pointers are
    // expected to start with a slash.
    const JsonValue* value = &root;
    std::size_t from = 1;
    // The test is "<=" so that a pointer ending in a slash still takes one more step with an empty
    // key: "/small/" names the member "" of small.
    while (value != nullptr && from <= pointer.size() && !pointer.empty()) {
        std::size_t to = pointer.find('/', from);
        if (to == std::string::npos) to = pointer.size();
        std::string key = pointer.substr(from, to - from);
        // Decodes ~1 to a slash and ~0 to a tilde in place. The next search starts after the
        // decoded character, so "~01" becomes "~1" and is not decoded a second time into a slash.
        for (std::size_t i = key.find('~'); i != std::string::npos; i = key.find('~', i + 1))
            key.replace(i, 2, key[i + 1] == '1' ? "/" : "~");
        if (value->kind == JsonKind::Array) {
            // std::stoul throws when the key does not start with a number, so a pointer that puts
            // a name where the document has an array ends the test with an exception and not with
            // null.
            const std::size_t index = std::stoul(key);
            value = index < value->items.size() ? &value->items[index] : nullptr;
        } else {
            value = findJsonMember(*value, key);
        }
        from = to + 1;
    }
    return value;
}

// Gives a reference into the caller's own tree for writing, and throws with the pointer in the
// text when nothing is there, so a case whose target has gone fails by name. Casting the const
// away is sound because root itself came in as non-const. The reference holds until the list or
// object around it is resized, so finish with it before adding neighbours.
JsonValue& edit(JsonValue& root, const std::string& pointer) {
    const JsonValue* found = at(root, pointer);
    if (found == nullptr) throw std::runtime_error("no " + pointer);
    return const_cast<JsonValue&>(*found);
}

// Gives two values a common text to compare. It works on a copy whose number spellings are
// cleared, so 00.85 in a file and 0.85 in a save come out equal. A null pointer becomes
// "(absent)", which is not JSON and so cannot be mistaken for a value that was written.
std::string canonical(const JsonValue* value) {
    if (value == nullptr) return "(absent)";
    JsonValue copy = *value;
    clearNumberTexts(copy);
    return writeJson(copy);
}

// The text of the document of a plain save or of a package.
Bytes documentBytesOf(const Bytes& file) {
    // Tells a package from a plain save by the zip magic at its start; a plain save already is the
    // document.
    if (!isZipMagic(file.data(), file.size())) return file;
    const ZipReadResult archive = readZip(file.data(), file.size(), nullptr, kProjectZipLimits);
    for (const ZipEntry& entry : archive.entries)
        if (entry.name == "instance.json") return entry.data;
    // ADD_FAILURE marks the test as failed but lets it go on, and the JSON null returned after it
    // still parses, so the caller fails on its comparisons and does not crash.
    ADD_FAILURE() << "no instance.json";
    return bytesOf("null");
}

// Takes plain saves and packages alike, so a check need not know which of the two a case produced.
JsonValue documentOf(const Bytes& file) { return testing::parseBytes(documentBytesOf(file)); }

// Gives the notes of one voice in the order of the document's list, and an empty result when there
// is no list. The pointers lead into the document passed in, which has to outlive them and stay
// unchanged.
std::vector<const JsonValue*> notesOf(const JsonValue& document, const std::string& voice) {
    std::vector<const JsonValue*> notes;
    if (const JsonValue* all = at(document, "/audition/notes"))
        for (const JsonValue& note : all->items)
            if (jsonStringOr(note, "voice", "") == voice) notes.push_back(&note);
    return notes;
}

// One finding an open must give: its code and pointer, and its message when one is named.
struct Finding {
    // In the initialisers the parameter hides the member of the same name, so each move takes from
    // the parameter. This form leaves message empty, which said reads as "do not compare the
    // message".
    Finding(std::string code, std::string pointer) : code(std::move(code)), pointer(std::move(pointer)) {}
    Finding(std::string code, std::string pointer, std::string message)
        : code(std::move(code)), pointer(std::move(pointer)), message(std::move(message)) {}
    std::string code;
    std::string pointer;
    std::string message;  // empty: any message
};

// Looks for one finding among those an open gave. Code and pointer must match exactly, and so must
// the message when one is named. Further findings beside it do not matter, so a case lists just
// those it cares about.
bool said(const Diagnostics& diagnostics, const Finding& f) {
    return std::any_of(diagnostics.begin(), diagnostics.end(), [&](const Diagnostic& d) {
        return d.code == f.code && d.pointer == f.pointer && (f.message.empty() || d.message == f.message);
    });
}

// The program's own plain-JSON save of the demo, the file every case edits by hand.
JsonValue savedDemo() {
    auto project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    loadFactorySamples(*project, pool);
    // The save is parsed as it stands and not through documentOf, so this counts on the demo being
    // written as plain JSON, with its samples as references to bundled ones. Were the demo to save
    // as a zip, the parse here would fail first.
    return testing::parseBytes(serialiseProjectPackage(*project, pool));
}

Bytes plain(const JsonValue& document) { return bytesOf(toPrettyJson(document)); }

// Open, save, reopen, save: the two saves are the same bytes and the reopened project is the
// first one. Returns the first save. An older project's knob that names a sample slot is saved
// as the slot it plays, so there the project is steady from the first save on.
Bytes expectFixedPoint(const Opened& first, bool olderFormat = false) {
    const Bytes saved = first.save();
    Opened again(saved);
    EXPECT_TRUE(again.ok) << again.error;
    // A save that does not open again leaves no project to compare, so the check ends here with
    // the failure recorded and still hands the first save to the caller.
    if (!again.ok) return saved;
    const Bytes savedAgain = again.save();
    EXPECT_EQ(textOf(savedAgain), textOf(saved));
    if (!olderFormat) {
        testing::expectSameProject(*again.project, *first.project);
    } else {
        Opened third(savedAgain);
        testing::expectSameProject(*third.project, *again.project);
    }
    return saved;
}

class KeptOnSave : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. Building the demo loads bundled samples and
    // its save refers to them, so this has to be in place before savedDemo or any open of its
    // output.
    static void SetUpTestSuite() { useEmbeddedFactorySamples(); }
    static JsonValue demo() { return savedDemo(); }
};

// One hand edit of the saved demo: what the open says, what the project holds, and what every
// later save keeps as it was. Rows for more edits go at the end of the table.
struct Case {
    const char* what;
    std::function<Bytes(JsonValue&)> file;  // edits the demo and gives the file's bytes
    // These must be among the findings of the first open. An empty list makes no claim that the
    // open was silent.
    std::vector<Finding> said;
    // Runs on the project straight after the first open, before anything is saved.
    std::function<void(const Project&)> holds;
    std::vector<std::string> kept;            // pointers whose values saves write as read
    std::vector<std::string> keptNotesOf;     // voices whose notes saves write as read
    std::vector<std::string> keptEntries;     // archive entries written back as stored
};

Bytes plainOf(JsonValue& document) { return plain(document); }

// The plain file with each quoted marker string replaced by raw text: spellings and bytes that
// the program's own writer would never write.
Bytes withRawText(JsonValue& document, const std::vector<std::pair<std::string, std::string>>& markers) {
    // Works on the text of the finished document. The quotes around a marker go too, so raw text
    // such as 00.85 lands as a bare number, and a raw string has to bring its own quotes.
    std::string text = textOf(plain(document));
    for (const auto& [marker, raw] : markers) {
        const std::string quoted = "\"" + marker + "\"";
        std::size_t at = text.find(quoted);
        // EXPECT_NE does not stop the function, but a marker that is missing skips the loop below,
        // so the text stays as it was and the case fails with the marker's name.
        EXPECT_NE(at, std::string::npos) << marker;
        // Replaces each occurrence, since an id used as a marker stands in several places. The
        // search goes on behind the inserted text, so raw text that held the marker would not be
        // replaced again.
        for (; at != std::string::npos; at = text.find(quoted, at + raw.size())) text.replace(at, quoted.size(), raw);
    }
    return bytesOf(text);
}

// Renames an id the way an editor's find-and-replace would: keys, "id:param" keys and strings.
void renameEverywhere(JsonValue& value, const std::string& from, const std::string& to) {
    // Compares whole strings, so an id that is just part of a longer text, such as a factory
    // reference, is left alone.
    if (value.kind == JsonKind::String && value.text == from) value.text = to;
    for (JsonValue& item : value.items) renameEverywhere(item, from, to);
    for (JsonMember& m : value.members) {
        if (m.key == from) m.key = to;
        // With v-kick renamed to v-new, a key "v-kick:x" becomes "v-new:x". The colon is part of
        // the test so that another id that merely begins with the same letters, such as v-kick2,
        // is not caught.
        if (m.key.starts_with(from + ":")) m.key = to + m.key.substr(from.size());
        renameEverywhere(m.value, from, to);
    }
}

// Searches just the slots in use and gives -1 when none has the id. Since the id is compared as
// read from its fixed field, callers pass it as the record holds it, after any cut.
int slotOf(const Project& project, std::string_view id) {
    for (int s = 0; s < project.slotCount; ++s)
        if (fieldText(project.slots[static_cast<std::size_t>(s)].id) == id) return s;
    return -1;
}

// Gives -1 when no track has the id, which is itself the expected answer where a voice must not
// have loaded. Callers that index with the result need the voice to be there.
int trackOf(const Project& project, const char* id) {
    for (int t = 0; t < project.part.numTracks; ++t)
        if (std::string(project.part.tracks[static_cast<std::size_t>(t)].id) == id) return t;
    return -1;
}

// Finds the parameter's index through the sound's own machine, because the same index can stand
// for another parameter on another machine. A missing sound fails the test and gives 0, so the
// comparison that follows does no harm.
float paramOf(const Project& project, const char* sound, const char* param) {
    for (const Sound& s : project.part.sounds)
        if (std::string(s.id) == sound) return s.params[static_cast<std::size_t>(paramIndexById(s.machine, param))];
    ADD_FAILURE() << "no sound " << sound;
    return 0.0f;
}

// Opens the case's file and checks what it says, holds and keeps (see Case).
void expectKept(const Case& c) {
    JsonValue edited = savedDemo();
    const Bytes file = c.file(edited);
    // Parsed from the file's bytes and not taken from the edited tree, because withRawText and the
    // zip row change bytes after the tree has been turned into text. What counts as "read" is what
    // the open was given.
    const JsonValue read = documentOf(file);
    Opened first(file);
    // ASSERT returns from this function alone, so the remaining rows of the table still run.
    ASSERT_TRUE(first.ok) << first.error;
    for (const Finding& f : c.said)
        EXPECT_TRUE(said(first.diagnostics, f)) << f.code << " at " << f.pointer << " (" << f.message << ") in "
                                                << joinDiagnosticMessages(first.diagnostics);
    c.holds(*first.project);

    const Bytes saved = expectFixedPoint(first);
    // The strict parser answers with an empty text when it has no complaint. This is what makes a
    // save replace spellings the open tolerates, such as 00.85, since canonical would not see the
    // difference.
    EXPECT_EQ(testing::StrictJson::check(textOf(documentBytesOf(saved))), "");
    const JsonValue written = documentOf(saved);
    for (const std::string& pointer : c.kept)
        EXPECT_EQ(canonical(at(written, pointer)), canonical(at(read, pointer))) << pointer;
    // Every value the open says it saves as is what the save holds; words naming no value, no member.
    for (const Diagnostic& d : first.diagnostics) {
        const ToldSave told = toldSaveOf(d);
        if (!told.told) continue;
        // For example, a velocity of 500 told as "played and saved as 127" must be 127 in the
        // save, while a choke group told as saved as "no group" must have no member left there.
        EXPECT_EQ(canonical(at(written, d.pointer)), told.value ? canonical(&*told.value) : "(absent)")
            << d.pointer << ": " << d.message;
    }
    for (const std::string& voice : c.keptNotesOf) {
        const std::vector<const JsonValue*> before = notesOf(read, voice), after = notesOf(written, voice);
        // Without this a mistyped voice would compare two empty lists and pass.
        EXPECT_FALSE(before.empty()) << voice;
        // Stops before the loop when the counts differ, since the loop indexes both lists by the
        // count of the first.
        ASSERT_EQ(after.size(), before.size()) << voice;
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(canonical(after[i]), canonical(before[i])) << voice;
    }
    for (const std::string& name : c.keptEntries) {
        // Compares the bytes as they lie in the archive, with their checksum and method, and not
        // the unpacked content. A damaged entry must come back with the very checksum that does
        // not fit it.
        const ZipStoredEntry was = testing::storedEntryNamed(file, name), is = testing::storedEntryNamed(saved, name);
        EXPECT_EQ(is.stored, was.stored) << name;
        EXPECT_EQ(is.crc, was.crc) << name;
        EXPECT_EQ(is.method, was.method) << name;
    }
}

// The hand edits of the demo's save, one row each. Rows for more edits go at the end.
std::vector<Case> handEditedCases() {
    // The rows are returned and their functions run after this string is gone, so those that use
    // it capture it by value. A capture by reference would dangle.
    const std::string kick = "/state/sounds/s-kick";
    return {
        {"the member kind removed",
         [](JsonValue& d) {
             // The save writes kind as its first member, so erasing the first member removes it.
             // The finding still names the place where it would have stood.
             d.members.erase(d.members.begin());
             return plainOf(d);
         },
         {{"missing-kind", "/kind"}},
         [](const Project& p) { EXPECT_EQ(p.part.numTracks, 6); },
         {},
         {},
         {}},
        {"a sound's machine removed: the kept kick voice keeps its place first",
         [=](JsonValue& d) {
             // One missing member has a chain of effects: the sound cannot load, so voice v-kick
             // names an unknown sound, so its steps name an unknown voice. The six tracks become
             // five, while sound, voice, steps, audition voice and notes must all be written back.
             JsonValue& sound = edit(d, kick);
             // Machine is the second member the writer puts in a sound. A change to that order
             // would make this row remove something else.
             sound.members.erase(sound.members.begin() + 1);
             return plainOf(d);
         },
         {{"unknown-machine", kick + "/machine"},
          {"unknown-sound", "/state/voices/v-kick/sound"},
          {"unknown-voice", std::string(kSteps) + "/voices/v-kick"}},
         [](const Project& p) {
             EXPECT_EQ(p.part.numTracks, 5);
             EXPECT_EQ(trackOf(p, "v-kick"), -1);
         },
         {kick, "/state/voices/v-kick", std::string(kSteps) + "/voices/v-kick", "/audition/voices/v-kick"},
         {"v-kick"},
         {}},
        {"a sound's machine unknown",
         [=](JsonValue& d) {
             // Here the member is present but names no machine this build knows. The effects are
             // those of a missing machine, and the unknown name itself must survive the save as
             // part of the sound.
             edit(d, kick + "/machine") = makeJsonStringCopy("fm");
             return plainOf(d);
         },
         {{"unknown-machine", kick + "/machine"}, {"unknown-sound", "/state/voices/v-kick/sound"}},
         [](const Project& p) { EXPECT_EQ(p.part.numTracks, 5); },
         {kick, "/state/voices/v-kick/sound", std::string(kSteps) + "/voices/v-kick"},
         {"v-kick"},
         {}},
        {"a string for a number",
         [=](JsonValue& d) {
             edit(d, kick + "/params/res_tune") = makeJsonStringCopy("loud");
             return plainOf(d);
         },
         {{"unknown-value", kick + "/params/res_tune"}},
         [](const Project& p) {
             // With the text unusable, the parameter plays at its default from the catalogue,
             // while the save still holds "loud".
             EXPECT_EQ(paramOf(p, "s-kick", "res_tune"), paramInfoAt(MachineKind::Drum, paramIndexById(MachineKind::Drum, "res_tune")).defaultValue);
         },
         {kick + "/params/res_tune"},
         {},
         {}},
        {"a number for a choice",
         [](JsonValue& d) {
             // A choice may also be given as its index: 2 is taken as it stands, and
             // expectFixedPoint then checks that the project reads back the same from its save.
             edit(d, "/state/sounds/s-snare/params/exc1_type") = makeJsonNumber(2);
             return plainOf(d);
         },
         {},
         [](const Project& p) { EXPECT_EQ(paramOf(p, "s-snare", "exc1_type"), 2.0f); },
         {},
         {},
         {}},
        {"a tenth sound",
         [](JsonValue& d) {
             JsonValue& sounds = edit(d, "/state/sounds");
             // The demo has six sounds, so s-7 to s-10 bring them to ten. Eight load: s-7 and s-8
             // take indexes 6 and 7, and s-9 and s-10 are reported and kept.
             for (int i = 7; i <= 10; ++i) {
                 JsonValue sound = makeJsonObject();
                 setJsonMember(sound, "machine", makeJsonStringCopy("va"));
                 // No record has a field for this member, so it shows that unknown members survive
                 // both in a sound that loaded and in one that did not.
                 setJsonMember(sound, "extra", makeJsonNumber(i));
                 setJsonMember(sounds, "s-" + std::to_string(i), std::move(sound));
             }
             return plainOf(d);
         },
         {{"too-many-sounds", "/state/sounds/s-9"}, {"too-many-sounds", "/state/sounds/s-10"}},
         [](const Project& p) {
             EXPECT_STREQ(p.part.sounds[6].id, "s-7");
             EXPECT_STREQ(p.part.sounds[7].id, "s-8");
         },
         {"/state/sounds/s-7", "/state/sounds/s-8", "/state/sounds/s-9", "/state/sounds/s-10"},
         {},
         {}},
        {"a zone naming no sample",
         [=](JsonValue& d) {
             // Sample 70 is no slot of the demo and sample 2 is one. The first zone is left out,
             // so the file's zone 1 becomes zone 0 of the project, with slot 2.
             JsonValue layers = testing::parseBytes(bytesOf(R"({"mode": "velocity", "zones": [{"sample": 70}, {"sample": 2, "velMax": 90}]})"));
             setJsonMember(edit(d, kick), "layers", std::move(layers));
             return plainOf(d);
         },
         {{"unknown-sample", kick + "/layers/zones/0"}},
         [](const Project& p) {
             EXPECT_EQ(p.part.sounds[0].layers.zoneCount, 1);
             EXPECT_EQ(p.part.sounds[0].layers.slot[0], 2);
         },
         {kick + "/layers/zones"},
         {},
         {}},
        {"a velocity route the sound cannot take",
         [=](JsonValue& d) {
             // One of the two names is a parameter of the drum and becomes a route. The other is
             // reported and stays in the file, so the count in the project is 1 and not 2.
             setJsonMember(edit(d, kick), "velocity", testing::parseBytes(bytesOf(R"({"res_tune": 0.5, "wobble": 1})")));
             return plainOf(d);
         },
         {{"unknown-param", kick + "/velocity/wobble"}},
         [](const Project& p) { EXPECT_EQ(p.part.sounds[0].velDestCount, 1); },
         {kick + "/velocity/wobble"},
         {},
         {}},
        {"a damaged unknown entry in a package",
         [](JsonValue& d) {
             // The document beside the damaged entry is intact, so the project opens in full. The
             // entry is reported and carried over, which also means that the save has to be a
             // package again.
             Bytes file = testing::zipOf({{"instance.json", plainOf(d), true},
                                          {"notes/readme.txt", bytesOf(std::string(300, 'n')), true}});
             testing::flipChecksum(file, "notes/readme.txt");
             return file;
         },
         {{"zip-checksum", "/notes/readme.txt"}},
         [](const Project& p) { EXPECT_EQ(p.part.numTracks, 6); },
         {},
         {},
         {"notes/readme.txt"}},
        {"a step lock renamed by a newer version",
         [](JsonValue& d) {
             JsonValue& locks = edit(d, std::string(kSteps) + "/voices/v-closed-hat/steps/14/locks");
             // Renames the first lock of the step to a name the catalogue lacks.
             locks.members[0].key = "exc0_type";
             return plainOf(d);
         },
         {{"unknown-param", std::string(kSteps) + "/voices/v-closed-hat/steps/14/locks/exc0_type"}},
         [](const Project& p) {
             const Track& hat = p.part.tracks[static_cast<std::size_t>(trackOf(p, "v-closed-hat"))];
             // The lock with the unknown name is not counted, the other lock of the step still is,
             // and the next step reads as usual.
             EXPECT_EQ(hat.steps[14].lockCount, 1);
             EXPECT_EQ(hat.steps[15].velocity, 80);
         },
         {std::string(kSteps) + "/voices/v-closed-hat/steps/14/locks/exc0_type"},
         {},
         {}},
        {"a tempo entry kept as written",
         [](JsonValue& d) {
             // One bad field is enough to keep the whole tempo list as written, while the project
             // plays at 120.
             edit(d, "/audition/tempo/0/bpm") = makeJsonStringCopy("fast");
             return plainOf(d);
         },
         {{"bad-tempo", "/audition/tempo/0"}},
         [](const Project& p) { EXPECT_EQ(p.part.bpm, 120.0f); },
         {"/audition/tempo"},
         {},
         {}},
        {"a voice's gain that is no number",
         [](JsonValue& d) {
             // The messages draw a line the rows below depend on. A value of the wrong kind is
             // "kept" and a fallback is used, so its pointer is listed among those compared with
             // the file. A number out of range is "played and saved as" the nearest usable one, so
             // its pointer is not listed and the save is checked against the told value.
             edit(d, "/state/voices/v-kick/gain") = makeJsonStringCopy("x");
             return plainOf(d);
         },
         {{"wrong-type", "/state/voices/v-kick/gain", "Not a value this member takes (\"x\"); kept, 1 used"}},
         [](const Project& p) { EXPECT_EQ(p.part.tracks[static_cast<std::size_t>(trackOf(p, "v-kick"))].gain, 1.0f); },
         {"/state/voices/v-kick/gain"},
         {},
         {}},
        {"a voice's pan that is no number",
         [](JsonValue& d) {
             // The demo's snare may have no pan member, so it is set and not edited; edit would
             // throw on a missing one.
             setJsonMember(edit(d, "/state/voices/v-snare"), "pan", makeJsonStringCopy("left"));
             return plainOf(d);
         },
         {{"wrong-type", "/state/voices/v-snare/pan", "Not a value this member takes (\"left\"); kept, 0 used"}},
         [](const Project& p) { EXPECT_EQ(p.part.tracks[static_cast<std::size_t>(trackOf(p, "v-snare"))].pan, 0.0f); },
         {"/state/voices/v-snare/pan"},
         {},
         {}},
        {"the grid's swing that is no number",
         [](JsonValue& d) {
             edit(d, std::string(kSteps) + "/swing") = makeJsonStringCopy("lots");
             return plainOf(d);
         },
         {{"wrong-type", std::string(kSteps) + "/swing", "Not a value this member takes (\"lots\"); kept, 50 used"}},
         [](const Project& p) { EXPECT_EQ(p.part.swing, 50.0f); },
         {std::string(kSteps) + "/swing"},
         {},
         {}},
        {"the grid's length past the grid",
         [](JsonValue& d) {
             // The grid takes 16 steps, so 64 becomes 16 both in the project and in the save.
             edit(d, std::string(kSteps) + "/length") = makeJsonNumber(64);
             return plainOf(d);
         },
         {{"out-of-range", std::string(kSteps) + "/length", "Out of range (64); played and saved as 16"}},
         [](const Project& p) { EXPECT_EQ(p.part.length, 16); },
         {},
         {},
         {}},
        {"a step's velocity that is no number",
         [](JsonValue& d) {
             edit(d, std::string(kSteps) + "/voices/v-kick/steps/0/velocity") = makeJsonStringCopy("loud");
             return plainOf(d);
         },
         {{"wrong-type", std::string(kSteps) + "/voices/v-kick/steps/0/velocity",
           "Not a value this member takes (\"loud\"); kept, 100 used"}},
         [](const Project& p) {
             EXPECT_EQ(p.part.tracks[static_cast<std::size_t>(trackOf(p, "v-kick"))].steps[0].velocity, 100);
         },
         {std::string(kSteps) + "/voices/v-kick/steps/0/velocity"},
         {},
         {}},
        {"step velocities past either end, a note too high and a micro that is no number",
         [](JsonValue& d) {
             // Four edits on one voice show that each field is judged by itself: 500 goes down to
             // 127, -5 up to 0 and note 200 down to 127, while the text for micro is kept and 0 is
             // used.
             const std::string kickSteps = std::string(kSteps) + "/voices/v-kick/steps/";
             edit(d, kickSteps + "0/velocity") = makeJsonNumber(500);
             edit(d, kickSteps + "4/velocity") = makeJsonNumber(-5);
             setJsonMember(edit(d, kickSteps + "8"), "note", makeJsonNumber(200));
             setJsonMember(edit(d, kickSteps + "8"), "micro", makeJsonStringCopy("early"));
             return plainOf(d);
         },
         {{"out-of-range", std::string(kSteps) + "/voices/v-kick/steps/0/velocity",
           "Out of range (500); played and saved as 127"},
          {"out-of-range", std::string(kSteps) + "/voices/v-kick/steps/4/velocity",
           "Out of range (-5); played and saved as 0"},
          {"out-of-range", std::string(kSteps) + "/voices/v-kick/steps/8/note",
           "Out of range (200); played and saved as 127"},
          {"wrong-type", std::string(kSteps) + "/voices/v-kick/steps/8/micro",
           "Not a value this member takes (\"early\"); kept, 0 used"}},
         [](const Project& p) {
             const Track& kickTrack = p.part.tracks[static_cast<std::size_t>(trackOf(p, "v-kick"))];
             EXPECT_EQ(kickTrack.steps[0].velocity, 127);
             EXPECT_EQ(kickTrack.steps[4].velocity, 0);
             EXPECT_EQ(kickTrack.steps[8].note, 127);
             EXPECT_EQ(kickTrack.steps[8].micro, 0);
         },
         {std::string(kSteps) + "/voices/v-kick/steps/8/micro"},
         {},
         {}},
        {"a retrig of 500 repeats",
         [](JsonValue& d) {
             // The count is limited to 32 repeats, and rate and curve are usable, so the count is
             // the one finding this row names.
             setJsonMember(edit(d, std::string(kSteps) + "/voices/v-kick/steps/0"), "retrig",
                           testing::parseBytes(bytesOf(R"({"count": 500, "rate": 6, "curve": 0})")));
             return plainOf(d);
         },
         {{"out-of-range", std::string(kSteps) + "/voices/v-kick/steps/0/retrig/count",
           "Out of range (500); played and saved as 32"}},
         [](const Project& p) {
             EXPECT_EQ(p.part.tracks[static_cast<std::size_t>(trackOf(p, "v-kick"))].steps[0].retrigCount, 32);
         },
         {},
         {},
         {}},
        {"numbers spelled as JSON does not allow",
         [](JsonValue& d) {
             // Each marker becomes a number JSON forbids: leading zeros, or a point with no digit
             // behind it. They read as 0.85, 1 and 1, and the save must hold the same numbers in a
             // spelling the strict parser takes.
             edit(d, "/state/sounds/s-snare/params/level") = makeJsonStringCopy("@level@");
             edit(d, "/state/voices/v-snare/order") = makeJsonStringCopy("@order@");
             edit(d, "/state/voices/v-kick/gain") = makeJsonStringCopy("@gain@");
             return withRawText(d, {{"@level@", "00.85"}, {"@order@", "01"}, {"@gain@", "1."}});
         },
         {},
         [](const Project& p) {
             EXPECT_EQ(paramOf(p, "s-snare", "level"), 0.85f);
             EXPECT_EQ(trackOf(p, "v-snare"), 1);
             EXPECT_EQ(p.part.tracks[0].gain, 1.0f);
         },
         {"/state/sounds/s-snare/params/level", "/state/voices/v-snare/order", "/state/voices/v-kick/gain"},
         {},
         {}},
        {"text that is not UTF-8",
         [](JsonValue& d) {
             // Three ways for text to go wrong: a byte that occurs in no UTF-8, an escape that is
             // half of a surrogate pair, and a lead byte with its second byte missing. Each one
             // reads as U+FFFD.
             edit(d, "/meta/name") = makeJsonStringCopy("@name@");
             edit(d, "/state/sounds/s-snare/name") = makeJsonStringCopy("@snare@");
             // The id is renamed in keys and references alike. Each copy then carries the same bad
             // byte and reads as the same replaced id, which is why slot 0 still finds its bundled
             // audio.
             renameEverywhere(d, "smp-kick-p", "@kick-p@");
             return withRawText(d, {{"@name@", "\"Demo \xFF Kit\""},
                                    {"@snare@", "\"Snare \\ud83d\""},
                                    {"@kick-p@", "\"smp-kick-\xC3\""}});
         },
         {{"not-utf8", "/meta/name"},
          {"not-utf8", "/state/sounds/s-snare/name"},
          {"not-utf8", "/state/samples/smp-kick-\uFFFD"},
          {"not-utf8", "/assets/smp-kick-\uFFFD"}},
         [](const Project& p) {
             EXPECT_STREQ(p.part.kitName, "Demo \uFFFD Kit");
             EXPECT_STREQ(p.part.sounds[1].name, "Snare \uFFFD");
             EXPECT_EQ(slotOf(p, "smp-kick-\uFFFD"), 0);
             EXPECT_STREQ(p.slots[0].factoryKey, "ac_kick_p");  // its audio followed it
         },
         {},
         {},
         {}},
        {"ids too long for their records, or holding a NUL",
         [](JsonValue& d) {
             // The length is given because a constructor from a plain literal would stop at the
             // NUL: 12 bytes before it, the NUL itself and 2 after it make 15. The pointer
             // expected below has 30 for the same reason, 15 of them for "/state/samples/".
             const std::string withNul("smp-snareoff\0-p", 15);
             renameEverywhere(d, "v-kick", "v-kick-with-a-much-longer-name");
             renameEverywhere(d, "smp-snareoff-p", withNul);
             // As a program that writes such ids would have recorded its notes.
             edit(d, std::string(kSteps) + "/notes") = makeJsonString(notesFingerprint(*at(d, "/audition/notes")));
             JsonValue layers = testing::parseBytes(bytesOf(R"({"mode": "velocity", "zones": [{"velMax": 127}]})"));
             // The zone refers to the sample by the id that will be cut, so the row also shows
             // that references follow an id to its shortened form.
             setJsonMember(edit(layers, "/zones/0"), "sample", makeJsonStringCopy(withNul));
             setJsonMember(edit(d, "/state/sounds/s-snare"), "layers", std::move(layers));
             return plainOf(d);
         },
         {{"id-does-not-fit", "/state/voices/v-kick-with-a-much-longer-name"},
          {"id-does-not-fit", std::string("/state/samples/smp-snareoff\0-p", 30)}},
         [](const Project& p) {
             EXPECT_EQ(p.part.numTracks, 6);
             // The id is cut after 23 bytes, and the voice still comes first.
             EXPECT_EQ(trackOf(p, "v-kick-with-a-much-long"), 0);
             EXPECT_EQ(p.part.tracks[0].steps[12].lockCount, 1);  // the grid still stands for the notes
             EXPECT_EQ(p.slotCount, 33);
             // Here the text ends at the NUL, so "-p" is lost. The slot keeps its audio, and the
             // zone checked below points to it.
             const int snareOff = slotOf(p, "smp-snareoff");
             EXPECT_EQ(snareOff, 10);
             EXPECT_STREQ(p.slots[10].factoryKey, "ac_snoff_p");
             EXPECT_EQ(p.part.sounds[1].layers.zoneCount, 1);
             EXPECT_EQ(p.part.sounds[1].layers.slot[0], snareOff);
         },
         {},
         {},
         {}},
        {"one note's velocity edited by another program",
         [](JsonValue& d) {
             JsonValue& notes = edit(d, "/audition/notes");
             // The grid carries a fingerprint of the notes. One changed velocity makes the two
             // disagree, so the groove is taken from the notes and not from the grid: the accent
             // amount is 0 and the groove counts as edited.
             edit(notes.items[3], "/vel") = makeJsonNumber(0.5);
             return plainOf(d);
         },
         {{"audition-notes-edited", "/audition/notes"}},
         [](const Project& p) {
             EXPECT_EQ(p.part.accentAmount, 0.0f);
             EXPECT_EQ(p.part.grooveEdited, 1);
         },
         {},
         {},
         {}},
        {"a choice past its last",
         [=](JsonValue& d) {
             // The filter's last choice is index 2, so 3 is limited to 2 and the save names it as
             // "bp".
             setJsonMember(edit(d, kick + "/params"), "flt_type", makeJsonNumber(3));
             return plainOf(d);
         },
         {{"out-of-range", kick + "/params/flt_type", "Out of range (3); played and saved as \"bp\""}},
         [](const Project& p) { EXPECT_EQ(paramOf(p, "s-kick", "flt_type"), 2.0f); },
         {},
         {},
         {}},
        {"a sound's name and layer mode of another kind, zone tops past the end and of another kind",
         [=](JsonValue& d) {
             // The name falls back to empty and the mode to velocity, and both stay in the file as
             // written.
             edit(d, kick + "/name") = makeJsonNumber(5);
             setJsonMember(edit(d, kick), "layers", testing::parseBytes(bytesOf(
                 R"({"mode": "shuffle", "zones": [{"sample": 2, "velMax": 500}, {"sample": 3, "velMax": 64}]})")));
             // This list is kept whole, because its one fault is a value of the wrong kind. The
             // kick's list above is not among the kept ones, since its 500 has to be saved as 127.
             setJsonMember(edit(d, "/state/sounds/s-snare"), "layers",
                           testing::parseBytes(bytesOf(R"({"mode": "velocity", "zones": [{"sample": 2, "velMax": "loud"}]})")));
             return plainOf(d);
         },
         {{"wrong-type", kick + "/name", "Not a value this member takes (5); kept, \"\" used"},
          {"wrong-type", kick + "/layers/mode", "Not a value this member takes (\"shuffle\"); kept, \"velocity\" used"},
          {"out-of-range", kick + "/layers/zones/0/velMax", "Out of range (500); played and saved as 127"},
          {"wrong-type", "/state/sounds/s-snare/layers/zones/0/velMax",
           "Not a value this member takes (\"loud\"); kept, 127 used"}},
         [](const Project& p) {
             EXPECT_STREQ(p.part.sounds[0].name, "");
             EXPECT_EQ(p.part.sounds[0].layers.mode, 0);
             EXPECT_EQ(p.part.sounds[0].layers.velMax[0], 127);
             EXPECT_EQ(p.part.sounds[1].layers.velMax[0], 127);
         },
         {kick + "/name", kick + "/layers/mode", "/state/sounds/s-snare/layers/zones"},
         {},
         {}},
        {"a macro's value and name of another kind, and a value past its end told once",
         [](JsonValue& d) {
             edit(d, "/params/macro1") = makeJsonStringCopy("half");
             // The range ends at 1, so 1.5 is cut to 1.
             edit(d, "/params/macro2") = makeJsonNumber(1.5);
             edit(d, "/state/macros/macro1/name") = makeJsonNumber(7);
             return plainOf(d);
         },
         {{"wrong-type", "/params/macro1", "Not a value this member takes (\"half\"); kept, 0 used"},
          {"out-of-range", "/params/macro2", "Out of range (1.5); played and saved as 1"},
          {"wrong-type", "/state/macros/macro1/name", "Not a value this member takes (7); kept, \"\" used"}},
         [](const Project& p) {
             EXPECT_EQ(p.part.macros[0].value, 0.0f);
             EXPECT_EQ(p.part.macros[1].value, 1.0f);
             EXPECT_STREQ(p.part.macros[0].name, "");
             // The bad value and the bad name leave the macro's two destinations alone.
             EXPECT_EQ(p.part.macros[0].destCount, 2);
         },
         {"/params/macro1", "/state/macros/macro1/name"},
         {},
         {}},
        {"a sample's name, tags and source it cannot take, and a slice past the sample's end",
         [](JsonValue& d) {
             // Four members of one sample are judged apart. The name falls back to the sample's
             // id, the tag list gives its one usable tag and is kept whole, the slice at 1.5 moves
             // to the end at 1, and the unknown source counts as user, which is 0 in the record.
             JsonValue& sample = edit(d, "/state/samples/smp-kick-p");
             setJsonMember(sample, "name", makeJsonBool(true));
             setJsonMember(sample, "tags", testing::parseBytes(bytesOf(R"(["deep", 3])")));
             setJsonMember(sample, "slices", testing::parseBytes(bytesOf("[0.5, 1.5]")));
             setJsonMember(sample, "source", makeJsonStringCopy("nobody"));
             return plainOf(d);
         },
         {{"wrong-type", "/state/samples/smp-kick-p/name", "Not a value this member takes (true); kept, \"smp-kick-p\" used"},
          {"wrong-type", "/state/samples/smp-kick-p/tags/1", "Not a value this member takes (3); kept, no tag used"},
          {"out-of-range", "/state/samples/smp-kick-p/slices/1", "Out of range (1.5); played and saved as 1"},
          {"wrong-type", "/state/samples/smp-kick-p/source",
           "Not a value this member takes (\"nobody\"); kept, \"user\" used"}},
         [](const Project& p) {
             const SampleSlot& slot = p.slots[static_cast<std::size_t>(slotOf(p, "smp-kick-p"))];
             EXPECT_STREQ(slot.name, "smp-kick-p");
             EXPECT_EQ(slot.tagCount, 1);
             ASSERT_EQ(slot.sliceCount, 2);
             EXPECT_EQ(slot.slices[1], 1.0f);
             EXPECT_EQ(slot.src, 0);
         },
         {"/state/samples/smp-kick-p/name", "/state/samples/smp-kick-p/tags", "/state/samples/smp-kick-p/source"},
         {},
         {}},
        {"divisions past the table, and one of another kind where the entry is not synced",
         [](JsonValue& d) {
             JsonValue& hat = edit(d, "/state/voices/v-closed-hat/lfos/lfo1");
             // With sync on, the division counts. The last entry of its table is index 9, so 12
             // becomes 9 and is saved by its name, "1-1".
             setJsonMember(hat, "sync", makeJsonBool(true));
             setJsonMember(hat, "division", makeJsonNumber(12));
             // Sync is not touched here, and the unknown division is still reported and kept, with
             // "1-8", index 5, in its place.
             setJsonMember(edit(d, "/state/voices/v-tom/lfos/lfo1"), "division", makeJsonStringCopy("1-8D"));
             return plainOf(d);
         },
         {{"out-of-range", "/state/voices/v-closed-hat/lfos/lfo1/division",
           "Out of range (12); played and saved as \"1-1\""},
          {"wrong-type", "/state/voices/v-tom/lfos/lfo1/division",
           "Not a value this member takes (\"1-8D\"); kept, \"1-8\" used"}},
         [](const Project& p) {
             EXPECT_EQ(p.part.tracks[static_cast<std::size_t>(trackOf(p, "v-closed-hat"))].lfos[0].rateDiv, 9);
             EXPECT_EQ(p.part.tracks[static_cast<std::size_t>(trackOf(p, "v-tom"))].lfos[0].rateDiv, 5);
         },
         {"/state/voices/v-tom/lfos/lfo1/division"},
         {},
         {}},
        {"numbers a hair above a whole one, and a choke group past the last",
         [=](JsonValue& d) {
             // A choke group past the last is not limited to the last one, which would tie the
             // voice to a group nobody named. It becomes no group at all, and the save leaves the
             // member out.
             setJsonMember(edit(d, "/state/voices/v-kick"), "choke", makeJsonNumber(100));
             // 5e-324 is the smallest double above zero. As a float it would be exactly 0, and
             // 100.0000001 below would be exactly 100, so both are found to be not whole just when
             // the check is made on the double.
             setJsonMember(edit(d, "/state/voices/v-snare"), "choke", makeJsonNumber(5e-324));
             setJsonMember(edit(d, kick), "layers", testing::parseBytes(bytesOf(
                 R"({"mode": "velocity", "zones": [{"sample": 2, "velMax": 5e-324}, {"sample": 3, "velMax": 100.0000001}]})")));
             return plainOf(d);
         },
         {{"out-of-range", "/state/voices/v-kick/choke", "Out of range (100); played and saved as no group"},
          {"out-of-range", "/state/voices/v-snare/choke", "Not a whole number (5e-324); played and saved as 0"},
          {"out-of-range", kick + "/layers/zones/0/velMax", "Not a whole number (5e-324); played and saved as 0"},
          {"out-of-range", kick + "/layers/zones/1/velMax",
           "Not a whole number (100.0000001); played and saved as 100"}},
         [](const Project& p) {
             EXPECT_EQ(p.part.tracks[static_cast<std::size_t>(trackOf(p, "v-kick"))].chokeGroup, kNoChokeGroup);
             EXPECT_EQ(p.part.tracks[static_cast<std::size_t>(trackOf(p, "v-snare"))].chokeGroup, 0);
             EXPECT_EQ(p.part.sounds[0].layers.velMax[0], 0);
             EXPECT_EQ(p.part.sounds[0].layers.velMax[1], 100);
         },
         {},
         {},
         {}},
        {"an accent below none, and a step's length, retrig count and randomness the writer leaves out",
         [](JsonValue& d) {
             // The amount is raised to 0 and "every" to 1, the lowest each one takes. The curve is
             // in range.
             setJsonMember(edit(d, kSteps), "accent",
                           testing::parseBytes(bytesOf(R"({"amount": -1.5, "every": 0, "curve": 0.5})")));
             // The values these edits end up with are ones the writer would normally leave out.
             // expectKept looks for the told value at its pointer, so the save has to spell them
             // out here.
             JsonValue& step = edit(d, std::string(kSteps) + "/voices/v-kick/steps/0");
             setJsonMember(step, "length", makeJsonNumber(0.85));
             // The marker lets the file hold -1e6 in that spelling, and the message is expected to
             // quote it so and not as -1000000.
             setJsonMember(step, "retrig", testing::parseBytes(bytesOf(R"({"count": "@count@", "rate": 6, "curve": 0})")));
             setJsonMember(step, "randVel", makeJsonNumber(-0.5));
             return withRawText(d, {{"@count@", "-1e6"}});
         },
         {{"out-of-range", std::string(kSteps) + "/accent/amount", "Out of range (-1.5); played and saved as 0"},
          {"out-of-range", std::string(kSteps) + "/accent/every", "Out of range (0); played and saved as 1"},
          {"out-of-range", std::string(kSteps) + "/voices/v-kick/steps/0/length",
           "Out of range (0.85); played and saved as 1"},
          {"out-of-range", std::string(kSteps) + "/voices/v-kick/steps/0/retrig/count",
           "Out of range (-1e6); played and saved as 0"},
          {"out-of-range", std::string(kSteps) + "/voices/v-kick/steps/0/randVel",
           "Out of range (-0.5); played and saved as 0"}},
         [](const Project& p) {
             EXPECT_EQ(p.part.accentAmount, 0.0f);
             EXPECT_EQ(p.part.accentEvery, 1);
             const Step& step = p.part.tracks[static_cast<std::size_t>(trackOf(p, "v-kick"))].steps[0];
             EXPECT_EQ(step.lengthTicks, 1);
             EXPECT_EQ(step.retrigCount, 0);
             EXPECT_EQ(step.randVel, 0.0f);
         },
         {},
         {},
         {}},
        {"seeds that are not 16 hex digits",
         [](JsonValue& d) {
             // One seed is text but too short and the other is a number. Both are kept as written,
             // and the project must still have a seed that is not 0.
             edit(d, "/seed") = makeJsonStringCopy("cafe");
             edit(d, "/audition/seed") = makeJsonNumber(7);
             return plainOf(d);
         },
         {{"bad-seed", "/seed", "A seed is 16 hex digits; kept as written, not used"},
          {"bad-seed", "/audition/seed", "A seed is 16 hex digits; kept as written, not used"}},
         [](const Project& p) { EXPECT_NE(p.seed, 0u); },
         {"/seed", "/audition/seed"},
         {},
         {}},
        {"the audition's extensions given as a list",
         [](JsonValue& d) {
             // The grid lives inside these extensions, so a list in their place leaves no grid to
             // read. The groove is then built from the notes and marked as edited.
             edit(d, "/audition/ext") = testing::parseBytes(bytesOf(R"([1, "a"])"));
             return plainOf(d);
         },
         {{"wrong-type", "/audition/ext",
           "Not a value this member takes ([1,\"a\"]); kept, and the notes are placed on the grid"}},
         [](const Project& p) { EXPECT_EQ(p.part.grooveEdited, 1); },
         {"/audition/ext"},
         {},
         {}},
    };
}

TEST_F(KeptOnSave, HandEditedCopiesOfTheDemo) {
    for (const Case& c : handEditedCases()) {
        // The trace adds the row's description to each failure inside expectKept, whose own lines
        // are the same for the whole table.
        SCOPED_TRACE(c.what);
        expectKept(c);
    }
}

// One edit of the demo whose value the open cuts to its record, leaves out past a list's room,
// moves or replaces: the warning, word for word, and what the first save holds at `savedAt`.
struct Told {
    const char* what;
    std::function<Bytes(JsonValue&)> file;
    Finding said;
    // This need not be the pointer of the finding. Ten tags are told at tags/8, the first one too
    // many, while the list as a whole is what the row compares.
    std::string savedAt;
    std::string saved;  // the saved value as canonical JSON
};

std::string quoted(const std::string& text) { return writeJsonString(text); }

// The start of a long text as a message shows it: 40 bytes of its JSON, then an ellipsis.
std::string shownStart(const std::string& text) { return quoted(text).substr(0, 40) + "\u2026"; }

// Numbers its entries from 0, so a count of 10 with prefix "t" gives t0 to t9 and the entry at
// index 8 is t8.
JsonValue textList(const std::string& prefix, int count) {
    JsonValue list = makeJsonArray();
    for (int i = 0; i < count; ++i) list.items.push_back(makeJsonStringCopy(prefix + std::to_string(i)));
    return list;
}

// The text that a list cut to count entries has in canonical form, ready to compare with a save.
std::string listText(const std::string& prefix, int count) {
    const JsonValue list = textList(prefix, count);
    return canonical(&list);
}

std::vector<Told> toldCases() {
    const std::string kick = "/state/sounds/s-kick";
    const std::string sample = "/state/samples/smp-kick-p";
    const std::string tooLong = "a-tag-far-too-long-for-its-field";
    // The length is counted by hand to take in the NUL: four letters, the NUL, a space and a
    // letter make 7.
    const std::string withNul("Kick\0 F", 7);
    // Here the NUL is the last of the 27 bytes. Without the length this would be the plain
    // reference to a bundled sample, and the row would test nothing.
    const std::string nulRef("factory:acoustic/ac_kick_p\0", 27);
    // These two helpers build the parts of a message that differ by field. The limit counts bytes
    // before the closing NUL, so a name of 60 letters with a limit of 47 is read as its first 47.
    const auto fits = [](std::size_t bytes) { return " does not fit (" + std::to_string(bytes) + " bytes at most, no NUL); "; };
    const auto dropped = [](const std::string& room, const std::string& which) {
        return room + "; " + which + " left out: not played, not saved";
    };
    std::string breatheAt;
    JsonValue breathe = makeJsonObject();
    // Nine ids from the drum's catalogue, one more than a voice takes. breatheAt is overwritten on
    // each turn and so ends at the ninth, the entry that must be reported.
    for (int i = 0; i < 9; ++i) {
        const std::string id(paramInfoAt(MachineKind::Drum, i).id);
        setJsonMember(breathe, id, makeJsonNumber(0.25));
        breatheAt = "/state/voices/v-kick/breathe/" + id;
    }
    // A sample whose order cannot be used is expected to take the last index, one less than the
    // count of samples. The demo made here lives to the end of this statement, long enough for the
    // size to be read through the pointer into it.
    const std::size_t lastSlot = at(savedDemo(), "/state/samples")->members.size() - 1;
    return {
        {"a sound's name past its field",
         [=](JsonValue& d) { edit(d, kick + "/name") = makeJsonStringCopy(std::string(60, 'k')); return plainOf(d); },
         {"text-does-not-fit", kick + "/name",
          "The name " + shownStart(std::string(60, 'k')) + fits(47) + "read and saved as " + quoted(std::string(47, 'k'))},
         kick + "/name", quoted(std::string(47, 'k'))},
        {"a sound's name holding a NUL",
         [=](JsonValue& d) { edit(d, kick + "/name") = makeJsonStringCopy(withNul); return plainOf(d); },
         {"text-does-not-fit", kick + "/name",
          "The name \"Kick\\u0000 F\"" + fits(47) + "read and saved as \"Kick\""},
         kick + "/name", "\"Kick\""},
        {"a sample's name past its field",
         [=](JsonValue& d) { edit(d, sample + "/name") = makeJsonStringCopy(std::string(70, 's')); return plainOf(d); },
         {"text-does-not-fit", sample + "/name",
          "The name " + shownStart(std::string(70, 's')) + fits(63) + "read and saved as " + quoted(std::string(63, 's'))},
         sample + "/name", quoted(std::string(63, 's'))},
        {"a sample's tag past its field",
         [=](JsonValue& d) {
             // The tag has 33 bytes, and 23 of them fit. With its quotes it is 35 bytes long,
             // under the 40 at which a message shortens a text, so the message shows it in full.
             setJsonMember(edit(d, sample), "tags", textList(tooLong, 1));
             return plainOf(d);
         },
         {"text-does-not-fit", sample + "/tags/0",
          "The tag " + quoted(tooLong + "0") + fits(23) + "read and saved as \"a-tag-far-too-long-for-\""},
         sample + "/tags/0", "\"a-tag-far-too-long-for-\""},
        {"ten tags on a sample",
         [=](JsonValue& d) { setJsonMember(edit(d, sample), "tags", textList("t", 10)); return plainOf(d); },
         {"too-many-tags", sample + "/tags/8", dropped("A sample holds 8 tags", "this one and the 1 after it are")},
         sample + "/tags", listText("t", 8)},
        {"nine tags on a sample and one of another kind, the list kept as read",
         [=](JsonValue& d) {
             JsonValue tags = textList("t", 9);
             // The number at index 9 is of the wrong kind, so the list is kept as read. That
             // changes the fate of the ninth tag, t8: with ten plain tags the surplus is dropped
             // from the save, but here it stays in the file and is merely not played.
             tags.items.push_back(makeJsonNumber(3));
             setJsonMember(edit(d, sample), "tags", std::move(tags));
             return plainOf(d);
         },
         {"too-many-tags", sample + "/tags/8", "A sample holds 8 tags; this one is not played; kept as written with the list"},
         sample + "/tags/9", "3"},
        {"66 slices",
         [=](JsonValue& d) {
             JsonValue slices = makeJsonArray();
             // A sample holds 64 slices, at indexes 0 to 63. The finding is at 64 and counts one
             // more after it, 65, and the save must have nothing at 64.
             slices.items.assign(66, makeJsonNumber(0.5));
             setJsonMember(edit(d, sample), "slices", std::move(slices));
             return plainOf(d);
         },
         {"too-many-slices", sample + "/slices/64", dropped("A sample holds 64 slices", "this one and the 1 after it are")},
         sample + "/slices/64", "(absent)"},
        {"a sample's order of another kind",
         [=](JsonValue& d) { edit(d, sample + "/order") = makeJsonStringCopy("1"); return plainOf(d); },
         {"wrong-type", sample + "/order",
          "Not a value this member takes (\"1\"); kept, " + std::to_string(lastSlot) + " used"},
         sample + "/order", "\"1\""},
        {"a sample's order that is not finite",
         [=](JsonValue& d) {
             // Unlike the text "1" in the row before, this is a number, so it is replaced and not
             // kept. JSON has no spelling for infinity, so it could not be written back in any
             // case.
             edit(d, sample + "/order") = makeJsonStringCopy("@order@");
             return withRawText(d, {{"@order@", "-Infinity"}});
         },
         {"out-of-range", sample + "/order", "Out of range (-Infinity); played and saved as " + std::to_string(lastSlot)},
         sample + "/order", std::to_string(lastSlot)},
        {"a macro's name past its field",
         [](JsonValue& d) { edit(d, "/state/macros/macro1/name") = makeJsonStringCopy("Open the hats and the toms"); return plainOf(d); },
         {"text-does-not-fit", "/state/macros/macro1/name",
          "The name \"Open the hats and the toms\"" + fits(23) + "read and saved as \"Open the hats and the t\""},
         "/state/macros/macro1/name", "\"Open the hats and the t\""},
        {"meta of another kind",
         [](JsonValue& d) { edit(d, "/meta") = makeJsonNumber(5); return plainOf(d); },
         {"wrong-type", "/meta", "Not a value this member takes (5); kept, no name, author or tags used"},
         "/meta", "5"},
        {"the kit's name of another kind",
         [](JsonValue& d) { edit(d, "/meta/name") = makeJsonBool(false); return plainOf(d); },
         {"wrong-type", "/meta/name", "Not a value this member takes (false); kept, \"\" used"},
         "/meta/name", "false"},
        {"the kit's name holding a NUL",
         [](JsonValue& d) { edit(d, "/meta/name") = makeJsonStringCopy(std::string("Demo\0Kit", 8)); return plainOf(d); },
         {"text-does-not-fit", "/meta/name", "The name \"Demo\\u0000Kit\"" + fits(47) + "read and saved as \"Demo\""},
         "/meta/name", "\"Demo\""},
        {"nine kit tags",
         [](JsonValue& d) { setJsonMember(edit(d, "/meta"), "tags", textList("k", 9)); return plainOf(d); },
         {"too-many-tags", "/meta/tags/8", dropped("A kit holds 8 tags", "this one is")},
         "/meta/tags", listText("k", 8)},
        {"the project's author past its field",
         [](JsonValue& d) { setJsonMember(edit(d, "/state/project"), "author", makeJsonStringCopy(std::string(50, 'a'))); return plainOf(d); },
         {"text-does-not-fit", "/state/project/author",
          "The author " + shownStart(std::string(50, 'a')) + fits(47) + "read and saved as " + quoted(std::string(47, 'a'))},
         "/state/project/author", quoted(std::string(47, 'a'))},
        {"the project block of another kind",
         [](JsonValue& d) { edit(d, "/state/project") = makeJsonStringCopy("song"); return plainOf(d); },
         {"wrong-type", "/state/project", "Not a value this member takes (\"song\"); kept, no name, author or part used"},
         "/state/project", "\"song\""},
        {"a project version that is not whole, saved as the 1 a save leaves out",
         [](JsonValue& d) { setJsonMember(edit(d, "/state/project"), "version", makeJsonNumber(1.4)); return plainOf(d); },
         {"out-of-range", "/state/project/version", "Not a whole number (1.4); played and saved as 1"},
         "/state/project/version", "1"},
        {"a kit version past its end",
         [](JsonValue& d) {
             // 65535 is the most that 16 bits without a sign can hold, and the save takes that
             // number.
             setJsonMember(edit(d, "/state"), "kit", testing::parseBytes(bytesOf(R"({"version": 70000})")));
             return plainOf(d);
         },
         {"out-of-range", "/state/kit/version", "Out of range (70000); played and saved as 65535"},
         "/state/kit/version", "65535"},
        {"a voice's swing of -inf",
         [](JsonValue& d) {
             // An infinity has no nearest value in range to settle on here, so the message says it
             // is not finite, and the voice gets -1 in the project and in the save.
             setJsonMember(edit(d, "/state/voices/v-kick"), "swing", makeJsonStringCopy("@swing@"));
             return withRawText(d, {{"@swing@", "-Infinity"}});
         },
         {"out-of-range", "/state/voices/v-kick/swing", "Not a finite number (-Infinity); played and saved as -1"},
         "/state/voices/v-kick/swing", "-1"},
        {"a ninth breathe entry",
         [=](JsonValue& d) { setJsonMember(edit(d, "/state/voices/v-kick"), "breathe", JsonValue(breathe)); return plainOf(d); },
         {"too-many-breathe", breatheAt, "A voice breathes on 8 params; kept but not applied"},
         breatheAt, "0.25"},
        {"a factory reference holding a NUL",
         [=](JsonValue& d) { edit(d, "/assets/smp-kick-p") = makeJsonStringCopy(nulRef); return plainOf(d); },
         {"missing-factory-sample", "/assets/smp-kick-p",
          "This build has no bundled sample \"acoustic/ac_kick_p\\u0000\"; the sample plays silent"},
         "/assets/smp-kick-p", quoted(nulRef)},
    };
}

TEST_F(KeptOnSave, EveryCutDropMoveAndReplacementIsToldAsSaved) {
    for (const Told& c : toldCases()) {
        SCOPED_TRACE(c.what);
        JsonValue edited = demo();
        Opened first(c.file(edited));
        ASSERT_TRUE(first.ok) << first.error;
        EXPECT_TRUE(said(first.diagnostics, c.said)) << c.said.message << "\nin " << joinDiagnosticMessages(first.diagnostics);
        // Returns the first save, and by then the second one is known to be the same, so one look
        // at savedAt covers both.
        const Bytes saved = expectFixedPoint(first);
        EXPECT_EQ(testing::StrictJson::check(textOf(documentBytesOf(saved))), "");
        EXPECT_EQ(canonical(at(documentOf(saved), c.savedAt)), c.saved);
    }
}

// A factory reference that names no bundled sample is the same unreadable slot at every open: the
// save writes it as read, NUL and all, never the bundled sample its name starts with.
TEST_F(KeptOnSave, AFactoryReferenceThatDidNotLoadStaysUnreadable) {
    JsonValue edited = demo();
    edit(edited, "/assets/smp-kick-p") = makeJsonStringCopy(std::string("factory:acoustic/ac_kick_p\0", 27));
    Opened first(plain(edited));
    ASSERT_TRUE(first.ok) << first.error;
    // The text that lists the samples that could not be read. It is compared as a whole after the
    // second open, so the slot has to be reported in the same words.
    const std::string told = unreadableSamplesText(*first.project, first.pool);
    // Without this line two empty texts would be equal below, and a reference that had loaded by
    // mistake would pass.
    EXPECT_NE(told, "");
    Opened again(first.save());
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(unreadableSamplesText(*again.project, again.pool), told);
}

// Voices kept for a later build keep the order they were read with, so a build that loads them
// shows the kit as the file had it; the loaded voices take the free whole orders in track order,
// and a track added later the next free one.
TEST_F(KeptOnSave, KeptVoicesKeepTheirPlace) {
    JsonValue edited = demo();
    std::string keptVoice;
    // Picks the voice at order 4 of the six, so that one loaded voice comes after it. With the
    // last voice there would be no gap for the orders to step over.
    for (const JsonMember& voice : at(edited, "/state/voices")->members)
        if (at(voice.value, "/order")->number == 4.0) keptVoice = voice.key;
    ASSERT_FALSE(keptVoice.empty());
    const std::string sound = jsonStringOr(*at(edited, "/state/voices/" + keptVoice), "sound", "");
    // An unknown machine on the voice's sound is what keeps the voice from loading, which leaves
    // five tracks.
    edit(edited, "/state/sounds/" + sound + "/machine") = makeJsonStringCopy("fm");
    Opened first(plain(edited));
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_EQ(first.project->part.numTracks, 5);

    // Reads the project through a reference at each call, so the second use below also covers the
    // track added in between.
    const auto expectOrders = [&](const JsonValue& written) {
        EXPECT_EQ(at(written, "/state/voices/" + keptVoice + "/order")->number, 4.0);
        for (int t = 0; t < first.project->part.numTracks; ++t) {
            const std::string id = first.project->part.tracks[static_cast<std::size_t>(t)].id;
            const JsonValue* order = at(written, "/state/voices/" + id + "/order");
            ASSERT_NE(order, nullptr) << id;
            // Order 4 belongs to the kept voice. Tracks 0 to 3 take 0 to 3, track 4 takes 5, and
            // the added track 5 takes 6.
            EXPECT_EQ(order->number, t < 4 ? t : t + 1) << id;
        }
    };
    expectOrders(documentOf(first.save()));

    const char name[kShortTextBytes] = "added";
    addTrack(first.project->part, static_cast<std::uint32_t>(MachineKind::Drum), name);
    ASSERT_EQ(first.project->part.numTracks, 6);
    expectOrders(documentOf(first.save()));  // the added track takes 6, the next free order

    // Without a kept voice every voice keeps its track's index.
    Opened plainDemo(plain(demo()));
    ASSERT_TRUE(plainDemo.ok) << plainDemo.error;
    // With no order taken there is no gap, and the orders are simply the track indexes.
    const JsonValue written = documentOf(plainDemo.save());
    for (int t = 0; t < plainDemo.project->part.numTracks; ++t)
        EXPECT_EQ(at(written, "/state/voices/" + std::string(plainDemo.project->part.tracks[static_cast<std::size_t>(t)].id) +
                                   "/order")->number, t);
}

// A kept value stands for as long as the project holds what the open gave it: a value the user
// sets is written, and an undo back to the opened value writes the kept one again.
TEST_F(KeptOnSave, AKeptValueGivesWayToWhatTheUserSets) {
    JsonValue edited = demo();
    edit(edited, "/state/sounds/s-kick/params/res_tune") = makeJsonStringCopy("loud");
    Opened first(plain(edited));
    ASSERT_TRUE(first.ok) << first.error;
    const std::size_t tune = static_cast<std::size_t>(paramIndexById(MachineKind::Drum, "res_tune"));
    // The value the open put in place of "loud". It is held so that the undo below can restore
    // exactly the same float.
    const float opened = first.project->part.sounds[0].params[tune];
    // A change made straight in the record, as nothing else tells the save about it. The save
    // therefore has to compare what the project holds now with what the open gave.
    first.project->part.sounds[0].params[tune] = 61.0f;
    EXPECT_EQ(canonical(at(documentOf(first.save()), "/state/sounds/s-kick/params/res_tune")), "61");
    first.project->part.sounds[0].params[tune] = opened;
    EXPECT_EQ(canonical(at(documentOf(first.save()), "/state/sounds/s-kick/params/res_tune")), "\"loud\"");

    // Extensions of another kind stand for the groove the notes gave; an edited groove writes its grid.
    JsonValue noGrid = demo();
    edit(noGrid, "/audition/ext") = makeJsonStringCopy("x");
    Opened placed(plain(noGrid));
    ASSERT_TRUE(placed.ok) << placed.error;
    EXPECT_EQ(canonical(at(documentOf(placed.save()), "/audition/ext")), "\"x\"");
    // Flipping one step is enough to make the groove differ from the one the notes gave, so the
    // kept "x" gives way to extensions that hold a grid.
    placed.project->part.tracks[0].steps[1].on ^= 1;
    EXPECT_NE(at(documentOf(placed.save()), kSteps), nullptr);
}

// A retrig rate the open cannot use plays its repeats on the step itself: the notes the file
// held for the old repeats are kept whole, and none of their members goes to the note of
// another voice that a rewrite now puts at their place in the list.
TEST_F(KeptOnSave, RepeatsThatMoveLendNothingToOtherVoicesNotes) {
    auto project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    loadFactorySamples(*project, pool);
    Track& track = project->part.tracks[0];
    Step& step = track.steps[0];
    step.on = 1;
    // Three repeats, 12 ticks apart, with a lock on the step, so that the notes of the first track
    // have something of their own that could end up on another voice's note.
    step.retrigCount = 3;
    step.rateTicks = 12;
    step.locks[0] = StepLock{0, 0.25f};
    step.lockCount = 1;
    std::string text = textOf(documentBytesOf(serialiseProjectPackage(*project, pool)));
    const std::string rate = "\"rate\": 12";
    // The edit is made in the text, so it depends on the writer putting one space after the colon,
    // and it changes the first match. The assert stops the test if that form is not found.
    const std::size_t found = text.find(rate);
    ASSERT_NE(found, std::string::npos);
    text.replace(found, rate.size(), "\"rate\": \"x\"");
    const JsonValue read = testing::parseBytes(bytesOf(text));

    Opened first(bytesOf(text));
    ASSERT_TRUE(first.ok) << first.error;
    const std::string voice = track.id;
    EXPECT_TRUE(said(first.diagnostics, {"wrong-type", std::string(kSteps) + "/voices/" + voice + "/steps/0/retrig/rate",
                                         "Not a value this member takes (\"x\"); kept, 0 used"}));
    const JsonValue written = documentOf(expectFixedPoint(first));
    // Starts at 1 because track 0 is the one whose repeats moved. The other voices' notes must
    // match the file one by one, whatever place in the list they now have.
    for (int t = 1; t < project->part.numTracks; ++t) {
        const std::string other = project->part.tracks[static_cast<std::size_t>(t)].id;
        const std::vector<const JsonValue*> before = notesOf(read, other), after = notesOf(written, other);
        ASSERT_EQ(after.size(), before.size()) << other;
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(canonical(after[i]), canonical(before[i])) << other;
    }
}

// What the opened file kept of its kit goes with the kit: a kit loaded over it leaves the kept
// sounds, voices, notes and values out, and taking the load back brings them again.
TEST_F(KeptOnSave, AKitLoadDropsWhatTheOpenedKitKept) {
    JsonValue edited = demo();
    edit(edited, "/state/sounds/s-kick/machine") = makeJsonStringCopy("fm");
    edit(edited, "/state/sounds/s-snare/params/res_tune") = makeJsonStringCopy("loud");
    Opened first(plain(edited));
    ASSERT_TRUE(first.ok) << first.error;
    // A full copy of the part, used twice: as the kit to load and as the state an undo gives back.
    // Loading a part over itself changes no sound, so what vanishes from the save is just what the
    // file had kept.
    const Part before = first.project->part;
    applyKitToPart(first.project->part, before);
    const JsonValue reloaded = documentOf(first.save());
    EXPECT_EQ(at(reloaded, "/state/sounds/s-kick"), nullptr);
    EXPECT_EQ(at(reloaded, "/state/voices/v-kick"), nullptr);
    EXPECT_TRUE(notesOf(reloaded, "v-kick").empty());
    // The snare did load, so its parameter is still in the save, now as the number in use and no
    // longer as the kept text.
    EXPECT_EQ(at(reloaded, "/state/sounds/s-snare/params/res_tune")->kind, JsonKind::Number);
    // The kept kick notes are gone from the list, so the fingerprint has to be made from the notes
    // that are left. Otherwise the next open would take them for edited ones.
    EXPECT_EQ(at(reloaded, std::string(kSteps) + "/notes")->text, notesFingerprint(*at(reloaded, "/audition/notes")));

    first.project->part = before;  // as an undo gives it back
    const JsonValue undone = documentOf(first.save());
    EXPECT_NE(at(undone, "/state/sounds/s-kick"), nullptr);
    // Restoring the part is all that was done, and it brings back the kept notes too, as many as
    // the edited file had.
    EXPECT_EQ(notesOf(undone, "v-kick").size(), notesOf(edited, "v-kick").size());
    EXPECT_EQ(canonical(at(undone, "/state/sounds/s-snare/params/res_tune")), "\"loud\"");
}

// The projects this build writes and the older format's, each opened, saved, reopened and saved:
// the same bytes twice and the same project.
TEST_F(KeptOnSave, SavesOfTestProjectsReachAFixedPoint) {
    // Each seed makes another project, and the trace names it, so a failure can be run again by
    // its number.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("generated project " + std::to_string(seed));
        testing::ProjectGenerator generator(seed);
        std::vector<std::string> refs;
        std::unique_ptr<Project> project = generator.make(refs);
        SamplePool pool;
        for (std::size_t s = 0; s < project->slotCount; s += 3) {
            // Every third slot loses its bundled key and gets WAV data, so the project mixes
            // samples that are references with samples whose audio has to travel in the save.
            project->slots[s].factoryKey[0] = '\0';
            ASSERT_TRUE(loadSlotFromWavBytes(pool, static_cast<std::int32_t>(s), testing::testWav(int(s))));
        }
        Opened first(serialiseProjectPackage(*project, pool));
        ASSERT_TRUE(first.ok) << first.error;
        expectFixedPoint(first);

        SCOPED_TRACE("the same in the older format");
        // The older writer is given the project alone and not the pool, so the WAV data loaded
        // above does not go into this file.
        Opened older(bytesOf(writeLegacyProject(*project)));
        ASSERT_TRUE(older.ok) << older.error;
        expectFixedPoint(older, true);
    }
    // The hand-edited rows run here again for the fixed point by itself, without the checks on
    // what is held and kept.
    for (const Case& c : handEditedCases()) {
        SCOPED_TRACE(c.what);
        JsonValue edited = savedDemo();
        Opened first(c.file(edited));
        ASSERT_TRUE(first.ok) << first.error;
        expectFixedPoint(first);
    }
}

// A document that is no project opens as none: the caller's project stays.
TEST_F(KeptOnSave, ObjectsWithoutPatternsOrSamplesAreNoProjectAndNoKit) {
    for (const char* text : {"{}", R"({"name": "x", "tracks": []})", R"({"plugin": "tavimorra"})"}) {
        SCOPED_TRACE(text);
        auto project = std::make_unique<Project>(buildDemoProject());
        SamplePool pool;
        std::string error;
        EXPECT_FALSE(loadProjectBytes(bytesOf(text), *project, pool, &error));
        EXPECT_EQ(error, "The document is not a project this program can read: it has neither patterns nor samples");
        // The refused open must leave the caller's project as it was, and the count of tracks
        // stands for that.
        EXPECT_EQ(project->part.numTracks, buildDemoProject().part.numTracks);

        testing::TempFolder folder;
        testing::writeFileBytes(folder.file("x.kit.tavi"), bytesOf(text));
        Part kit{};
        // The same text as a kit file is refused for the same reason, in the kit loader's own
        // words.
        EXPECT_FALSE(loadKitFile(folder.file("x.kit.tavi"), &kit, &error));
        EXPECT_EQ(error, "the file is not a kit this program can read: it has neither patterns nor samples");
    }
    std::string error;
    auto project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    // The message about patterns and samples shows that the entry in the archive was found and
    // read, and that it was refused for its content and not for a missing document.
    EXPECT_FALSE(loadProjectBytes(testing::zipOf({{"project.json", bytesOf("{}"), true}}), *project, pool, &error));
    EXPECT_EQ(error, "The document is not a project this program can read: it has neither patterns nor samples");
}

// Look-ups through an object of 1,024 members whose keys differ only in their middle, one that
// holds a key twice, escaped keys and array items: each pointer finds what it names (the first
// member of a key), as often as it is asked, and a pointer to nothing finds nothing.
TEST(ValueFinder, FindsWhatEachPointerNames) {
    JsonValue wide = makeJsonObject();
    for (int i = 0; i < 1024; ++i) {
        JsonValue member = makeJsonObject();
        setJsonMember(member, "v", makeJsonNumber(i));
        // Keys run from 1000 to 2023 and share their length, their first 9 characters and their
        // last 9. A look-up that judged a key by its length or its ends would confuse them.
        wide.members.push_back({"wwwwwwww-" + std::to_string(1000 + i) + "-wwwwwwww", std::move(member)});
    }
    // Added straight to the list of members, so the key is there twice. This second one is a bare
    // number with no member v, so a finder that took it would fail the first row below.
    wide.members.push_back({"wwwwwwww-1000-wwwwwwww", makeJsonNumber(-1)});
    JsonValue root = parsedJson(R"({"small": {"a~b": 1, "c/d": 2, "": 3}, "list": [{"x": 4}, 5]})");
    // Added last, which the comparison with root.members.back() at the end relies on.
    setJsonMember(root, "wide", std::move(wide));

    const ValueFinder finder(root);
    struct Case {
        const char* pointer;
        double number;  // NaN: nothing there
    };
    const double nothing = std::nan("");
    // Some near misses among the rows: 2024 is one past the last key, the shorter tail is one
    // letter off, c/d without its escape is two levels, index 2 is one past the list, and "wide"
    // lacks its leading slash.
    const Case cases[] = {
        {"/wide/wwwwwwww-1000-wwwwwwww/v", 0},  {"/wide/wwwwwwww-1512-wwwwwwww/v", 512},
        {"/wide/wwwwwwww-2023-wwwwwwww/v", 1023}, {"/small/a~0b", 1},
        {"/small/c~1d", 2},                       {"/small/", 3},
        {"/list/0/x", 4},                         {"/list/1", 5},
        {"/wide/wwwwwwww-2024-wwwwwwww/v", nothing}, {"/wide/wwwwwwww-1000-wwwwwww/v", nothing},
        {"/wide/wwwwwwww-1000-wwwwwwww/w", nothing}, {"/small/a~1b", nothing},
        {"/small/c/d", nothing},                  {"/list/2", nothing},
        {"/list/x", nothing},                     {"/none", nothing},
        {"wide", nothing},
    };
    // The second round repeats each question after the others have been asked, so no answer may
    // depend on what was looked up before.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const JsonValue* found = finder.atPointer(c.pointer);
            // NaN equals nothing, not even itself, so the mark for "nothing there" has to be
            // tested with isnan.
            if (std::isnan(c.number)) {
                EXPECT_EQ(found, nullptr) << c.pointer;
            } else {
                ASSERT_NE(found, nullptr) << c.pointer;
                EXPECT_EQ(found->number, c.number) << c.pointer;
            }
        }
    }
    // Compares addresses: the finder gives a pointer into the tree it was built on and not a copy,
    // so the tree has to outlive it.
    EXPECT_EQ(finder.atPointer(""), &root);
    const std::vector<std::string> keys{"wide", "wwwwwwww-1007-wwwwwwww", "v"};
    // The number says how many of the keys to follow. Two of the three lead to the member 1007,
    // which is at index 7 as the keys start at 1000, and the "v" is not used; none of them leaves
    // the root.
    EXPECT_EQ(finder.at(keys, 2), &root.members.back().value.members[7].value);
    EXPECT_EQ(finder.at(keys, 0), &root);
}

}  // namespace
}  // namespace tavi::tm
