/*
 * Opens old-format projects, as plain JSON or as a zip archive, and checks what reaches the
 * project record, the sample pool, the error text and the diagnostics. Most tests load into an
 * Editor that already holds recognisable state, so a refused open can be checked for changing
 * nothing and an accepted one for clearing what was there. Several tests then serialise the loaded
 * project and pool together and open the result in a second Editor, which shows whether the save
 * holds what the first open reported. Diagnostics are matched by pointer and exact wording in many
 * places, so a changed message in the loader needs its table row changed too.
 */
#include "documents/project/project_loader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "documents/legacy/find_zip_entry.h"
#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "documents/state/fnv1a_bytes.h"
#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/model/sample_table.h"
#include "engine/param_catalogue.h"
#include "engine/samples/sample_loading.h"
#include "engine/samples/sample_table_builder.h"
#include "storage/zip/zip_reader.h"
#include "tests/documents/project_compare.h"
#include "tests/documents/project_file_support.h"

namespace tavi {
namespace {

using tm::Project;
using tm::SamplePool;
using tm::testing::Bytes;
using tm::testing::bytesOf;
using tm::testing::testWav;
using tm::testing::zipOf;

// Three slots: two whose audio the archive has and one it lacks.
const char* const kProjectJson = R"({
  "name": "Old song",
  "patterns": [{ "numTracks": 1, "tracks": [{ "id": "kick", "soundIndex": 0, "steps": [{ "i": 0 }] }],
                 "kit": { "name": "Old kit", "sounds": [{ "machine": "sample", "id": "bd", "name": "Kick" }] } }],
  "samples": [{ "name": "kick.wav" }, { "name": "snare.wav" }, { "name": "hat.wav" }]
})";

// The editor's project and pool before an open: whatever an open leaves untouched must stay so.
struct Editor {
    // A load writes into this record through a reference, so the pointer itself stays the same
    // across opens.
    std::unique_ptr<Project> project = tm::makeProjectRecord();
    SamplePool pool;
    // Borrowed from pool.samples[0], not owned. It serves as an identity check after a refused
    // open; a successful open may release the sample it points to.
    const tm::Sample* firstSample = nullptr;

    // Each value set here is one that expectUntouched reads back, so the two have to change
    // together.
    Editor() {
        tm::copyToField(project->name, "current");
        project->seed = 77;
        project->slotCount = 1;
        // EXPECT is used because the ASSERT macros return from the enclosing function in a way a
        // constructor does not allow.
        EXPECT_TRUE(tm::loadSlotFromWavBytes(pool, 0, testWav(9)));
        firstSample = pool.samples[0].get();
        // An object here differs from the Null document that a successful legacy open leaves, so
        // clearing it by mistake would show.
        pool.openedDocument = tm::makeJsonObject();
        pool.preservedFields.push_back({{"extra"}, tm::JsonValue{}, ""});
        pool.keptEntries.push_back({"keep.txt", {1, 2, 3}, false});
    }

    // Loads over this editor's own project and pool, and may be called again on the same Editor.
    // Tests that look at the outcome alone leave diagnostics null.
    bool open(const Bytes& bytes, std::string& error, tm::Diagnostics* diagnostics = nullptr) {
        return tm::loadProjectBytes(bytes, *project, pool, &error, diagnostics);
    }

    // The ASSERT below leaves this function but not the caller's, so a loop around it goes on
    // after a failure unless it looks for one itself.
    void expectUntouched() const {
        EXPECT_STREQ(project->name, "current");
        EXPECT_EQ(project->seed, 77u);
        EXPECT_EQ(project->slotCount, 1);
        // This has to be fatal, since the next check indexes the first sample.
        ASSERT_EQ(pool.samples.size(), 1u);
        // Comparing the address catches a sample that was decoded again from the same bytes, which
        // a comparison of the audio would miss.
        EXPECT_EQ(pool.samples[0].get(), firstSample);
        EXPECT_EQ(pool.openedDocument.kind, tm::JsonKind::Object);
        EXPECT_EQ(pool.preservedFields.size(), 1u);
        EXPECT_EQ(pool.keptEntries.size(), 1u);
    }
};

// Whole, this archive must open even though it has no hat.wav, because missing audio costs a slot
// its sound and not the project its open. The truncation test depends on that: full length
// succeeds, anything shorter fails.
Bytes legacyArchive() {
    return zipOf({{"project.json", bytesOf(kProjectJson), true},
                  {"samples/kick.wav", testWav(1), false},
                  {"samples/snare.wav", testWav(2, 100, true), true},
                  {"notes.txt", bytesOf("not carried over"), false}});
}

// The rows fail at different depths: an unreadable archive, a missing or broken document, a wrong
// kind, an unknown machine, no track in use. Whatever the depth, no partial result may show in the
// caller's project or pool.
TEST(LegacyProjectOpen, FailuresLeaveTheEditorAsItWas) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;  // empty: any text will do
    };
    // The three bytes of the UTF-8 byte order mark. With them in front the clip document must
    // still be refused for its kind, not for unexpected text at its start.
    const Bytes bom = {0xEF, 0xBB, 0xBF};
    Bytes clipWithBom = bom;
    for (const char c : std::string(R"({"kind":"clip"})")) clipWithBom.push_back(static_cast<std::uint8_t>(c));
    // A kind that is not text has no name to quote, so the message shows a question mark instead.
    // The broken archive starts with the zip signature, which sends it down the archive road
    // before it fails. The rows on numTracks show that listed tracks do not count by themselves:
    // the number decides, and the message tells an absent number, 0 and -2 apart.
    const Case cases[] = {
        {"clip document", bytesOf(R"({"kind": "clip", "patterns": []})"),
         "A clip document is not a Tavimorra state (/kind)"},
        {"kind that is not text", bytesOf(R"({"kind": 3})"), "A ? document is not a Tavimorra state (/kind)"},
        // A byte order mark is skipped on either road, as the kit files skip it.
        {"byte order mark", clipWithBom, "A clip document is not a Tavimorra state (/kind)"},
        {"empty file", {}, "empty document"},
        {"array root", bytesOf("[1, 2]"), "root is not an object"},
        {"unknown machine", bytesOf(R"({"patterns": [{"kit": {"sounds": [{"machine": "xyz", "name": "Bd"}]}}]})"),
         "pattern 0: sound 0 (\"Bd\") uses unknown machine \"xyz\""},
        {"archive without project.json", zipOf({{"samples/kick.wav", testWav(1), false}}),
         "package is missing project.json"},
        {"archive whose project is not JSON", zipOf({{"project.json", bytesOf("{\"name\": "), false}}), ""},
        {"archive that does not read", bytesOf(std::string("PK\x03\x04", 4) + "broken"), ""},
        // No track in use: nothing would play, and the save would hold no voice, which no open takes.
        {"tracks without numTracks", bytesOf(R"({"patterns": [{"tracks": [{"id": "kick", "steps": [{"i": 0}]}]}]})"),
         "The project has no track in use (no \"numTracks\"); there is nothing this build can load"},
        {"numTracks 0", bytesOf(R"({"patterns": [{"numTracks": 0, "tracks": [{"id": "kick"}]}]})"),
         "The project has no track in use (\"numTracks\" is 0); there is nothing this build can load"},
        {"negative numTracks", bytesOf(R"({"patterns": [{"numTracks": -2, "tracks": [{"id": "kick"}]}]})"),
         "The project has no track in use (\"numTracks\" is -2); there is nothing this build can load"},
        {"samples and no pattern", bytesOf(R"({"samples": [{"name": "kick.wav"}]})"),
         "The project has no track in use (no pattern); there is nothing this build can load"},
        {"empty object", bytesOf("{}"),
         "The document is not a project this program can read: it has neither patterns nor samples"},
        {"archive whose project has no track",
         zipOf({{"project.json", bytesOf(R"({"patterns": [{"numTracks": 0}]})"), false}}),
         "The project has no track in use (\"numTracks\" is 0); there is nothing this build can load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Editor for each row keeps damage done by one case from showing up as a failure
        // of the next.
        Editor editor;
        std::string error;
        EXPECT_FALSE(editor.open(c.bytes, error));
        // An empty expectation still demands that some reason is given; it leaves just the wording
        // open.
        if (c.error.empty()) {
            EXPECT_FALSE(error.empty());
        } else {
            EXPECT_EQ(error, c.error);
        }
        editor.expectUntouched();
    }
}

// Calls the legacy loader directly to see the diagnostic behind the refusal. The error texts in
// the table above end in "(/kind)", while the diagnostic keeps the message and the pointer apart.
TEST(LegacyProjectOpen, OtherKindIsOneErrorDiagnostic) {
    const std::unique_ptr<Project> project = tm::makeProjectRecord();
    SamplePool pool;
    tm::Diagnostics diagnostics;
    std::string error;
    EXPECT_FALSE(tm::loadLegacyProject(bytesOf(R"({"kind": "instance-ish"})"), *project, pool, &diagnostics, error));
    // Fatal, because the checks below index the first diagnostic.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].severity, tm::Severity::Error);
    EXPECT_EQ(diagnostics[0].code, "not-an-instance");
    EXPECT_EQ(diagnostics[0].pointer, "/kind");
    EXPECT_EQ(diagnostics[0].message, "A instance-ish document is not a Tavimorra state");
}

// Cuts the archive at each length from 0 to one byte short of whole. A zip ends with the record
// that locates its directory, so each of these cuts damages that record or removes it. One Editor
// serves all lengths, so a change left by any failed open would be seen.
TEST(LegacyProjectOpen, EveryTruncationOfAnArchiveFailsCleanly) {
    const Bytes archive = legacyArchive();
    Editor editor;
    for (std::size_t length = 0; length < archive.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::string error;
        // The bytes are copied into a buffer of the cut length, so a read past the cut leaves the
        // buffer instead of finding the rest of the archive there.
        ASSERT_FALSE(editor.open(Bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(length)), error));
        EXPECT_FALSE(error.empty());
        editor.expectUntouched();
        // Failures inside expectUntouched do not end this loop, so without the break one fault
        // would be reported again for each remaining length.
        if (::testing::Test::HasFailure()) break;
    }
    std::string error;
    // The whole archive opens in the same Editor after all the refusals, which shows that the cuts
    // caused them and not the archive itself.
    EXPECT_TRUE(editor.open(archive, error)) << error;
}

// Slots whose audio cannot be had each give one warning and play silent; the rest load.
TEST(LegacyProjectOpen, SlotsWithoutReadableAudioPlaySilent) {
    // Slots 0 and 4 have audio. Slot 1 names an entry the archive lacks, slot 2 has an empty name,
    // and slot 3 has an entry that begins like a WAV file but does not decode. The good slot at
    // the end shows that loading goes on past the bad ones. The samples are bare strings here, a
    // form accepted beside objects with a name.
    const Bytes archive = zipOf({{"project.json",
                                  bytesOf(R"({"patterns": [{"numTracks": 1, "tracks": [{"id": "kick"}]}],
                                             "samples": ["kick.wav", "gone.wav", "", "junk.wav", "snare.wav"]})"),
                                  true},
                                 {"samples/kick.wav", testWav(1), false},
                                 {"samples/junk.wav", bytesOf("RIFF but not audio"), false},
                                 {"samples/snare.wav", testWav(2), false}});
    const std::unique_ptr<Project> project = tm::makeProjectRecord();
    SamplePool pool;
    tm::Diagnostics diagnostics;
    std::string error;
    ASSERT_TRUE(tm::loadLegacyProject(archive, *project, pool, &diagnostics, error)) << error;
    ASSERT_EQ(project->slotCount, 5);
    ASSERT_EQ(pool.samples.size(), 5u);
    for (const std::size_t loaded : {0u, 4u}) {
        ASSERT_TRUE(pool.samples[loaded]);
        EXPECT_GT(pool.samples[loaded]->frames, 0) << loaded;
    }
    // The pool keeps the file's own bytes beside the decoded frames, and these must equal the
    // archive's entry byte for byte.
    EXPECT_EQ(pool.samples[0]->fileBytes, testWav(1));

    struct Expected {
        std::size_t slot;
        const char* message;
    };
    // The name enters the message as it stands, so the empty one reads "for ;" and the pointer is
    // what tells the slot.
    const Expected expected[] = {{1, "No readable audio for gone.wav; the sample plays silent"},
                                 {2, "No readable audio for ; the sample plays silent"},
                                 {3, "No readable audio for junk.wav; the sample plays silent"}};
    // Fatal, because the loop indexes both lists by the same i.
    ASSERT_EQ(diagnostics.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const std::size_t slot = expected[i].slot;
        EXPECT_EQ(diagnostics[i].severity, tm::Severity::Warning);
        EXPECT_EQ(diagnostics[i].code, "missing-asset");
        // The pointer counts slots, not warnings: the third warning, at i = 2, belongs to slot 3
        // and reads "/samples/3".
        EXPECT_EQ(diagnostics[i].pointer, "/samples/" + std::to_string(slot));
        EXPECT_EQ(diagnostics[i].message, expected[i].message);
        // A silent slot must be a sample with zero frames here, not a null pointer, and the next
        // line reads through it.
        ASSERT_TRUE(pool.samples[slot]) << slot;
        EXPECT_EQ(pool.samples[slot]->frames, 0) << slot;
    }
}

// An archive whose 64 slots all name its one sample.
Bytes sharedSampleArchive(const Bytes& wav) {
    std::string names;
    // Each name after the first brings its comma along, so the list has no trailing comma that
    // would break the JSON.
    for (std::size_t i = 0; i < tm::kSampleSlotCount; ++i) names += i == 0 ? "\"one.wav\"" : ", \"one.wav\"";
    const std::string project =
        R"({"patterns": [{"numTracks": 1, "tracks": [{"id": "kick"}]}], "samples": [)" + names + "]}";
    return zipOf({{"project.json", bytesOf(project), true}, {"samples/one.wav", wav, false}});
}

// Guards against an entry being used up by the first slot that names it: one archive entry must
// supply 64 slots, each with the decoded frames and the file's bytes.
TEST(LegacyProjectOpen, SlotsNamingOneSampleAllGetItsAudio) {
    const Bytes wav = testWav(4, 500, true);
    Editor editor;
    std::string error;
    tm::Diagnostics diagnostics;
    ASSERT_TRUE(editor.open(sharedSampleArchive(wav), error, &diagnostics)) << error;
    EXPECT_TRUE(diagnostics.empty()) << tm::joinDiagnosticMessages(diagnostics);
    // Checked before the loop, which compares each slot with the first one.
    ASSERT_EQ(editor.pool.samples.size(), tm::kSampleSlotCount);
    for (const auto& sample : editor.pool.samples) {
        EXPECT_EQ(sample->frames, 500);
        EXPECT_EQ(sample->fileBytes, wav);
        EXPECT_EQ(sample->left, editor.pool.samples[0]->left);
    }
}

TEST(LegacyProjectOpen, AudioOverTheBudgetIsRefusedBeforeDecoding) {
    // 4 MiB of 8-bit frames decode to 16 MiB of floats: 64 slots of it would take 1 GiB.
    Editor editor;
    std::string error;
    // The archive holds the sample once, and counted once it would take 16 MiB and pass. The
    // refusal shows that the budget counts each slot that names it: 64 times 16 MiB is 1024 MiB,
    // against a limit of 512.
    EXPECT_FALSE(editor.open(sharedSampleArchive(tm::testing::eightBitWav(4u << 20)), error));
    EXPECT_EQ(error, "the project's audio is larger than 512 MiB");
    editor.expectUntouched();
}

// An archive made by another zip program, opened from a file like the editor does; then saved.
TEST(LegacyProjectOpen, ArchiveOfAnotherZipProgramOpensAndSavesAsCurrentFormat) {
    // The exit status tells whether the tool is there. Without it the test is skipped, since an
    // archive from the test's own zip helper would not show that another program's archives open.
    if (tm::testing::run("zip -v > /dev/null") != 0) GTEST_SKIP() << "zip is not installed";
    const tm::testing::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "samples");
    tm::testing::writeFileBytes(folder.file("project.json"), bytesOf(kProjectJson));
    tm::testing::writeFileBytes(folder.file("samples/kick.wav"), testWav(1));
    tm::testing::writeFileBytes(folder.file("samples/snare.wav"), testWav(2, 100, true));
    tm::testing::writeFileBytes(folder.file("notes.txt"), bytesOf("not carried over"));
    // Zipping from inside the folder stores names such as samples/kick.wav, without the temporary
    // path in front, which is how the loader looks for them. The -r option also stores an entry
    // for the samples folder itself, which the open has to pass over. The quotes keep a path with
    // spaces in one piece.
    ASSERT_EQ(tm::testing::run("cd '" + folder.path().string() +
                               "' && zip -q -r old.tvp project.json samples notes.txt"),
              0);
    const std::string path = folder.file("old.tvp");
    // Read separately because the seed is checked below against a hash of the whole file.
    const Bytes bytes = tm::testing::readFileBytes(path);

    Editor editor;
    tm::Diagnostics diagnostics;
    std::string error;
    ASSERT_TRUE(tm::loadProjectFile(path, *editor.project, editor.pool, &error, &diagnostics)) << error;
    const Project& project = *editor.project;
    EXPECT_STREQ(project.name, "Old song");
    EXPECT_EQ(project.part.numTracks, 1);
    ASSERT_EQ(project.slotCount, 3);
    ASSERT_EQ(editor.pool.samples.size(), 3u);
    EXPECT_EQ(editor.pool.samples[0]->fileBytes, testWav(1));
    EXPECT_EQ(editor.pool.samples[1]->fileBytes, testWav(2, 100, true));
    EXPECT_EQ(editor.pool.samples[1]->frames, 100);
    // This is hat.wav, which was not written to the folder; the single warning below belongs to
    // it.
    EXPECT_EQ(editor.pool.samples[2]->frames, 0);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].pointer, "/samples/2");

    // The seed comes from the file alone, so a second open agrees.
    EXPECT_EQ(project.seed, tm::fnv1aBytes(bytes.data(), bytes.size()));
    // The hash covers the archive's bytes, not the song's content, and the seed of 77 that each
    // Editor starts with must have no influence on it.
    Editor again;
    ASSERT_TRUE(tm::loadProjectFile(path, *again.project, again.pool, &error)) << error;
    EXPECT_EQ(again.project->seed, project.seed);

    // Nothing of the old file is kept: the next save is a plain current project.
    EXPECT_EQ(editor.pool.openedDocument.kind, tm::JsonKind::Null);
    // The Editor started with one item in each of these lists, so finding them empty proves that
    // the open cleared them.
    EXPECT_TRUE(editor.pool.preservedFields.empty());
    EXPECT_TRUE(editor.pool.keptEntries.empty());
    const Bytes saved = tm::serialiseProjectPackage(project, editor.pool);
    // With audio to carry, the save is an archive. The JSON project in the next test has none and
    // is saved as a bare document.
    ASSERT_TRUE(tm::isZipMagic(saved.data(), saved.size()));
    const tm::ZipReadResult archive = tm::readZip(saved.data(), saved.size(), nullptr, tm::kProjectZipLimits);
    ASSERT_TRUE(archive.ok);
    ASSERT_EQ(archive.entries.size(), 3u);  // the document and the two samples with audio
    // The document comes first, which is why the loop below starts at 1.
    EXPECT_EQ(archive.entries[0].name, "instance.json");
    // Searching backwards from position 0 can match only at the start of the name, so rfind
    // returning 0 is a prefix test.
    for (std::size_t i = 1; i < archive.entries.size(); ++i)
        EXPECT_EQ(archive.entries[i].name.rfind("assets/", 0), 0u) << archive.entries[i].name;
    EXPECT_EQ(tm::findZipEntry(archive.entries, "notes.txt"), nullptr);

    Editor reopened;
    ASSERT_TRUE(reopened.open(saved, error)) << error;
    EXPECT_STREQ(reopened.project->name, "Old song");
    // Two are enough for the index used next. Whether the silent third slot gets a place in the
    // pool after a reopen is left open.
    ASSERT_GE(reopened.pool.samples.size(), 2u);
    EXPECT_EQ(reopened.pool.samples[1]->fileBytes, testWav(2, 100, true));
}

// Plain JSON brings no audio along: its slots stay silent, told as an archive's slots without
// their audio are, and the table and the save cope. The save's reopen says nothing new.
TEST(LegacyProjectOpen, JsonProjectOpensWithSilentSlots) {
    const Bytes bytes = bytesOf(kProjectJson);
    Editor editor;
    tm::Diagnostics diagnostics;
    std::string error;
    ASSERT_TRUE(editor.open(bytes, error, &diagnostics)) << error;
    const Project& project = *editor.project;
    EXPECT_STREQ(project.name, "Old song");
    EXPECT_EQ(project.slotCount, 3);
    EXPECT_EQ(project.seed, tm::fnv1aBytes(bytes.data(), bytes.size()));
    std::vector<std::string> said;
    // Joining code, pointer and message into one string lets a single comparison cover number,
    // order and wording, and prints the whole list when it fails.
    for (const tm::Diagnostic& d : diagnostics) said.push_back(d.code + " " + d.pointer + " " + d.message);
    EXPECT_EQ(said, (std::vector<std::string>{
                        "missing-asset /samples/0 No readable audio for kick.wav; the sample plays silent",
                        "missing-asset /samples/1 No readable audio for snare.wav; the sample plays silent",
                        "missing-asset /samples/2 No readable audio for hat.wav; the sample plays silent"}));
    EXPECT_EQ(editor.pool.openedDocument.kind, tm::JsonKind::Null);
    EXPECT_TRUE(editor.pool.preservedFields.empty());
    EXPECT_TRUE(editor.pool.keptEntries.empty());
    // Either form of silence is accepted here, a null pointer or a sample of zero frames, and the
    // table built next has to cope with both.
    for (const auto& sample : editor.pool.samples) EXPECT_TRUE(!sample || sample->frames == 0);

    tm::SampleTable table;
    tm::buildSampleTable(editor.pool, table, project.slots);
    // Covers the whole table and not just the three slots in use: entries 3 to 63 must be empty as
    // well.
    for (std::size_t i = 0; i < tm::kSampleSlotCount; ++i) EXPECT_EQ(table[i].frames, 0) << i;

    const Bytes saved = tm::serialiseProjectPackage(project, editor.pool);
    ASSERT_FALSE(saved.empty());
    EXPECT_FALSE(tm::isZipMagic(saved.data(), saved.size()));
    // With no audio saved beside it, the document must not refer to any.
    EXPECT_EQ(tm::testing::textOf(saved).find("asset:"), std::string::npos);
    Editor reopened;
    tm::Diagnostics again;
    ASSERT_TRUE(reopened.open(saved, error, &again)) << error;
    EXPECT_EQ(reopened.project->slotCount, 3);
    // All three slots survive the save without audio, so the second open has to give the same
    // three warnings; a smaller number would mean that the save dropped a slot.
    ASSERT_EQ(again.size(), 3u) << tm::joinDiagnosticMessages(again);
    for (const tm::Diagnostic& d : again) EXPECT_EQ(d.code, "missing-asset") << d.message;
}

// An older file changes format at its first save, so a value the open replaces is gone after it:
// each one is told at its member with what plays and what that save writes.
TEST(LegacyProjectOpen, ReplacedNumbersAreToldAsTheyPlayAndSave) {
    // One odd value per row, placed in an otherwise small project. Text limits are in bytes: the
    // long name is 30 letters and nine two-byte characters, 48 bytes against a limit of 47.
    // Cutting at 47 would split the ninth character, so eight stay and 46 bytes are saved.
    struct Case {
        std::string pattern;  // members of the pattern beside one track in use
        std::string track;    // members of that track
        // Places count in the file's order, whatever happens to the items before. The step with
        // "i": 4 is listed first and so is steps/0, and a destination listed after one on the
        // unusable track 9 is still dests/1.
        std::string pointer;
        // The value is quoted as the file spells it. 1e39 is a finite double but too large for a
        // float, and the word for it is "Out of range", not "Not a finite number".
        std::string message;
    };
    const std::string track = "/patterns/0/tracks/0";
    // The replacement is not simply the nearest limit. For bpm, NaN gives 120 and -Infinity gives
    // 40; for rateDiv, 1e9 gives 9 but 1e10, which no longer fits a 32-bit integer, gives 5; a
    // note of -Infinity gives 60. The numTracks value 4294967297 is 2 to the 32nd plus 1, so
    // cutting it to 32 bits would leave a harmless-looking 1; the row demands 8 and a word about
    // it.
    const Case cases[] = {
        {R"("bpm": -NaN)", "", "/patterns/0/bpm", "Not a number (-NaN); played and saved as 120"},
        {R"("bpm": -Infinity)", "", "/patterns/0/bpm", "Not a finite number (-Infinity); played and saved as 40"},
        {"", R"("gain": -Infinity)", track + "/gain", "Not a finite number (-Infinity); played and saved as 0"},
        {"", R"("pan": 1e39)", track + "/pan", "Out of range (1e39); played and saved as 1"},
        {"", R"("pan": -NaN)", track + "/pan", "Not a number (-NaN); played and saved as 0"},
        {"", R"("length": 70000)", track + "/length", "Out of range (70000); played and saved as 16"},
        {"", R"("length": 0)", track + "/length", "Out of range (0); played and saved as 1"},
        // The reader and the range of the controls both move these: one word, from the file's
        // value to the saved one.
        {"", R"("length": -5)", track + "/length", "Out of range (-5); played and saved as 1"},
        {"", R"("length": 1e-320)", track + "/length", "Not a whole number (1e-320); played and saved as 1"},
        {R"("length": -70000)", "", "/patterns/0/length", "Out of range (-70000); played and saved as 1"},
        {R"("kit": {"sounds": [{}], "macros": [{"dests": [{"track": 0, "param": "res_tune", "target": -NaN}]}]})", "",
         "/patterns/0/kit/macros/0/dests/0/target", "Not a number (-NaN); played and saved as 20"},
        {"", R"("steps": [{"i": 4, "lengthTicks": 0}, {"i": 0}])", track + "/steps/0/lengthTicks",
         "Out of range (0); played and saved as 1"},
        {"", R"("steps": [{"i": 0, "locks": [{"param": "nope", "value": 1}, {"param": "res_tune", "value": 500}]}])",
         track + "/steps/0/locks/1/value", "Out of range (500); played and saved as 400"},
        {R"("kit": {"sounds": [{}], "macros": [{"dests": [{"track": 9}, {"track": 0, "param": "res_tune", "target": 1e6}]}]})", "",
         "/patterns/0/kit/macros/0/dests/1/target", "Out of range (1e6); played and saved as 400"},
        {R"("numTracks": 4294967297)", "", "/patterns/0/numTracks",
         "Out of range (4294967297); played and saved as 8"},
        {"", R"("chokeGroup": 1000)", track + "/chokeGroup", "Out of range (1000); played and saved as no group"},
        {"", R"("soundIndex": 100)", track + "/soundIndex", "Out of range (100); played and saved as no sound"},
        {"", R"("rate": 2.5)", track + "/rate", "Not a whole number (2.5); played and saved as 2"},
        {"", R"("gain": "loud")", track + "/gain", "Not a number (\"loud\"); played and saved as 1"},
        {"", R"("swing": -Infinity)", track + "/swing", "Not a finite number (-Infinity); played and saved as -1"},
        {"", R"("lfos": [{"dest": "res_tune", "sync": true, "rateDiv": 1e9}])", track + "/lfos/0/rateDiv",
         "Out of range (1e9); played and saved as 9"},
        {"", R"("lfos": [{"dest": "res_tune", "sync": true, "rateDiv": 1e10}])", track + "/lfos/0/rateDiv",
         "Out of range (1e10); played and saved as 5"},
        {"", R"("steps": [{"i": 0, "note": -Infinity}])", track + "/steps/0/note",
         "Not a finite number (-Infinity); played and saved as 60"},
        {"", R"("steps": [{"i": 16}])", track + "/steps/0/i", "Out of range (16); played and saved as none"},
        {R"("numTracks": 12)", "", "/patterns/0/numTracks", "Out of range (12); played and saved as 8"},
        {R"("muteMask": 256)", "", "/patterns/0/muteMask", "Out of range (256); played and saved as 0"},
        {R"("kit": {"sounds": [{"machine": "sample", "layers": {"zones": [{"slot": 0, "velMax": 1000}]}}]})", "",
         "/patterns/0/kit/sounds/0/layers/zones/0/velMax", "Out of range (1000); played and saved as 127"},
        {R"("kit": {"sounds": [{"params": {"res_tune": -NaN}}]})", "", "/patterns/0/kit/sounds/0/params/res_tune",
         "Not a number (-NaN); played and saved as 55"},
        {R"("kit": {"sounds": [{"params": {"res_tune": -inf}}]})", "", "/patterns/0/kit/sounds/0/params/res_tune",
         "Not a finite number (-inf); played and saved as 20"},
        // Texts are cut to their fields (never inside a character, ending at a NUL); an id cut to
        // nothing is made anew, and the words name the id the save writes.
        {R"("kit": {"name": ")" + std::string(30, 'k') + R"(\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"})", "",
         "/patterns/0/kit/name",
         "The name \"" + std::string(30, 'k') + "\u00e9\u00e9\u00e9\u00e9…" " does not fit (47 bytes at most, no NUL); "
         "read and saved as \"" + std::string(30, 'k') + "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\""},
        {R"("kit": {"sounds": [{"id": "ki\u0000ck"}]})", "", "/patterns/0/kit/sounds/0/id",
         "The id \"ki\\u0000ck\" does not fit (23 bytes at most, no NUL); read and saved as \"ki\""},
        {R"("kit": {"sounds": [{"id": "\u0000kick"}]})", "", "/patterns/0/kit/sounds/0/id",
         "The id \"\\u0000kick\" does not fit (23 bytes at most, no NUL); read and saved as \"s-drum\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer + " " + c.message);
        const std::string pattern = c.pattern, members = c.track;
        // A row that sets numTracks or soundIndex itself must not get the standard one as well,
        // since a repeated member would leave it unclear which of the two is being tested.
        const bool counted = pattern.find("numTracks") != std::string::npos;
        const bool played = members.find("soundIndex") != std::string::npos;
        // With an empty pattern and a track member "length": 0 this gives {"patterns":
        // [{"numTracks": 1, "tracks": [{"id": "kick", "soundIndex": 0, "length": 0}]}]}. The
        // separators depend on the parts being empty or not, so that no stray comma appears.
        const std::string text = R"({"patterns": [{)" + std::string(counted ? "" : R"("numTracks": 1, )") + pattern +
                                 (pattern.empty() ? "" : ", ") + R"("tracks": [{"id": "kick")" +
                                 (played ? "" : R"(, "soundIndex": 0)") + (members.empty() ? "" : ", ") + members +
                                 "}]}]}";
        Editor editor;
        tm::Diagnostics diagnostics;
        std::string error;
        // A value that can be replaced must not refuse the open.
        ASSERT_TRUE(editor.open(bytesOf(text), error, &diagnostics)) << error;
        std::vector<std::string> said;
        for (const tm::Diagnostic& d : diagnostics) {
            // A row may cause words at other members too, so just those at its own pointer are
            // kept.
            if (d.pointer == c.pointer) said.push_back(d.message);
        }
        // Comparing with a list of one demands exactly one message, even where two steps of the
        // open both moved the value.
        EXPECT_EQ(said, std::vector<std::string>{c.message}) << text;
        // What was told is what the save holds: it opens again to the same project, saying nothing.
        const Bytes saved = tm::serialiseProjectPackage(*editor.project, editor.pool);
        Editor reopened;
        tm::Diagnostics again;
        ASSERT_TRUE(reopened.open(saved, error, &again)) << error;
        EXPECT_TRUE(again.empty()) << tm::joinDiagnosticMessages(again);
        tm::testing::expectSameProject(*reopened.project, *editor.project);
    }
}

// A track may play a sound the file has no kit entry for: the sound is made in range where it is
// made, so no word points into a kit the file does not hold, and the save reopens saying nothing.
TEST(LegacyProjectOpen, ASoundTheKitDoesNotHoldPlaysInRangeUntold) {
    struct Case {
        const char* what;
        // Goes straight in front of "tracks", so each text that is not empty ends with its own
        // comma.
        std::string pattern;  // the pattern's members beside its one track
        // Used twice: written into the track, and after the open as the place of the played sound
        // in the project.
        int soundIndex;
        std::vector<std::string> words;  // every word of the open, "pointer: message"
    };
    // In the second row the kit holds sound 0 while the track plays sound 3. The one in the file
    // is therefore told as unused, and the one played is made by the open without a word.
    const Case cases[] = {
        {"no kit", "", 0, {}},
        {"a kit of one sound, a track playing the fourth", R"("kit": {"sounds": [{"id": "kick"}]}, )", 3,
         {"/patterns/0/kit/sounds/0: A sound no track in use plays; a save will not keep it"}},
        {"a kit that is no object", R"("kit": 5, )", 0,
         {"/patterns/0/kit: Not a value this member takes (5); played and saved as its defaults"}},
        {"sounds that are no list", R"("kit": {"sounds": {"machine": "va"}}, )", 0,
         {"/patterns/0/kit/sounds: Not a value this member takes ({\"machine\":\"va\"}); played and saved as none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = R"({"patterns": [{"numTracks": 1, )" + c.pattern + R"("tracks": [{"id": "t1", "soundIndex": )" +
                                 std::to_string(c.soundIndex) + R"(, "steps": [{"i": 0}]}]}]})";
        Editor editor;
        tm::Diagnostics diagnostics;
        std::string error;
        ASSERT_TRUE(editor.open(bytesOf(text), error, &diagnostics)) << error;
        std::vector<std::string> said;
        // Notes of severity Info are left out, so the expected lists hold warnings and errors
        // alone.
        for (const tm::Diagnostic& d : diagnostics)
            if (d.severity != tm::Severity::Info) said.push_back(d.pointer + ": " + d.message);
        EXPECT_EQ(said, c.words) << text;
        // The open leaves the sound at the index the file gave, so the file's own number can be
        // used here.
        const tm::Sound& sound = editor.project->part.sounds[static_cast<std::size_t>(c.soundIndex)];
        // The rows share the drum parameters, the last one included: its "va" stands in an object
        // where a list belongs and must have no effect. Exact comparison of floats is right here,
        // as the expected value is the very one to be stored, not the result of a calculation.
        EXPECT_EQ(sound.params[static_cast<std::size_t>(tm::paramIndexById(tm::MachineKind::Drum, "exc1_decay"))],
                  0.0005f);
        EXPECT_EQ(sound.params[static_cast<std::size_t>(tm::paramIndexById(tm::MachineKind::Drum, "level"))], 0.0f);

        const Bytes saved = tm::serialiseProjectPackage(*editor.project, editor.pool);
        Editor reopened;
        tm::Diagnostics again;
        ASSERT_TRUE(reopened.open(saved, error, &again)) << error;
        EXPECT_TRUE(again.empty()) << tm::joinDiagnosticMessages(again);
        // The save holds the sounds in use only, so the played sound may take another place.
        const tm::Part& part = reopened.project->part;
        // A negative index would turn into a huge one in the cast below, so this has to stop the
        // test.
        ASSERT_GE(part.tracks[0].soundIndex, 0);
        // Compares with the sound of the first Editor, looked up through the track because sound 3
        // may have moved in the save.
        EXPECT_EQ(part.sounds[static_cast<std::size_t>(part.tracks[0].soundIndex)].params, sound.params);
    }
}

// A save of the current format has no place for what nothing in use plays (patterns past the
// first, what lies past a list's room, a second step at one index among it): the open says so at
// each, since the older file is gone after that save.
TEST(LegacyProjectOpen, WhatNoSaveKeepsIsToldAtItsMember) {
    struct Case {
        std::string text;
        std::string pointer;
        std::string message;
    };
    // Left open inside the list of destinations; the part helper below adds them and closes the
    // brackets.
    const std::string kit = R"("kit": {"sounds": [{"id": "kick"}, {"id": "snare"}], "macros": [{"dests": [)";
    // Puts destinations and tracks into one project with a single track in use. With no
    // destinations and the kick track it gives a kit of two sounds, a macro with an empty list,
    // and "tracks": [{"soundIndex": 0}].
    const auto part = [&](const std::string& dests, const std::string& tracks) {
        return R"({"patterns": [{"numTracks": 1, )" + kit + dests + R"(]}]}, "tracks": )" + tracks + "}]}";
    };
    const std::string kick = R"([{"soundIndex": 0}])";
    // Both sounds have a track here, but numTracks is 1, so it is the second track that goes
    // unplayed and is told.
    const std::string kickAndSnare = R"([{"soundIndex": 0}, {"soundIndex": 1}])";
    const std::string dest = R"({"track": 0, "param": "res_tune"})";
    std::string samples, nineSounds = R"({"id": "kick"})";
    // Running up to and including the slot count makes 65 names, s0 to s64, one more than there is
    // room for. The last one is at /samples/64.
    for (std::size_t i = 0; i <= tm::kSampleSlotCount; ++i) samples += (i > 0 ? ", \"s" : "\"s") + std::to_string(i) + "\"";
    // With "kick" already in the text, s1 to s8 make nine sounds, and the ninth is at index 8.
    for (int i = 1; i < 9; ++i) nineSounds += R"(, {"id": "s)" + std::to_string(i) + "\"}";
    std::string eightOfNine = R"({"patterns": [{"numTracks": 8, "tracks": [)";
    // Nine tracks are listed while numTracks says 8, so the one at index 8 is the first not in
    // use.
    for (int i = 0; i < 9; ++i) eightOfNine += (i > 0 ? ", " : "") + std::string(R"({"soundIndex": 0})");
    eightOfNine += "]}]}";
    // The step row relies on rounding: 2.5 is read as index 2, where the step before it already
    // stands. In the row with the track [{}] the track is in use but has no sound, which gives its
    // destination other words than a track outside the count.
    const Case cases[] = {
        {R"({"patterns": [{"numTracks": 1, "tracks": [{"soundIndex": 0}]}, {"bpm": 90}, {}]})", "/patterns/2",
         "A pattern past the first plays nothing; a save will not keep it"},
        {R"({"patterns": [{"numTracks": 1, "tracks": [{"soundIndex": 0}]}], "samples": [)" + samples + "]}",
         "/samples/64", "A sample past the 64 slots plays nothing; a save will not keep it"},
        {R"({"patterns": [{"numTracks": 1, "tracks": [{"steps": [{"i": 2}, {"i": 2.5, "velocity": 5}]}]}]})",
         "/patterns/0/tracks/0/steps/1", "A step listed again at index 2 is read over the one before it; a save writes the two as one step"},
        {eightOfNine, "/patterns/0/tracks/8", "A track past the 8 in use plays nothing; a save will not keep it"},
        {R"({"patterns": [{"numTracks": 1, "tracks": [{"soundIndex": 0}], "kit": {"sounds": [)" + nineSounds + "]}}]}",
         "/patterns/0/kit/sounds/8", "A sound no track in use plays; a save will not keep it"},
        {part("", kick), "/patterns/0/kit/sounds/1", "A sound no track in use plays; a save will not keep it"},
        {part("", kickAndSnare), "/patterns/0/tracks/1",
         "A track past the 1 in use plays nothing; a save will not keep it"},
        {part(dest, R"([{}])"), "/patterns/0/kit/macros/0/dests/0",
         "A destination on a track without a sound plays nothing; a save will not keep it"},
        {part(R"({"track": 1, "param": "res_tune"})", kickAndSnare), "/patterns/0/kit/macros/0/dests/0",
         "A destination on a track not in use plays nothing; a save will not keep it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Editor editor;
        tm::Diagnostics diagnostics;
        std::string error;
        ASSERT_TRUE(editor.open(bytesOf(c.text), error, &diagnostics)) << error;
        std::vector<std::string> said;
        // Other members may be told as well. The row with three patterns is checked at
        // /patterns/2, though its second pattern lies past the first too.
        for (const tm::Diagnostic& d : diagnostics)
            if (d.pointer == c.pointer) said.push_back(d.message);
        EXPECT_EQ(said, std::vector<std::string>{c.message});
    }
}

// A sample without a name plays silent (its audio is found by the name). A save keeps it in its
// place, with its tags, slices and source: the zones that name it stay silent, and those that name
// the samples after it keep theirs.
TEST(LegacyProjectOpen, SamplesWithoutANameKeepTheirPlaceThroughASave) {
    // Slot 0 has details but no name, slot 1 is an empty string and slot 2 has a name. If a save
    // dropped the nameless two, kick.wav would move from slot 2 to slot 0, and the zone that names
    // slot 0 would point at it while the zone for slot 2 pointed at nothing.
    const std::string text = R"({"patterns": [{"numTracks": 1, "tracks": [{"soundIndex": 0}],
        "kit": {"sounds": [{"machine": "sample", "params": {"slot": 0},
                            "layers": {"zones": [{"slot": 0, "velMax": 60}, {"slot": 2}]}}]}}],
        "samples": [{"tags": ["dark"], "slices": [0.5], "src": 2}, "", "kick.wav"]})";
    Editor editor;
    std::string error;
    ASSERT_TRUE(editor.open(bytesOf(text), error)) << error;
    const Project& project = *editor.project;
    // The nameless samples count as slots, and the indexes used below depend on it.
    ASSERT_EQ(project.slotCount, 3);
    EXPECT_STREQ(project.slots[0].tags[0], "dark");
    EXPECT_STREQ(project.slots[2].name, "kick.wav");

    const Bytes saved = tm::serialiseProjectPackage(project, editor.pool);
    Editor reopened;
    ASSERT_TRUE(reopened.open(saved, error)) << error;
    // Compares the whole project and not just the names, so lost tags or slices and shifted zones
    // are meant to show here too.
    tm::testing::expectSameProject(*reopened.project, project);
}

}  // namespace
}  // namespace tavi
