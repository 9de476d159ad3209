/*
 * Checks how macros pass between a JSON document and the Part record, and which diagnostics come
 * out on the way. A macro's value sits under /params, its name and destinations under
 * /state/macros, and both meet in part.macros, where macro1 is index 0. Some tests edit a base
 * document and run it through readState; the destination key tests load bytes, save, load the save
 * and save again. The last two build a Part by hand and call the macro reader or writers directly.
 * Expected diagnostics are compared as whole ordered lists, so an extra, missing or reordered
 * message fails.
 */
#include "documents/state/json_pointer.h"
#include "documents/state/state_macros.h"

#include <gtest/gtest.h>

#include "clip/named_values.h"
#include "documents/project/kept_document.h"
#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "storage/json/json_writer.h"
#include "tests/documents/state_test_support.h"

namespace tavi::tm {
namespace {

using testing::baseDocument;
using testing::describe;
using testing::readState;
using testing::setAt;

// Replaces the whole macros object and leaves the rest of the base document in place, so
// destinations resolve against that document's voices. A failed read is recorded but still
// returned, and the callers go on to use its project.
testing::StateRead readMacros(const char* macros) {
    JsonValue document = baseDocument();
    setAt(document, {"state", "macros"}, parsedJson(macros));
    testing::StateRead read = readState(document);
    EXPECT_TRUE(read.ok);
    return read;
}

// The two sources are independent: with the macros object removed, the value 0.5 must still
// arrive, beside an empty name and no destinations.
TEST(StateMacros, ValueWithoutMacroObject) {
    JsonValue document = baseDocument();
    testing::setAt(document, {"params", "macro2"}, makeJsonNumber(0.5));
    testing::removeAt(document, {"state", "macros"});
    const testing::StateRead read = readState(document);
    const Macro& macro = read.project->part.macros[1];
    EXPECT_EQ(macro.value, 0.5f);
    EXPECT_STREQ(macro.name, "");
    EXPECT_EQ(macro.destCount, 0);
}

TEST(StateMacros, DestinationsResolveOrFailAlike) {
    // The first two targets are choice ids and must resolve to numbers. The other three fail for
    // different reasons but share one diagnostic code: "c" has no target, "d" names a param that
    // v1 does not resolve, and "e" has a target that is not a number.
    const testing::StateRead read = readMacros(R"({"macro5": {"name": "no"}, "macro2": {"dests": {
        "v2:slot": {"voice": "v2", "param": "slot", "target": "hat"},
        "v1:exc1_type": {"voice": "v1", "param": "exc1_type", "target": "clap"},
        "c": {"voice": "v1", "param": "level"},
        "d": {"voice": "v1", "param": "tune", "target": 1},
        "e": {"voice": "v1", "param": "level", "target": -nan}}}})");
    const Macro& macro = read.project->part.macros[1];
    EXPECT_STREQ(macro.name, "");
    // Failed destinations take up no place in the array. The two good ones sit at 0 and 1 in file
    // order, with v2 as track 1, "hat" as 0 and "clap" as 5.
    ASSERT_EQ(macro.destCount, 2);
    EXPECT_EQ(macro.dests[0].track, 1);
    EXPECT_EQ(macro.dests[0].target, 0.0f);
    EXPECT_EQ(macro.dests[1].target, 5.0f);
    std::vector<std::string> pointers;
    for (const Diagnostic& d : read.diagnostics) {
        EXPECT_EQ(d.code, "unknown-macro-dest");
        pointers.push_back(d.pointer);
    }
    EXPECT_EQ(pointers, (std::vector<std::string>{"/state/macros/macro2/dests/c", "/state/macros/macro2/dests/d",
                                                  "/state/macros/macro2/dests/e"}));
    EXPECT_STREQ(read.project->part.macros[0].name, "");  // "macro5" names no macro
}

// Two limits end in the same message. A macro applies eight destinations, so the ninth of macro1
// is kept but not applied, and a voice that has only an order offers no param for macro2 to move.
TEST(StateMacros, NinthDestinationAndSoundlessVoice) {
    std::string dests;
    // The order matters: res_decay is last, at index 8, so it is the one that finds the macro full
    // and is named in the expected message.
    const char* params[] = {"level",     "bleed",    "exc1_tone", "exc1_decay", "exc1_level",
                            "res_tune",  "res_tone", "res_level", "res_decay"};
    for (int i = 0; i < 9; ++i)
        dests += (i ? "," : "") + std::string("\"v1:") + params[i] + R"(": {"voice": "v1", "param": ")" + params[i] +
                 R"(", "target": 0.5})";
    JsonValue document = baseDocument();
    setAt(document, {"state", "macros"}, parsedJson("{\"macro1\": {\"dests\": {" + dests + "}}}"));
    setAt(document, {"state", "voices", "v3"}, parsedJson(R"({"order": 2})"));
    // Added after macro1 is set, because that step assigns the whole macros object and would
    // replace a macro2 placed there earlier.
    setAt(document, {"state", "macros", "macro2"},
          parsedJson(R"({"dests": {"v3:level": {"voice": "v3", "param": "level", "target": 0}}})"));
    const testing::StateRead read = readState(document);
    EXPECT_EQ(read.project->part.macros[0].destCount, 8);
    EXPECT_EQ(describe(read.diagnostics),
              (std::vector<std::string>{
                  "unknown-macro-dest /state/macros/macro1/dests/v1:res_decay: No such voice and param in this kit; kept but "
                  "not applied",
                  "unknown-macro-dest /state/macros/macro2/dests/v3:level: No such voice and param in this kit; kept but not "
                  "applied"}));
}

// The words the open says of the macros, as "code pointer: message".
std::vector<std::string> macroWords(const Diagnostics& all) {
    // Keeps only pointers under /state/macros, so messages about other sections of the document
    // cannot disturb the comparison. Words about macro values, which point under /params, are left
    // out too.
    Diagnostics words;
    for (const Diagnostic& d : all)
        if (d.pointer.starts_with("/state/macros")) words.push_back(d);
    return describe(words);
}

// A document whose macro1 holds the given destinations, opened, saved, opened and saved again.
struct DestRound {
    std::vector<std::string> told;        // of the first open
    std::vector<std::string> toldAgain;   // of the save's open
    std::vector<MacroDest> played;        // what the first open applies
    std::string savedDests;               // "dests" of the first save
    bool steady = false;                  // the second save is the first, byte for byte
};

// Splices the given text in as the "dests" of macro1, so it must be a complete JSON object. It
// goes through the byte loader and package writer rather than readState, since the text of the
// save is what is being checked. The save must still hold macro1's dests, because the pointer
// lookup is dereferenced directly.
DestRound openAndSaveDests(const std::string& dests) {
    DestRound round;
    JsonValue document = baseDocument();
    setAt(document, {"state", "macros"}, parsedJson(R"({"macro1": {"name": "Open", "dests": )" + dests + "}}"));
    const std::string text = writeJson(document);
    auto project = makeProjectRecord();
    SamplePool pool;
    Diagnostics opened;
    std::string error;
    EXPECT_TRUE(loadProjectBytes(std::vector<std::uint8_t>(text.begin(), text.end()), *project, pool, &error, &opened))
        << error;
    round.told = macroWords(opened);
    const Macro& macro = project->part.macros[0];
    // Only the first destCount entries are in use, so the copy stops there.
    round.played.assign(macro.dests.begin(), macro.dests.begin() + macro.destCount);
    const std::vector<std::uint8_t> saved = serialiseProjectPackage(*project, pool);
    const JsonValue savedDocument = parsedJson(std::string(saved.begin(), saved.end()));
    round.savedDests = writeJson(*valueAtPointer(savedDocument, "/state/macros/macro1/dests"));
    auto reopened = makeProjectRecord();
    SamplePool again;
    Diagnostics second;
    EXPECT_TRUE(loadProjectBytes(saved, *reopened, again, &error, &second)) << error;
    round.toldAgain = macroWords(second);
    // Compared with the first save, not with the input: the first save may rename keys and bring
    // targets into range, and after that nothing may change any more.
    round.steady = serialiseProjectPackage(*reopened, again) == saved;
    return round;
}

// A destination's members say what it moves; its key only names it. One kept under a key that
// names another voice or param is told, moves its target once, and is saved once, under the key
// its members make, with what this build does not read of it.
TEST(StateMacros, ADestinationKeyedOtherwiseThanItsMembersIsSavedOnceUnderTheirKey) {
    struct Case {
        const char* key;
        const char* told;
    };
    // The three keys are wrong in different ways: one names another voice and a param of its own,
    // one another param of the same voice, and one has no voice and param form at all. The members
    // are the same each time, so one expected save serves them all.
    const Case cases[] = {
        {"v2:res_decay", "macro-dest-key /state/macros/macro1/dests/v2:res_decay: The key names another voice or param "
                         "than the destination's members; played as they say; a save writes the key \"v1:res_decay\""},
        {"v1:level", "macro-dest-key /state/macros/macro1/dests/v1:level: The key names another voice or param than "
                     "the destination's members; played as they say; a save writes the key \"v1:res_decay\""},
        {"open", "macro-dest-key /state/macros/macro1/dests/open: The key names another voice or param than the "
                 "destination's members; played as they say; a save writes the key \"v1:res_decay\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // 99 lies above the range of res_decay and must come down to 4. "note" is a member the
        // reader does not use, there to show that it moves along when the key is rewritten.
        const DestRound round = openAndSaveDests(std::string(R"({")") + c.key +
                                                 R"(": {"voice": "v1", "param": "res_decay", "target": 99, "note": "by hand"}})");
        // The target the controls bring into range is told where the file holds it too.
        const std::string target = std::string("out-of-range /state/macros/macro1/dests/") + c.key +
                                   "/target: Out of range (99); played and saved as 4";
        // The message about the key comes before the one about the range, and both point at the
        // key as the opened file has it, not at the key a save will write.
        EXPECT_EQ(round.told, (std::vector<std::string>{c.told, target}));
        ASSERT_EQ(round.played.size(), 1u);
        EXPECT_EQ(round.played[0].track, 0);
        EXPECT_EQ(round.savedDests, R"({"v1:res_decay":{"voice":"v1","param":"res_decay","target":4,"note":"by hand"}})");
        // In the save the key agrees with the members and 4 is within range, so the second open
        // has nothing left to report.
        EXPECT_TRUE(round.toldAgain.empty());
        EXPECT_TRUE(round.steady);
    }
}

// Where the key a destination's members make is another member's, or an earlier destination
// moves there first, it is kept under its own key and not applied, and told so at its own member:
// no destination is written over by another. Words about a target point at the member it was
// read from and quote what the file holds there.
TEST(StateMacros, ADestinationWhoseKeyIsAnotherMembersIsKeptWhereItIs) {
    // The variable part, the key of the destination that stays behind, goes between these two
    // strings, since the message points at the one not applied.
    const std::string taken = "macro-dest-taken /state/macros/macro1/dests/";
    const std::string takenWords = ": The key its members make, \"v1:res_decay\", is another destination's; kept but "
                                   "not applied";
    struct Case {
        const char* what;
        std::string dests;
        std::vector<std::string> told;
        std::vector<float> played;  // targets of v1's res_decay
        // Exact text, so it also fixes member order: a destination keeps its place in the object
        // even when its key changes.
        std::string saved;
    };
    // Its key matches its members, so it keeps that key whether it comes before or after a
    // destination that would move there.
    const std::string existing = R"("v1:res_decay": {"voice": "v1", "param": "res_decay", "target": 0.6})";
    // Its members make the key v1:res_decay while it sits under v2:res_tune, so it collides with
    // the one above whenever both are present.
    const std::string moved = R"("v2:res_tune": {"voice": "v1", "param": "res_decay", "target": 0.3})";
    // An out-of-range target is told and changed only for a destination that is applied: -70000
    // becomes 0.02 under v1:res_decay, but stays -70000, with no range message, under the key that
    // was not applied. A member without a target still holds its key, so "x" is blocked and
    // nothing plays. When "a" and "b" both want a free key, the first in the file gets it: "a"
    // moves and its -5 becomes 0.02, while "b" stays with 2.
    const Case cases[] = {
        {"the existing one first", "{" + existing + ", " + moved + "}", {taken + "v2:res_tune" + takenWords}, {0.6f},
         R"({"v1:res_decay":{"voice":"v1","param":"res_decay","target":0.6},)"
         R"("v2:res_tune":{"voice":"v1","param":"res_decay","target":0.3}})"},
        {"the moved one first", "{" + moved + ", " + existing + "}", {taken + "v2:res_tune" + takenWords}, {0.6f},
         R"({"v2:res_tune":{"voice":"v1","param":"res_decay","target":0.3},)"
         R"("v1:res_decay":{"voice":"v1","param":"res_decay","target":0.6}})"},
        {"the moved one out of range",
         "{" + existing + R"(, "v2:res_tune": {"voice": "v1", "param": "res_decay", "target": -70000}})",
         {taken + "v2:res_tune" + takenWords}, {0.6f},
         R"({"v1:res_decay":{"voice":"v1","param":"res_decay","target":0.6},)"
         R"("v2:res_tune":{"voice":"v1","param":"res_decay","target":-70000}})"},
        {"the existing one out of range",
         R"({"v1:res_decay": {"voice": "v1", "param": "res_decay", "target": -70000}, )" + moved + "}",
         {taken + "v2:res_tune" + takenWords,
          "out-of-range /state/macros/macro1/dests/v1:res_decay/target: Out of range (-70000); played and saved as 0.02"},
         {0.02f},
         R"({"v1:res_decay":{"voice":"v1","param":"res_decay","target":0.02},)"
         R"("v2:res_tune":{"voice":"v1","param":"res_decay","target":0.3}})"},
        {"held by a member that does not read",
         R"({"v1:res_decay": {"voice": "v1", "param": "res_decay"}, "x": {"voice": "v1", "param": "res_decay", "target": 2}})",
         {"unknown-macro-dest /state/macros/macro1/dests/v1:res_decay: No such voice and param in this kit; kept but "
          "not applied",
          taken + "x" + takenWords},
         {},
         R"({"v1:res_decay":{"voice":"v1","param":"res_decay"},"x":{"voice":"v1","param":"res_decay","target":2}})"},
        {"two moved ones, one key",
         R"({"a": {"voice": "v1", "param": "res_decay", "target": -5}, "b": {"voice": "v1", "param": "res_decay", "target": 2}})",
         {"macro-dest-key /state/macros/macro1/dests/a: The key names another voice or param than the destination's "
          "members; played as they say; a save writes the key \"v1:res_decay\"",
          taken + "b" + takenWords,
          "out-of-range /state/macros/macro1/dests/a/target: Out of range (-5); played and saved as 0.02"},
         {0.02f},
         R"({"v1:res_decay":{"voice":"v1","param":"res_decay","target":0.02},"b":{"voice":"v1","param":"res_decay","target":2}})"},
        // Two destinations may trade keys; each keeps what this build does not read of it.
        {"two that trade keys",
         R"({"v1:res_decay": {"voice": "v1", "param": "res_tune", "target": 60, "a": 1}, )"
         R"("v1:res_tune": {"voice": "v1", "param": "res_decay", "target": 2, "b": 2}})",
         {"macro-dest-key /state/macros/macro1/dests/v1:res_decay: The key names another voice or param than the "
          "destination's members; played as they say; a save writes the key \"v1:res_tune\"",
          "macro-dest-key /state/macros/macro1/dests/v1:res_tune: The key names another voice or param than the "
          "destination's members; played as they say; a save writes the key \"v1:res_decay\""},
         {2.0f},
         R"({"v1:res_tune":{"voice":"v1","param":"res_tune","target":60,"a":1},)"
         R"("v1:res_decay":{"voice":"v1","param":"res_decay","target":2,"b":2}})"},
    };
    // Looked up by id in the drum machine's table, so the test does not depend on the param's
    // position there.
    const int resDecay = paramIndexById(MachineKind::Drum, "res_decay");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DestRound round = openAndSaveDests(c.dests);
        EXPECT_EQ(round.told, c.told);
        std::vector<float> played;
        // Narrows the list to the contested param on the first track. In the trading case the
        // other destination, res_tune at 60, is applied as well and must not count here.
        for (const MacroDest& d : round.played)
            if (d.track == 0 && d.param == resDecay) played.push_back(d.target);
        EXPECT_EQ(played, c.played);
        EXPECT_EQ(round.savedDests, c.saved);
        // The save opens with the words of what it still holds as read, and saves the same again.
        std::vector<std::string> stillTold;
        // The save settles two kinds of message: the range, by writing the limit, and the key, by
        // rewriting it. Taken and unknown destinations are written back unchanged, so they are
        // told again. For "a" and "b" only the message about "b" remains.
        for (const std::string& word : c.told)
            if (!word.starts_with("out-of-range") && !word.starts_with("macro-dest-key")) stillTold.push_back(word);
        EXPECT_EQ(round.toldAgain, stillTold);
        EXPECT_TRUE(round.steady);
    }
}

// A macro value or name the part cannot take as written is told once: a text or NaN here, a
// number out of range where the open brings the part into range, other kinds with the params.
TEST(StateMacros, ValuesAndNamesNotTakenAreTold) {
    // Each edited value is unusable in its own way: macro2 is text, macro3 is not a number and
    // macro4 is a boolean. The value of macro1 is left alone, so the 0.25 expected below is the
    // base document's, untouched by the bad name and destinations beside it.
    JsonValue document = baseDocument();
    setAt(document, {"params", "macro2"}, makeJsonStringCopy("half"));
    setAt(document, {"params", "macro3"}, parsedJson("-nan"));
    setAt(document, {"params", "macro4"}, makeJsonBool(true));
    setAt(document, {"state", "macros"}, parsedJson(R"({"macro1": {"name": ["Open"], "dests": 3}, "macro2": 5})"));
    const testing::StateRead read = readState(document);
    ASSERT_TRUE(read.ok);
    const Part& part = read.project->part;
    EXPECT_EQ(part.macros[0].value, 0.25f);
    EXPECT_STREQ(part.macros[0].name, "");
    EXPECT_EQ(part.macros[0].destCount, 0);
    EXPECT_EQ(part.macros[1].value, 0.0f);
    EXPECT_EQ(part.macros[2].value, 0.0f);
    // The order is part of the check: the boolean comes first, then the macros one by one with a
    // macro's value before its state entry, and the range message last. Each names the fallback
    // used, such as 0 for "half".
    EXPECT_EQ(describe(read.diagnostics),
              (std::vector<std::string>{
                  "wrong-type /params/macro4: Expected a value or choice id; kept as written, not applied",
                  "wrong-type /state/macros/macro1/name: Not a value this member takes ([\"Open\"]); kept, \"\" used",
                  "wrong-type /state/macros/macro1/dests: Not a value this member takes (3); kept, no destinations used",
                  "wrong-type /params/macro2: Not a value this member takes (\"half\"); kept, 0 used",
                  "wrong-type /state/macros/macro2: Not a value this member takes (5); kept, no name and no destinations "
                  "used",
                  "out-of-range /params/macro3: Not a number (-nan); played and saved as 0"}));
}

TEST(StateMacros, LaterTrackOfTheSameIdWins) {
    std::unique_ptr<Project> project = makeProjectRecord();
    Part& part = project->part;
    part.numTracks = 2;
    // Both tracks have the same id and the same sound, so the destination would resolve through
    // either one, and only the track index shows which was chosen.
    for (std::size_t t = 0; t < 2; ++t) {
        copyToField(part.tracks[t].id, "same");
        part.tracks[t].soundIndex = 0;
    }
    // The destination below names "tune", which must exist on the sound for the destination to be
    // applied at all.
    resetSound(part.sounds[0], MachineKind::Va);
    InstanceDocument instance;
    instance.state = parsedJson(R"({"macros": {"macro1": {"dests": {"k": {"voice": "same", "param": "tune", "target": 3}}}}})");
    readStateMacros(instance, part, {}, nullptr);
    ASSERT_EQ(part.macros[0].destCount, 1);
    EXPECT_EQ(part.macros[0].dests[0].track, 1);
}

// An omitted macro is one with neither name nor destinations. The first has only a value, so it is
// absent from the state object yet still appears among the params. The second has an empty name
// but one destination that can be written, which is enough to keep it.
TEST(StateMacros, WriterSkipsEmptyMacrosAndDestinationsItCannotName) {
    std::unique_ptr<Project> project = makeProjectRecord();
    Part& part = project->part;
    part.numTracks = 2;
    copyToField(part.tracks[0].id, "kick");
    part.tracks[0].soundIndex = 0;
    resetSound(part.sounds[0], MachineKind::Drum);
    part.macros[0].value = 0.5f;
    part.macros[1].destCount = 3;
    // The only one of the three that is written: track 0 supplies "kick" and index 16 on its drum
    // sound gives "res_tune", which together make the key "kick:res_tune".
    part.macros[1].dests[0] = {0, 16, 80.0f};
    part.macros[1].dests[1] = {1, 16, 80.0f};  // track without a sound
    part.macros[1].dests[2] = {5, 16, 80.0f};  // track not in use
    EXPECT_EQ(writeJson(writeStateMacros(part, {})),
              R"({"macro2":{"name":"","dests":{"kick:res_tune":{"voice":"kick","param":"res_tune","target":80}}}})");
    std::vector<JsonMember> params;
    // Unlike the state object, the values leave no macro out: the three at 0 are written beside
    // the 0.5.
    writeMacroValues(part, params);
    EXPECT_EQ(writeJson(writeNamedValues(params)), R"({"macro1":0.5,"macro2":0,"macro3":0,"macro4":0})");
    // The index counts from zero and the name from one.
    EXPECT_EQ(macroName(3), "macro4");
}

}  // namespace
}  // namespace tavi::tm
