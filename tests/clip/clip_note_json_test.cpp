/*
 * Reads single notes from JSON into ClipNote, writes them back and compares findings and text. A
 * note carries typed fields along with what is needed to reproduce its source, such as members of
 * the wrong kind and the spelling of numbers. The table covers that round trip, and the later
 * tests cover a note built in code, the typed fields after reading, and edits made between reading
 * and writing.
 */
#include "clip/clip_note_json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/json/json_writer.h"
#include "tests/clip/clip_test_support.h"

namespace tavi::tm {
namespace {

using testing::describe;

// Expected pointers start with this path. Member names below it are escaped as in a JSON Pointer,
// so the name "a/b" appears as "a~1b".
constexpr const char* kAt = "/notes/0";

struct NoteCase {
    const char* note;
    // The order is part of the expectation and need not follow the source: in the case with "vel"
    // before "len", the finding for "len" comes first.
    std::vector<std::string> diagnostics;  // all at or under /notes/0
    // A note without a usable `at` returns untouched, 0.50 spelling included, and gets no default
    // "vel". One that merely lacks a pitch is still rewritten in the usual member order with
    // "vel":1 added, although it is not played either.
    const char* written;                   // nullptr: written back exactly as read
};

TEST(ClipNoteJson, NotesReadAndWriteBack) {
    // An empty "voice" counts as no voice and is dropped without a finding. Empty members differ:
    // "rand":{} is written back, while "ext":{} disappears. A single bad point spoils its whole
    // curve: in [[0,0.2],[1]] the second point lacks a value, so the pointer ends in /1 and the
    // complete expression is kept as written.
    const std::vector<NoteCase> cases = {
        {"60", {"bad-note /notes/0: Expected a note object; kept as written, not played"}, nullptr},
        {R"({"voice":"k","vel":0.50})",
         {"note-without-at /notes/0: A note needs `at`; kept as written, not played"}, nullptr},
        {R"({"at":"1","voice":"k"})",
         {"wrong-type /notes/0/at: Expected a number; kept as written, not applied",
          "note-without-at /notes/0: A note needs `at`; kept as written, not played"},
         nullptr},
        // Defaults: "vel" is added, a zero "nudge" and a false "slide" are dropped.
        {R"({"at":0,"voice":"k","nudge":0,"slide":false})", {}, R"({"at":0,"voice":"k","vel":1})"},
        {R"({"at":0.0,"voice":"k","vel":1.0})", {}, nullptr},
        // A voiced note keeps its pitch, after "voice" and "len".
        {R"({"pitch":60,"len":0.25,"voice":"k","at":1})",
         {"voiced-note-with-pitch /notes/0: A voiced note carries `voice`, never `pitch`; pitch "
          "ignored"},
         R"({"at":1,"voice":"k","len":0.25,"pitch":60,"vel":1})"},
        {R"({"at":0,"tune":3})",
         {"note-without-pitch /notes/0: An unvoiced note needs `pitch`; not played",
          "tune-without-voice /notes/0: `tune` belongs to a voiced note; ignored"},
         R"({"at":0,"tune":3,"vel":1})"},
        {R"({"at":0,"voice":"","pitch":40})", {}, R"({"at":0,"pitch":40,"vel":1})"},
        // "set" takes choice ids, "add" only numbers; both keep every member.
        {R"({"at":0,"voice":"k","vel":1,"set":{"fx_shape":"tanh","x":true},"add":{"cutoff":"high"}})",
         {"wrong-type /notes/0/set/x: Expected a value or choice id; kept as written, not applied",
          "wrong-type /notes/0/add/cutoff: Expected a number; kept as written, not applied"},
         nullptr},
        {R"({"at":0,"voice":"k","vel":1,"expr":{"cutoff":[[0,0.2],[1]]}})",
         {"bad-expression /notes/0/expr/cutoff/1: Expected [beatsFromNoteStart, value]; the "
          "expression is kept as written, not played"},
         nullptr},
        {R"({"at":0,"voice":"k","vel":1,"expr":{"a/b":"high"}})",
         {"bad-expression /notes/0/expr/a~1b: Expected a number or a curve; kept as written, not "
          "played"},
         nullptr},
        {R"({"at":0,"voice":"k","vel":1,"expr":{"c":0.50,"d":[]}})", {}, nullptr},
        // A wrong kind keeps its member: in place of the written default, or last.
        {R"({"at":0,"voice":"k","vel":"loud","len":"long","rand":{},"zz":1})",
         {"wrong-type /notes/0/len: Expected a number; kept as written, not applied",
          "wrong-type /notes/0/vel: Expected a number; kept as written, not applied"},
         R"({"at":0,"voice":"k","vel":"loud","rand":{},"len":"long","zz":1})"},
        {R"({"at":0,"voice":"k","vel":1,"rand":{"vel":0,"pan":"x","params":{"a":0.1},"q":2}})",
         {"wrong-type /notes/0/rand/pan: Expected a number; kept as written, not applied"},
         R"({"at":0,"voice":"k","vel":1,"rand":{"params":{"a":0.1},"pan":"x","q":2}})"},
        {R"({"at":0,"voice":"k","vel":1,"expr":[],"slide":1,"ext":{}})",
         {"wrong-type /notes/0/expr: Expected an object; kept as written, not applied",
          "wrong-type /notes/0/slide: Expected true or false; kept as written, not applied"},
         R"({"at":0,"voice":"k","vel":1,"expr":[],"slide":1})"},
    };
    for (const NoteCase& c : cases) {
        Diagnostics diags;
        const ClipNote note = readClipNote(parsedJson(c.note), kAt, &diags);
        EXPECT_EQ(describe(diags), c.diagnostics) << c.note;
        // Checked even after findings, because a note that is not played must still be written
        // out.
        EXPECT_EQ(writeJson(writeClipNote(note)), c.written ? c.written : c.note) << c.note;
    }
}

TEST(ClipNoteJson, DefaultNoteLeavesOptionalFieldsAbsent) {
    // Built in code, so there is no source text or kept member that could influence the output.
    const ClipNote note;
    EXPECT_EQ(note.vel, 1.0);
    EXPECT_FALSE(note.len || note.rel || note.pitch || note.tune || note.rand);
    // "vel" is written even at its default of 1, unlike a default nudge or slide, which leaves no
    // member.
    EXPECT_EQ(writeJson(writeClipNote(note)), R"({"at":0,"vel":1})");
}

TEST(ClipNoteJson, FieldsOfAReadableNote) {
    // The adjacent literals join into one JSON object.
    const ClipNote note = readClipNote(
        parsedJson(R"({"at":1.5,"nudge":-0.1,"voice":"k","tune":-2,"vel":0.7,)"
              R"("expr":{"pan":0.25,"cutoff":[[0,0.2],[1,0.8]]},)"
              R"("rand":{"vel":0.1,"nudge":0.02,"pan":0.3,"params":{"a":0.5}},"slide":true})"),
        kAt, nullptr);
    EXPECT_FALSE(note.keptRaw);
    EXPECT_EQ(note.at, 1.5);
    EXPECT_EQ(note.nudge, -0.1);
    EXPECT_EQ(note.tune, -2.0);
    EXPECT_EQ(note.vel, 0.7);
    EXPECT_TRUE(note.slide);
    // Expressions keep their source order, which the indexed checks below rely on; the assertion
    // stops the test before a short list is indexed.
    ASSERT_EQ(note.expr.size(), 2u);
    EXPECT_EQ(note.expr[0].name, "pan");
    // A bare number becomes a constant and a list of pairs becomes a curve.
    EXPECT_EQ(note.expr[0].expression.kind, NoteExpression::kConstant);
    EXPECT_EQ(note.expr[0].expression.value, 0.25);
    EXPECT_EQ(note.expr[1].expression.kind, NoteExpression::kCurve);
    ASSERT_EQ(note.expr[1].expression.points.size(), 2u);
    EXPECT_EQ(note.expr[1].expression.points[1].beatsFromNoteStart, 1.0);
    EXPECT_EQ(note.expr[1].expression.points[1].value, 0.8);
    // Must hold before the checks below dereference it.
    ASSERT_TRUE(note.rand);
    EXPECT_EQ(note.rand->vel, 0.1);
    EXPECT_EQ(note.rand->nudge, 0.02);
    EXPECT_EQ(note.rand->pan, 0.3);
    ASSERT_EQ(note.rand->params.size(), 1u);
    EXPECT_EQ(note.rand->params[0].key, "a");
}

TEST(ClipNoteJson, ChangedNumbersLoseTheirOldSpelling) {
    // Three numbers have a spelling the writer would not choose itself; two are changed below, and
    // "at" is left alone to show that its 1.0 survives.
    ClipNote note = readClipNote(parsedJson(R"({"at":1.0,"voice":"k","vel":1.0,"expr":{"c":0.50}})"),
                                 kAt, nullptr);
    note.vel = 0.5;
    // A value nested in an expression follows the same rule as a direct member such as "vel".
    note.expr[0].expression.value = 0.75;
    // If old spellings were restored by member name without comparing values, "vel" would come out
    // as 1.0 and the edit would be lost.
    EXPECT_EQ(writeJson(writeClipNote(note)), R"({"at":1.0,"voice":"k","vel":0.5,"expr":{"c":0.75}})");
}

}  // namespace
}  // namespace tavi::tm
