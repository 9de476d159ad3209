/*
 * Reads clip JSON into a Clip with readClip, writes it again with writeClip and compares the text,
 * which pins down both the values understood and what survives a round trip. Unusable members
 * produce diagnostics and leave their fields at the defaults, while their raw JSON goes back out.
 * Short cases are inline strings compared as compact JSON; longer ones are fixtures compared as
 * pretty-printed text. Diagnostics are compared as whole lists, so their order and number matter
 * as well as their wording.
 */
#include "clip/clip_document.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/json/json_writer.h"
#include "tests/clip/clip_test_support.h"

namespace tavi::tm {
namespace {

using testing::describe;
using testing::readFixture;

constexpr const char* kMinimal = R"({"kind":"clip","spec":"1.0"})";
// Length, grid and notes are written even when they hold defaults, so kMinimal comes back longer
// than it went in.
constexpr const char* kMinimalWritten =
    R"({"kind":"clip","spec":"1.0","length":4,"grid":"1/16","notes":[]})";

// This Clip never went through the reader, so the defaults checked are those of the type itself.
TEST(ClipDocument, DefaultClipWritesOnlyTheAlwaysMembers) {
    EXPECT_EQ(writeJson(writeClip(Clip{})), kMinimalWritten);
}

// Absent members are not worth a diagnostic. formatVersion and seed have no default value and stay
// empty optionals, so the written text does not gain them.
TEST(ClipDocument, MinimalDocumentReadsAsDefaults) {
    Diagnostics diags;
    const std::optional<Clip> clip = readClip(parsedJson(kMinimal), &diags);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(diags.empty()) << ::testing::PrintToString(describe(diags));
    EXPECT_EQ(clip->specMajor, 1);
    EXPECT_EQ(clip->specMinor, 0);
    EXPECT_EQ(clip->length, 4.0);
    EXPECT_EQ(clip->grid, "1/16");
    EXPECT_FALSE(clip->formatVersion);
    EXPECT_FALSE(clip->seed);
    EXPECT_TRUE(clip->notes.empty());
    // An absent `source` reads as Null, while sourceDocument is an object even for this minimal
    // text.
    EXPECT_EQ(clip->source.kind, JsonKind::Null);
    EXPECT_EQ(clip->sourceDocument.kind, JsonKind::Object);
    EXPECT_EQ(writeJson(writeClip(*clip)), kMinimalWritten);
}

// An array, another kind and a missing kind are each refused with exactly one error and no Clip. A
// bad member inside a clip is treated differently: it is reported and the clip still reads.
TEST(ClipDocument, OnlyAClipObjectIsAClip) {
    for (const char* text : {"[1,2]", R"({"kind":"instance","spec":"1.0"})", R"({"spec":"1.0"})"}) {
        Diagnostics diags;
        EXPECT_FALSE(readClip(parsedJson(text), &diags)) << text;
        // Has to stop the test on failure, because diags[0] is read next.
        ASSERT_EQ(diags.size(), 1u) << text;
        EXPECT_EQ(diags[0].severity, Severity::Error) << text;
    }
}

// A document in the writers' order and defaults, with members and extension ids this build
// does not understand, comes back byte for byte.
TEST(ClipDocument, WriterOrderedDocumentRoundTripsExactly) {
    const std::string text = readFixture("writer_order.clip.json");
    Diagnostics diags;
    const std::optional<Clip> clip = readClip(parsedJson(text), &diags);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(diags.empty()) << ::testing::PrintToString(describe(diags));
    EXPECT_EQ(clip->formatVersion, 2);
    EXPECT_EQ(clip->seed, 0xdeadbeefu);
    // The grid keeps its spelling. Reducing it to "1/16" would break the exact comparison at the
    // end.
    EXPECT_EQ(clip->grid, "01/16");
    EXPECT_EQ(clip->length, 8.0);
    ASSERT_EQ(clip->notes.size(), 2u);
    EXPECT_EQ(clip->notes[0].voice, "kick");
    EXPECT_TRUE(clip->notes[0].slide);
    ASSERT_EQ(clip->extensions.size(), 5u);
    // An unfamiliar id is still split into name and version and keeps its place in the list.
    EXPECT_EQ(clip->extensions[4].name, "org.example.future");
    EXPECT_EQ(clip->extensions[4].version, 3);
    EXPECT_EQ(toPrettyJson(writeClip(*clip)), text);
}

// Any other document changes only where the writers' rules say: defaults dropped, "vel" added,
// members put in order, undeclared needed ids appended, unknown members last.
TEST(ClipDocument, OtherDocumentsAreNormalisedByTheWritersRules) {
    Diagnostics diags;
    const std::optional<Clip> clip = readClip(parsedJson(readFixture("normalise.clip.json")), &diags);
    ASSERT_TRUE(clip);
    // Missing ids are reported at /extensions, where they would be declared, not at the members
    // that use them. They are mere information, since the clip reads as if they had been declared.
    const std::vector<std::string> expected = {
        "info extension-undeclared /extensions: The clip uses com.orvandell.voices/1 without "
        "declaring it; read as declared",
        "info extension-undeclared /extensions: The clip uses com.orvandell.note-random/1 "
        "without declaring it; read as declared",
    };
    EXPECT_EQ(describe(diags), expected);
    EXPECT_EQ(toPrettyJson(writeClip(*clip)), readFixture("normalise.expected.json"));
}

// Every unusable member is reported where it stands and written back as it was: in place of
// what the writer writes for it, or after the written members when the writer writes none.
TEST(ClipDocument, BadMembersAreReportedAndKeptAsWritten) {
    const std::string text = readFixture("bad_members.clip.json");
    Diagnostics diags;
    const std::optional<Clip> clip = readClip(parsedJson(text), &diags);
    ASSERT_TRUE(clip);
    // A bad field is reported first and its effect on the owner second: the wrong-typed `at` of
    // note 1 gives wrong-type for the field, then note-without-at for the note. Indexes in the
    // paths count entries as they stand in the document, unusable ones included.
    const std::vector<std::string> expected = {
        "bad-extension-id /extensions/3: Unreadable extension id, ignored and kept",
        "bad-extension-id /extensions/4: Unreadable extension id, ignored and kept",
        "wrong-type /id: Expected a string; kept as written, not applied",
        "bad-seed /seed: A seed is 16 hex digits; kept as written, not used",
        "wrong-type /length: Expected a number; kept as written, not applied",
        "bad-grid /grid: Unreadable grid; kept as written",
        "wrong-type /tempo: Expected an array; kept as written, not applied",
        "wrong-type /voices/hat: Expected a name; kept as written, not applied",
        "bad-note /notes/0: Expected a note object; kept as written, not played",
        "wrong-type /notes/1/at: Expected a number; kept as written, not applied",
        "note-without-at /notes/1: A note needs `at`; kept as written, not played",
        "bad-expression /notes/2/expr/cutoff/1: Expected [beatsFromNoteStart, value]; the "
        "expression is kept as written, not played",
        "bad-expression /notes/2/expr/drive: Expected a number or a curve; kept as written, "
        "not played",
        "wrong-type /notes/2/add/cutoff: Expected a number; kept as written, not applied",
        "voiced-note-with-pitch /notes/2: A voiced note carries `voice`, never `pitch`; pitch "
        "ignored",
        "wrong-type /notes/3/vel: Expected a number; kept as written, not applied",
        "wrong-type /notes/3/rand/vel: Expected a number; kept as written, not applied",
        "wrong-type /notes/3/rand/params/a: Expected a number; kept as written, not applied",
        "wrong-type /notes/3/slide: Expected true or false; kept as written, not applied",
        "note-without-pitch /notes/3: An unvoiced note needs `pitch`; not played",
        "tune-without-voice /notes/3: `tune` belongs to a voiced note; ignored",
        "wrong-type /lanes/0/target: Expected a string; kept as written, not applied",
        "bad-lane /lanes/0: A lane is an object with a `target`; kept as written, not played",
        "unknown-curve /lanes/1/points/0/curve: Unknown curve, played as step; kept",
        "wrong-type /lanes/1/points/1/at: Expected a number; kept as written, not applied",
        "bad-lane-point /lanes/1/points/1: Expected {at, v}; kept as written, not used",
        "bad-lane-point /lanes/1/points/2: Expected {at, v}; kept as written, not used",
    };
    EXPECT_EQ(describe(diags), expected);

    // Unusable values leave their fields at the defaults.
    EXPECT_EQ(clip->length, 4.0);
    EXPECT_EQ(clip->grid, "1/16");
    EXPECT_TRUE(clip->id.empty());
    EXPECT_FALSE(clip->seed);
    EXPECT_TRUE(clip->tempo.empty());
    // Unusable notes stay in the list as keptRaw entries, so indexes match the document and the
    // writer can put them back in their places.
    ASSERT_EQ(clip->notes.size(), 4u);
    EXPECT_TRUE(clip->notes[0].keptRaw);
    EXPECT_TRUE(clip->notes[1].keptRaw);
    // The `vel` of note 3 is not a number, so the default of 1.0 remains.
    EXPECT_EQ(clip->notes[3].vel, 1.0);
    // Ids that cannot be parsed are held in a list of their own, so code that walks the extensions
    // meets parsed names and versions.
    EXPECT_EQ(clip->unreadableExtensions.size(), 2u);

    // The fixture serves as both input and expected output, which works because its kept members
    // already stand where the writer puts them. The `seed` case in TopLevelMembers shows one that
    // moves.
    EXPECT_EQ(toPrettyJson(writeClip(*clip)), text);
}

// No check relates entries to one another: a negative clip length and note lengths, maps out
// of order with repeated positions, notes out of time order and lanes sharing an id all read
// without a word and write back as they stand.
constexpr const char* kUnrelatedEntries =
    R"("extensions":["com.orvandell.voices/1"],"length":-4,"grid":"1/16",)"
    R"("tempo":[{"at":4,"bpm":100},{"at":0,"bpm":90},{"at":4,"bpm":110}],)"
    R"("meter":[{"at":8,"num":3,"den":4},{"at":0,"num":4,"den":4},{"at":8,"num":5,"den":4}],)"
    R"("swing":[{"bar":2,"grid":"1/16","amount":0.6},{"bar":0,"grid":"1/8","amount":0.55},)"
    R"({"bar":2,"grid":"1/16","amount":0.5}],)"
    R"("notes":[{"at":3,"voice":"k","len":-0.5,"vel":1},{"at":1,"voice":"k","len":-2,"vel":0.5},)"
    R"({"at":1,"voice":"k","vel":0.25}],)"
    R"("lanes":[{"id":"a","target":"t","points":[{"at":2,"v":1},{"at":0,"v":0}]},)"
    R"({"id":"a","target":"u","points":[]}])";

struct TopLevelCase {
    const char* members;  // after "kind" and "spec"
    // The whole expected list; when it is empty, the text must read without any report.
    std::vector<std::string> diagnostics;
    const char* written;  // after "kind" and "spec"
};

// A kept member stays in place when the writer writes that member anyway, and goes behind the
// written ones when it does not. So a grid of 16 stays between length and notes, while a seed of
// 12 moves behind notes.
TEST(ClipDocument, TopLevelMembers) {
    // Number handling depends on the field: formatVersion is cut to an integer, so 2.9 is written
    // as 2, while length returns as it was spelled, 2.50. Seeds come back in lower case. An empty
    // `id`, a null `source` and an `ext` that is empty or not an object are left out without a
    // diagnostic.
    const std::vector<TopLevelCase> cases = {
        // A whole number is written plain unless the value kept its old spelling.
        {R"("formatVersion":2.9)", {}, R"("formatVersion":2,"length":4,"grid":"1/16","notes":[])"},
        // Beyond the 32-bit range the version stops at its end instead of overflowing.
        {R"("formatVersion":1e300)", {},
         R"("formatVersion":2147483647,"length":4,"grid":"1/16","notes":[])"},
        {R"("seed":"DEADBEEF00000000")", {},
         R"("seed":"deadbeef00000000","length":4,"grid":"1/16","notes":[])"},
        {R"("seed":12,"length":2.50)",
         {"bad-seed /seed: A seed is 16 hex digits; kept as written, not used"},
         R"("length":2.50,"grid":"1/16","notes":[],"seed":12)"},
        {R"("grid":" 1/16")", {"bad-grid /grid: Unreadable grid; kept as written"},
         R"("length":4,"grid":" 1/16","notes":[])"},
        {R"("grid":16)", {"bad-grid /grid: Unreadable grid; kept as written"},
         R"("length":4,"grid":16,"notes":[])"},
        {R"("grid":"003/008")", {}, R"("length":4,"grid":"003/008","notes":[])"},
        {R"("id":"","plugin":"p")", {}, R"("plugin":"p","length":4,"grid":"1/16","notes":[])"},
        {R"("source":null,"ext":{})", {}, R"("length":4,"grid":"1/16","notes":[])"},
        {R"("ext":5)", {}, R"("length":4,"grid":"1/16","notes":[])"},
        {R"("source":[1],"ext":{"a/1":0})", {},
         R"("length":4,"grid":"1/16","notes":[],"source":[1],"ext":{"a/1":0})"},
        {R"("extensions":{"a":1})",
         {"wrong-type /extensions: Expected a list of extension ids; kept as written"},
         R"("length":4,"grid":"1/16","notes":[],"extensions":{"a":1})"},
        {R"("notes":{})", {"wrong-type /notes: Expected an array; kept as written, not applied"},
         R"("length":4,"grid":"1/16","notes":{})"},
        {R"("sounds":[])", {"wrong-type /sounds: Expected an object; kept as written, not applied"},
         R"("length":4,"grid":"1/16","notes":[],"sounds":[])"},
        // A needed id is appended after the declared ones, and reported when it is missing.
        {R"("extensions":["a.b/1"],"notes":[{"at":0,"voice":"k","vel":1}])",
         {"info extension-undeclared /extensions: The clip uses com.orvandell.voices/1 without "
          "declaring it; read as declared"},
         R"("extensions":["a.b/1","com.orvandell.voices/1"],"length":4,"grid":"1/16",)"
         R"("notes":[{"at":0,"voice":"k","vel":1}])"},
        // Any declared version satisfies the need.
        {R"("extensions":["com.orvandell.voices/2"],"length":4,"grid":"1/16","voices":{"k":"K"},"notes":[])",
         {},
         R"("extensions":["com.orvandell.voices/2"],"length":4,"grid":"1/16","voices":{"k":"K"},"notes":[])"},
        {kUnrelatedEntries, {}, kUnrelatedEntries},
    };
    for (const TopLevelCase& c : cases) {
        const std::string text = std::string(R"({"kind":"clip","spec":"1.0",)") + c.members + "}";
        Diagnostics diags;
        const std::optional<Clip> clip = readClip(parsedJson(text), &diags);
        // None of these members, however bad, makes the reader refuse the clip. The assert also
        // guards the dereference below.
        ASSERT_TRUE(clip) << text;
        EXPECT_EQ(describe(diags), c.diagnostics) << text;
        // Comparing compact text makes a case sensitive to member order and number spelling, not
        // just to values.
        EXPECT_EQ(writeJson(writeClip(*clip)),
                  std::string(R"({"kind":"clip","spec":"1.0",)") + c.written + "}")
            << text;
    }
}

// The writer works out the needed ids itself, without a reader having run first. `voice` on the
// note calls for the voices id and `slide` for the slide id, and both follow the ids already
// declared.
TEST(ClipDocument, ClipBuiltInMemoryDeclaresWhatItUses) {
    Clip clip;
    // No other field of this clip calls for this id, yet it is written: declared ids are not
    // dropped.
    clip.extensions.push_back({"com.tavimorra.steps", 1});
    ClipNote note;
    note.voice = "kick";
    note.slide = true;
    clip.notes.push_back(note);
    const JsonValue written = writeClip(clip);
    EXPECT_EQ(writeJson(*findJsonMember(written, "extensions")),
              R"(["com.tavimorra.steps/1","com.orvandell.voices/1","com.orvandell.slide/1"])");
}

}  // namespace
}  // namespace tavi::tm
