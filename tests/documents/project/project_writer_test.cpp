#include "documents/project/preserved_fields.h"
#include "documents/project/project_writer.h"
#include "documents/state/json_pointer.h"

#include <gtest/gtest.h>

#include "documents/project/kept_document.h"
#include "documents/project/project_loader.h"
#include "documents/state/fnv1a_bytes.h"
#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/edits/unique_ids.h"
#include "engine/factory/demo_project.h"
#include "engine/factory/factory_sample_source.h"
#include "engine/factory/factory_samples.h"
#include "engine/factory/factory_slots.h"
#include "engine/param_catalogue.h"
#include "engine/samples/sample_loading.h"
#include "storage/json/json_writer.h"
#include "storage/sha256.h"
#include "storage/zip/zip_reader.h"
#include "tests/documents/project_file_support.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::parseBytes;
using testing::readFileBytes;
using testing::TempFolder;
using testing::testWav;
using testing::writeFileBytes;

// The demo groove over the first-run factory samples.
struct DemoFixture {
    std::unique_ptr<Project> project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    DemoFixture() { loadFactorySamples(*project, pool); }
};

// Two user samples sharing one audio, one without a name (so without an id) and one other.
void addUserSlots(Project& project, SamplePool& pool, const Bytes& shared, const Bytes& other) {
    const std::pair<const char*, const Bytes*> slots[] = {{"Loop A", &shared}, {"Loop B", &shared}, {"", &other}};
    for (const auto& [name, audio] : slots) {
        const auto index = static_cast<std::int32_t>(project.slotCount++);
        project.slots[static_cast<std::size_t>(index)] = SampleSlot{};
        copyToField(project.slots[static_cast<std::size_t>(index)].name, name);
        ASSERT_TRUE(loadSlotFromWavBytes(pool, index, *audio));
    }
}

std::vector<ZipEntry> entriesOf(const Bytes& archive) {
    ZipReadResult result = readZip(archive.data(), archive.size(), nullptr, ZipLimits{});
    EXPECT_TRUE(result.ok);
    return result.entries;
}

TEST(JoinDiagnosticMessages, MessagesWithTheirPointers) {
    struct Case {
        Diagnostics list;
        std::string expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{{Severity::Error, "a", "", "/x", -1, "Broken"}}, "Broken (/x)"},
        {{{Severity::Warning, "a", "", "", -1, "One"}, {Severity::Info, "b", "", "/p/0", -1, "Two"}},
         "One; Two (/p/0)"},
        // Nothing is put in front while the text is still empty.
        {{{Severity::Warning, "a", "", "", -1, ""}, {Severity::Warning, "b", "", "", -1, "Two"}}, "Two"},
    };
    for (const Case& c : cases) EXPECT_EQ(joinDiagnosticMessages(c.list), c.expected);
}

TEST(MergePreservedFields, PutsAMemberBackInItsPlace) {
    const std::string base = R"({"kind":"instance","plugin":"tavimorra","state":{"voices":{"a":{"gain":1}}},"list":[{"x":1}]})";
    struct Case {
        PreservedField field;
        std::string expected;
    };
    const Case cases[] = {
        {{{"extra"}, makeJsonNumber(1), "plugin"},
         R"({"kind":"instance","plugin":"tavimorra","extra":1,"state":{"voices":{"a":{"gain":1}}},"list":[{"x":1}]})"},
        {{{"extra"}, makeJsonNumber(1), ""},
         R"({"extra":1,"kind":"instance","plugin":"tavimorra","state":{"voices":{"a":{"gain":1}}},"list":[{"x":1}]})"},
        {{{"extra"}, makeJsonNumber(1), "gone"},
         R"({"kind":"instance","plugin":"tavimorra","state":{"voices":{"a":{"gain":1}}},"list":[{"x":1}],"extra":1})"},
        {{{"state", "voices", "a", "tone"}, makeJsonStringCopy("dark"), "gain"},
         R"({"kind":"instance","plugin":"tavimorra","state":{"voices":{"a":{"gain":1,"tone":"dark"}}},"list":[{"x":1}]})"},
        {{{"list", "0", "y"}, makeJsonBool(true), "x"},
         R"({"kind":"instance","plugin":"tavimorra","state":{"voices":{"a":{"gain":1}}},"list":[{"x":1,"y":true}]})"},
        // What this build wrote wins; a place that no longer exists takes nothing.
        {{{"plugin"}, makeJsonStringCopy("other"), ""}, base},
        {{{"state", "sounds", "s", "tone"}, makeJsonNumber(1), ""}, base},
        {{{"list", "1", "y"}, makeJsonNumber(1), ""}, base},
        {{{"list", "x", "y"}, makeJsonNumber(1), ""}, base},
        {{{"list", "99999999999999999999999", "y"}, makeJsonNumber(1), ""}, base},
        {{{"kind", "y"}, makeJsonNumber(1), ""}, base},
        {{{"state", "voices", "a", "gain", "y"}, makeJsonNumber(1), ""}, base},
    };
    for (const Case& c : cases) {
        JsonValue document = parsedJson(base);
        mergePreservedFields(document, c.field);
        EXPECT_EQ(writeJson(document), c.expected) << c.field.path.back();
    }
}

TEST(MergePreservedFields, ManyMembersLandWhereOneAtATimeWouldPutThem) {
    const std::string base = R"({"a":1,"b":{"x":1},"c":3})";
    const JsonValue n = parsedJson(R"({"k":1})");
    const std::vector<PreservedField> fields = {
        {{"p"}, makeJsonNumber(1), "a"},
        {{"q"}, makeJsonNumber(2), "a"},  // right after "a", ahead of "p"
        {{"r"}, makeJsonNumber(3), "q"},  // after a member put in before it
        {{"f1"}, makeJsonNumber(4), ""},
        {{"f2"}, makeJsonNumber(5), ""},
        {{"e1"}, makeJsonNumber(6), "gone"},
        {{"e2"}, makeJsonNumber(7), "e1"},
        {{"p"}, makeJsonNumber(8), "c"},  // a key the object has by now keeps its value
        {{"b", "y"}, makeJsonNumber(9), "x"},
        {{"n"}, n, "c"},
        {{"n", "m"}, makeJsonNumber(10), "k"},  // inside a member put in before it
        {{"b", "z"}, makeJsonNumber(11), ""},
    };
    const std::string expected =
        R"({"f2":5,"f1":4,"a":1,"q":2,"r":3,"p":1,"b":{"z":11,"x":1,"y":9},"c":3,"n":{"k":1,"m":10},"e1":6,"e2":7})";

    JsonValue together = parsedJson(base);
    std::vector<const PreservedField*> all;
    for (const PreservedField& field : fields) all.push_back(&field);
    mergePreservedFields(together, all);
    EXPECT_EQ(writeJson(together), expected);

    JsonValue oneAtATime = parsedJson(base);
    for (const PreservedField& field : fields) mergePreservedFields(oneAtATime, field);
    EXPECT_EQ(writeJson(oneAtATime), expected);

    // A long chain of members, each following the one before, keeps its order.
    std::vector<PreservedField> chain;
    std::string previous = "c";
    for (int i = 0; i < 20000; ++i) {
        chain.push_back({{"m" + std::to_string(i)}, makeJsonNumber(i), previous});
        previous = chain.back().path.back();
    }
    JsonValue document = parsedJson(base);
    std::vector<const PreservedField*> links;
    for (const PreservedField& field : chain) links.push_back(&field);
    mergePreservedFields(document, links);
    ASSERT_EQ(document.members.size(), 3u + chain.size());
    for (std::size_t i = 0; i < chain.size(); ++i) ASSERT_EQ(document.members[3 + i].key, chain[i].path.back());
}

TEST(SerialiseProjectPackage, FactorySamplesOnlyGivePlainJson) {
    DemoFixture demo;
    const Bytes bytes = serialiseProjectPackage(*demo.project, demo.pool);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], '{');
    const JsonValue document = parseBytes(bytes);
    const JsonValue* assets = findJsonMember(document, "assets");
    ASSERT_NE(assets, nullptr);
    ASSERT_EQ(assets->members.size(), demo.project->slotCount);
    EXPECT_EQ(assets->members[0].value.text, "factory:acoustic/ac_kick_p");
    for (const JsonMember& m : assets->members) EXPECT_EQ(m.value.text.rfind("factory:acoustic/", 0), 0u);
}

TEST(SerialiseProjectPackage, UserAudioIsStoredOncePerDistinctData) {
    DemoFixture demo;
    const Bytes shared = testWav(1), other = testWav(2);
    addUserSlots(*demo.project, demo.pool, shared, other);
    const Bytes bytes = serialiseProjectPackage(*demo.project, demo.pool);

    const std::vector<ZipEntry> entries = entriesOf(bytes);
    ASSERT_EQ(entries.size(), 2u);  // the slot without an id is not stored
    EXPECT_EQ(entries[0].name, "instance.json");
    const std::string hash = sha256Hex(shared.data(), shared.size());
    EXPECT_EQ(entries[1].name, "assets/" + hash);
    EXPECT_EQ(entries[1].data, shared);

    const JsonValue document = parseBytes(entries[0].data);
    const JsonValue* assets = findJsonMember(document, "assets");
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(jsonStringOr(*assets, "smp-loop-a", ""), "asset:" + hash);
    EXPECT_EQ(jsonStringOr(*assets, "smp-loop-b", ""), "asset:" + hash);
    EXPECT_EQ(assets->members.size(), demo.project->slotCount - 1u);
}

TEST(SerialiseProjectPackage, SeedZeroDerivesTheSameSeedEveryTime) {
    DemoFixture demo;
    ASSERT_EQ(demo.project->seed, 0u);
    const Bytes first = serialiseProjectPackage(*demo.project, demo.pool);
    const Bytes second = serialiseProjectPackage(*demo.project, demo.pool);
    EXPECT_EQ(first, second);
    EXPECT_EQ(demo.project->seed, 0u);

    // The seed is the FNV-1a hash of the compact text of the document written without one.
    Project copy = *demo.project;
    assignUniqueIds(copy.part);
    assignUniqueSampleIds(copy);
    std::vector<std::string> refs;
    for (std::size_t i = 0; i < copy.slotCount; ++i) refs.push_back(factoryRefFor(copy.slots[i].factoryKey));
    const std::string text = writeJson(writeProjectState(copy, refs, StateKind::Project, "0.0.6", ""));
    char expected[17];
    std::snprintf(expected, sizeof expected, "%016llx",
                  static_cast<unsigned long long>(fnv1aBytes(text.data(), text.size())));
    EXPECT_EQ(jsonStringOr(parseBytes(first), "seed", ""), expected);

    demo.project->seed = 0x1234;
    EXPECT_EQ(jsonStringOr(parseBytes(serialiseProjectPackage(*demo.project, demo.pool)), "seed", ""),
              "0000000000001234");
}

TEST(SerialiseProjectPackage, ExtrasOfTheOpenedFileComeBack) {
    DemoFixture demo;
    demo.project->seed = 7;
    JsonValue plain = parseBytes(serialiseProjectPackage(*demo.project, demo.pool));
    demo.pool.openedDocument = plain;
    // The opened file spelled a number with a trailing zero.
    findJsonMember(demo.pool.openedDocument, "formatVersion")->numberText = "1.0";
    demo.pool.preservedFields.push_back({{"futureTop"}, makeJsonNumber(3), "plugin"});
    demo.pool.keptEntries.push_back({"readme.txt", bytesOf("kept"), true});

    const Bytes bytes = serialiseProjectPackage(*demo.project, demo.pool);
    const std::vector<ZipEntry> entries = entriesOf(bytes);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "readme.txt");
    const JsonValue document = parseBytes(entries[0].data);
    ASSERT_GE(document.members.size(), 4u);
    EXPECT_EQ(document.members[2].key, "plugin");
    EXPECT_EQ(document.members[3].key, "futureTop");
    EXPECT_NE(testing::textOf(entries[0].data).find("\"formatVersion\": 1.0,"), std::string::npos);
    // The pool is only read.
    EXPECT_EQ(demo.pool.preservedFields.size(), 1u);
    EXPECT_EQ(demo.pool.keptEntries.size(), 1u);
}

// A grid edited shorter than its notes plays fewer of them; the notes past its end stay in the
// file, with the extensions they use declared, so the save opens again without a new word.
TEST(SerialiseProjectPackage, NotesPastAShortenedGridKeepTheirExtensionsDeclared) {
    DemoFixture demo;
    demo.project->seed = 7;
    const JsonValue saved = parseBytes(serialiseProjectPackage(*demo.project, demo.pool));
    const JsonValue* extensions = valueAtPointer(saved, "/audition/extensions");
    ASSERT_NE(extensions, nullptr);
    // The demo's notes use every feature whose extension is at stake.
    const std::string declared = writeJson(*extensions);
    for (const char* id : {"com.orvandell.per-note-params/1", "com.orvandell.note-random/1"})
        ASSERT_NE(declared.find(id), std::string::npos) << declared;

    for (const char* length : {"1", "0.5", "0", "-0", "-Infinity"}) {
        SCOPED_TRACE(length);
        std::string text = writeJson(saved);
        const std::string grid = "\"length\":16,";
        const std::size_t at = text.find(grid, text.find("com.tavimorra.steps/1\":{"));
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, grid.size(), std::string("\"length\":") + length + ",");

        auto opened = makeProjectRecord();
        SamplePool pool;
        Diagnostics first;
        std::string error;
        ASSERT_TRUE(loadProjectBytes(bytesOf(text), *opened, pool, &error, &first)) << error;
        EXPECT_EQ(opened->part.length, 1);

        const Bytes resaved = serialiseProjectPackage(*opened, pool);
        auto reopened = makeProjectRecord();
        SamplePool again;
        Diagnostics second;
        ASSERT_TRUE(loadProjectBytes(resaved, *reopened, again, &error, &second)) << error;
        // The test has no factory audio: words about it come on both opens. Nothing else may.
        for (const Diagnostic& word : second)
            EXPECT_TRUE(std::any_of(first.begin(), first.end(), [&](const Diagnostic& d) {
                return d.pointer == word.pointer && d.message == word.message;
            })) << word.pointer << " " << word.message;
        EXPECT_EQ(reopened->part.length, 1);
        EXPECT_EQ(serialiseProjectPackage(*reopened, again), resaved);
    }
}

// A step whose locks or slide a hand edit took out of the file's grid, its notes left as they
// were: the grid loads without them and the notes keep them, so the save declares what those
// notes use, and its reopen says nothing the open did not.
TEST(SerialiseProjectPackage, NoteMembersTheGridLacksKeepTheirExtensionsDeclared) {
    auto project = makeProjectRecord();
    project->seed = 7;
    Part& part = project->part;
    part.numTracks = 1;
    resetSound(part.sounds[0], MachineKind::Drum);
    copyToField(part.sounds[0].id, "s-kick");
    Track& track = part.tracks[0];
    copyToField(track.id, "v-kick");
    track.soundIndex = 0;
    track.steps[0].on = 1;
    track.steps[0].lockCount = 1;
    track.steps[0].locks[0] = {static_cast<std::uint8_t>(paramIndexById(MachineKind::Drum, "res_decay")), 0.5f};
    track.steps[4].on = 1;
    track.steps[4].slide = 1;
    const JsonValue saved = parseBytes(serialiseProjectPackage(*project, SamplePool{}));
    const std::string grid = "/audition/ext/com.tavimorra.steps~11/voices/v-kick/steps/";
    const JsonValue* extensions = valueAtPointer(saved, "/audition/extensions");
    ASSERT_NE(extensions, nullptr);
    ASSERT_EQ(writeJson(*extensions), R"(["com.tavimorra.steps/1","com.orvandell.voices/1",)"
                                      R"("com.orvandell.per-note-params/1","com.orvandell.slide/1"])");

    const auto wordsOf = [](const Diagnostics& said) {
        std::vector<std::string> words;
        for (const Diagnostic& d : said) words.push_back(d.code + " " + d.pointer + ": " + d.message);
        return words;
    };
    struct Case {
        const char* step;
        const char* member;    // taken out of the step in the grid
        const char* list;      // the file's extensions; null for the list as saved
        const char* declared;  // the save's: the file's list, then what the grid's notes use, then the kept members
    };
    const std::string asSaved = writeJson(*extensions);
    const Case cases[] = {
        {"0", "locks", nullptr, asSaved.c_str()},
        {"4", "slide", nullptr, asSaved.c_str()},
        {"0", "locks", R"(["com.tavimorra.steps/1"])",
         R"(["com.tavimorra.steps/1","com.orvandell.voices/1","com.orvandell.slide/1","com.orvandell.per-note-params/1"])"},
        {"4", "slide", R"(["com.tavimorra.steps/1"])",
         R"(["com.tavimorra.steps/1","com.orvandell.voices/1","com.orvandell.per-note-params/1","com.orvandell.slide/1"])"},
    };
    for (const auto& [step, member, list, expected] : cases) {
        SCOPED_TRACE(std::string(member) + " " + (list != nullptr ? list : "(as saved)"));
        JsonValue edited = saved;
        JsonValue* holder = valueAtPointer(edited, grid + step);
        ASSERT_NE(holder, nullptr);
        ASSERT_EQ(std::erase_if(holder->members, [&](const JsonMember& m) { return m.key == member; }), 1u);
        if (list != nullptr) *valueAtPointer(edited, "/audition/extensions") = parsedJson(list);

        auto opened = makeProjectRecord();
        SamplePool pool;
        Diagnostics first;
        std::string error;
        ASSERT_TRUE(loadProjectBytes(bytesOf(toPrettyJson(edited)), *opened, pool, &error, &first)) << error;
        // A list that names all the notes use leaves nothing to say.
        if (list == nullptr) {
            EXPECT_EQ(wordsOf(first), std::vector<std::string>{});
        }

        const Bytes resaved = serialiseProjectPackage(*opened, pool);
        const JsonValue document = parseBytes(resaved);
        const JsonValue* declared = valueAtPointer(document, "/audition/extensions");
        ASSERT_NE(declared, nullptr);
        EXPECT_EQ(writeJson(*declared), expected);

        auto reopened = makeProjectRecord();
        SamplePool again;
        Diagnostics second;
        ASSERT_TRUE(loadProjectBytes(resaved, *reopened, again, &error, &second)) << error;
        EXPECT_EQ(wordsOf(second), std::vector<std::string>{});
        EXPECT_EQ(serialiseProjectPackage(*reopened, again), resaved);
    }
}

// A newer build may declare extensions this one cannot read. A save keeps each list as the file
// had it and declares after it every extension the saved document uses that the list does not
// name, so that its reopen finds nothing undeclared and says nothing the open did not.
TEST(SerialiseProjectPackage, AnOpenedExtensionListIsKeptAndWhatTheSaveUsesFollowsIt) {
    DemoFixture demo;
    demo.project->seed = 7;
    const JsonValue saved = parseBytes(serialiseProjectPackage(*demo.project, demo.pool));
    // What the demo's audition uses: the grid's own extension and every feature of its notes.
    const std::string grooveUses = R"("com.tavimorra.steps/1","com.orvandell.voices/1",)"
                                   R"("com.orvandell.per-note-params/1","com.orvandell.note-random/1")";
    ASSERT_EQ(writeJson(*valueAtPointer(saved, "/audition/extensions")), "[" + grooveUses + "]");
    struct Case {
        const char* holder;    // the object whose "extensions" the file gives
        const char* opened;    // the file's list; null when the file has none
        std::string expected;  // the save's list
    };
    const Case cases[] = {
        {"/audition", R"(["com.tavimorra.steps/1","x/abc"])",
         R"(["com.tavimorra.steps/1","x/abc","com.orvandell.voices/1",)"
         R"("com.orvandell.per-note-params/1","com.orvandell.note-random/1"])"},
        {"/audition", R"(["foo"])", R"(["foo",)" + grooveUses + "]"},
        {"/audition", R"([""])", R"(["",)" + grooveUses + "]"},
        {"/audition", R"([5])", R"([5,)" + grooveUses + "]"},
        // Declared at another version, an extension is declared.
        {"/audition", R"(["com.orvandell.voices/2"])",
         R"(["com.orvandell.voices/2","com.tavimorra.steps/1","com.orvandell.per-note-params/1",)"
         R"("com.orvandell.note-random/1"])"},
        {"/audition", "[]", "[" + grooveUses + "]"},
        {"/audition", nullptr, "[" + grooveUses + "]"},
        {"", R"(["foo"])", R"(["foo","com.orvandell.audition/1"])"},
        {"", R"(["x/abc",7])", R"(["x/abc",7,"com.orvandell.audition/1"])"},
        {"", "[]", R"(["com.orvandell.audition/1"])"},
        {"", nullptr, R"(["com.orvandell.audition/1"])"},
    };
    const auto newWords = [](const Diagnostics& first, const Diagnostics& second) {
        std::vector<std::string> words;
        for (const Diagnostic& word : second)
            if (std::none_of(first.begin(), first.end(), [&](const Diagnostic& d) {
                    return d.pointer == word.pointer && d.message == word.message;
                }))
                words.push_back(word.pointer + ": " + word.message);
        return words;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.holder) + " " + (c.opened != nullptr ? c.opened : "(none)"));
        JsonValue edited = saved;
        JsonValue* holder = valueAtPointer(edited, c.holder);
        ASSERT_NE(holder, nullptr);
        std::erase_if(holder->members, [](const JsonMember& m) { return m.key == "extensions"; });
        if (c.opened != nullptr) setJsonMember(*holder, "extensions", parsedJson(c.opened));

        auto opened = makeProjectRecord();
        SamplePool pool;
        Diagnostics first;
        std::string error;
        ASSERT_TRUE(loadProjectBytes(bytesOf(toPrettyJson(edited)), *opened, pool, &error, &first)) << error;

        const Bytes resaved = serialiseProjectPackage(*opened, pool);
        const JsonValue document = parseBytes(resaved);
        const JsonValue* declared = valueAtPointer(document, std::string(c.holder) + "/extensions");
        ASSERT_NE(declared, nullptr);
        EXPECT_EQ(writeJson(*declared), c.expected);

        auto reopened = makeProjectRecord();
        SamplePool again;
        Diagnostics second;
        ASSERT_TRUE(loadProjectBytes(resaved, *reopened, again, &error, &second)) << error;
        EXPECT_EQ(newWords(first, second), std::vector<std::string>{});
        EXPECT_EQ(serialiseProjectPackage(*reopened, again), resaved);
    }
}

// A kit opened as a project whose audition is no clip: the open keeps it as written, and a kit
// writes no audition while its groove is empty, so the save holds it as read (not a fresh clip
// holding its notes, which would reopen with words the open did not say) until the groove changes.
TEST(SerialiseProjectPackage, AKitsAuditionThatIsNoClipIsKeptAsWritten) {
    const std::string audition = R"({"notes": [{"amount": 0.7}]})";
    const std::string kit = R"({"kind": "instance", "spec": "1.0", "plugin": "tavimorra", "formatVersion": 1,
        "state": {"sounds": {"s-kick": {"name": "Kick", "machine": "drum"}},
                  "voices": {"v-kick": {"order": 0, "sound": "s-kick"}}},
        "audition": )" + audition + "}";
    struct Case {
        const char* what;
        float bpm;                  // the tempo set after the open, 0 for none
        const char* savedAudition;  // the save's audition, or null for a fresh clip
    };
    const Case cases[] = {
        {"the groove as opened", 0.0f, R"({"notes":[{"amount":0.7}]})"},
        {"the tempo edited", 131.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto opened = makeProjectRecord();
        SamplePool pool;
        Diagnostics first;
        std::string error;
        ASSERT_TRUE(loadProjectBytes(bytesOf(kit), *opened, pool, &error, &first)) << error;
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const Diagnostic& d) {
            return d.pointer == "/audition" && d.message == "The audition is not a clip; kept as written, not offered";
        })) << joinDiagnosticMessages(first);
        if (c.bpm > 0.0f) opened->part.bpm = c.bpm;

        const Bytes saved = serialiseProjectPackage(*opened, pool);
        const JsonValue document = parseBytes(saved);
        const JsonValue* written = valueAtPointer(document, "/audition");
        ASSERT_NE(written, nullptr);
        if (c.savedAudition != nullptr) {
            EXPECT_EQ(writeJson(*written), c.savedAudition);
        } else {
            EXPECT_EQ(jsonStringOr(*written, "kind", ""), "clip");
        }

        auto reopened = makeProjectRecord();
        SamplePool again;
        Diagnostics second;
        ASSERT_TRUE(loadProjectBytes(saved, *reopened, again, &error, &second)) << error;
        if (c.savedAudition != nullptr) {
            for (const Diagnostic& word : second)
                EXPECT_TRUE(std::any_of(first.begin(), first.end(), [&](const Diagnostic& d) {
                    return d.pointer == word.pointer && d.message == word.message;
                })) << word.pointer << " " << word.message;
        }
        EXPECT_EQ(reopened->part.bpm, c.bpm > 0.0f ? c.bpm : 120.0f);
        EXPECT_EQ(serialiseProjectPackage(*reopened, again), saved);
    }
}

TEST(WriteProjectFile, WritesTheFileAndReportsFailures) {
    DemoFixture demo;
    TempFolder folder;
    const std::string path = folder.file("demo.project.tavi");
    std::string error;
    ASSERT_TRUE(writeProjectFile(path, *demo.project, demo.pool, &error)) << error;
    EXPECT_EQ(readFileBytes(path), serialiseProjectPackage(*demo.project, demo.pool));

    EXPECT_FALSE(writeProjectFile(folder.file("missing/x.tavi"), *demo.project, demo.pool, &error));
    EXPECT_EQ(error, "cannot open output file");
}

TEST(WriteProjectFile, NoPackageLeavesTheFileAlone) {
    DemoFixture demo;
    TempFolder folder;
    const std::string path = folder.file("demo.project.tavi");
    writeFileBytes(path, bytesOf("the old project"));
    // An entry carried over from a file that the archive writer refuses to write again.
    demo.pool.keptEntries.push_back({"../outside.txt", bytesOf("x"), false});
    std::string error;
    EXPECT_FALSE(writeProjectFile(path, *demo.project, demo.pool, &error));
    EXPECT_EQ(error, "Unsafe entry name (/../outside.txt)");
    EXPECT_EQ(readFileBytes(path), bytesOf("the old project"));
    EXPECT_TRUE(serialiseProjectPackage(*demo.project, demo.pool).empty());
}

}  // namespace
}  // namespace tavi::tm
