/*
 * Checks that numbers outside their range in an opened file are moved to the end they passed, told
 * in a warning at the right member, and kept that way by the next save. Some tests copy the demo's
 * JSON tree, change a number by its path, open the written text and read both the diagnostics and
 * the loaded part. Others call the telling and range functions directly, or go through the older
 * format and a kit file. The last test puts non-finite and huge spellings into numeric members of
 * both project formats and asks that whatever opens is finite.
 */
#include "documents/told/opened_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "clip/told_values.h"
#include "documents/kits/builtin_kits.h"
#include "documents/kits/kit_files.h"
#include "documents/legacy/legacy_writer.h"
#include "engine/param_catalogue.h"
#include "tests/documents/told/opened_ranges_support.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

using testing::bytesOf;
using testing::Demo;
using testing::keyAt;
using testing::memberAt;
using testing::openDocument;
using testing::OpenedFile;
using testing::openText;
using testing::rangeWarnings;
using testing::savedDemoDocument;
using testing::setNumber;
using testing::spelledWith;

// A number no demo member holds, to find the member again in the written text.
constexpr double kMarker = 7777777.5;
constexpr const char* kGrid = "com.tavimorra.steps/1";

float& paramOf(Sound& sound, const char* id) {
    // The id is looked up for the sound's own machine and the result is used as an index with no
    // check here, so callers must pass an id which that machine has.
    return sound.params[static_cast<std::size_t>(paramIndexById(sound.machine, id))];
}

// Each case changes one member of a new copy of the demo, opens it, checks what was told and what
// the part holds, then saves and opens it again to see that the moved value stayed.
TEST(OpenedRanges, EachValueOutOfRangeIsPlayedAtTheEndItPassedToldAndSavedSo) {
    Demo demo;
    const std::string sound = "/state/sounds/" + demo.kick;
    const std::string voice = "/state/voices/" + demo.kickVoice;
    // A JSON pointer writes a slash inside a key as ~1, so the key in kGrid, which ends in
    // steps/1, appears here as steps~11.
    const std::string grid = "/audition/ext/com.tavimorra.steps~11";
    using Held = std::function<float(Part&)>;
    // Index 0 is the kick in these readers because demo.kick and demo.kickVoice are the first keys
    // of the sounds and voices objects, which are in track order.
    const Held kickLevel = [](Part& p) { return paramOf(p.sounds[0], "level"); };
    const Held kickTune = [](Part& p) { return paramOf(p.sounds[0], "res_tune"); };
    const Held kickGain = [](Part& p) { return p.tracks[0].gain; };
    struct Case {
        const char* name;
        std::vector<std::string> path;
        // For a case with a spelling this is kMarker, a placeholder number that is replaced in the
        // written text before the file is opened.
        double value;
        std::string spelling;  // how the file spells the value; empty: as a number
        std::string pointer;
        std::string playedAs;  // empty: a value the reader refuses, which keeps its default
        Held held;
        float expected;
    };
    // The end depends on the member: level stops at 0 and 1, res_decay at 4, swing at 50, and the
    // macro target on exc1_decay at 0.5. The value 1e39 fits a double but is beyond the largest
    // float, about 3.4e38, so it has to be brought into range before it is narrowed. An infinity
    // still has a direction and goes to an end, as -inf gain goes to 0, while NaN has none and
    // leaves level at 0.9.
    const Case cases[] = {
        {"level 500", {"state", "sounds", demo.kick, "params", "level"}, 500, "", sound + "/params/level", "1",
         kickLevel, 1.0f},
        {"level -500", {"state", "sounds", demo.kick, "params", "level"}, -500, "", sound + "/params/level", "0",
         kickLevel, 0.0f},
        {"level past a float", {"state", "sounds", demo.kick, "params", "level"}, 1e39, "", sound + "/params/level",
         "1", kickLevel, 1.0f},
        {"level nan", {"state", "sounds", demo.kick, "params", "level"}, kMarker, "-nan", sound + "/params/level", "",
         kickLevel, 0.9f},
        {"body tune 1e12", {"state", "sounds", demo.kick, "params", "res_tune"}, 1e12, "",
         sound + "/params/res_tune", "400", kickTune, 400.0f},
        {"decay 1e30", {"state", "sounds", demo.kick, "params", "res_decay"}, 1e30, "", sound + "/params/res_decay",
         "4", [](Part& p) { return paramOf(p.sounds[0], "res_decay"); }, 4.0f},
        {"track gain 1e9", {"state", "voices", demo.kickVoice, "gain"}, 1e9, "", voice + "/gain", "2", kickGain,
         2.0f},
        {"track gain -inf", {"state", "voices", demo.kickVoice, "gain"}, kMarker, "-inf", voice + "/gain", "0",
         kickGain, 0.0f},
        {"track pan 3", {"state", "voices", demo.kickVoice, "pan"}, 3, "", voice + "/pan", "1",
         [](Part& p) { return p.tracks[0].pan; }, 1.0f},
        {"LFO depth -4", {"state", "voices", demo.kickVoice, "lfos", "lfo1", "depth"}, -4, "",
         voice + "/lfos/lfo1/depth", "-1", [](Part& p) { return p.tracks[0].lfos[0].depth; }, -1.0f},
        {"LFO rate 500", {"state", "voices", demo.kickVoice, "lfos", "lfo1", "rate"}, 500, "",
         voice + "/lfos/lfo1/rate", "50", [](Part& p) { return p.tracks[0].lfos[0].rate; }, 50.0f},
        {"envelope decay 1e39", {"state", "voices", demo.kickVoice, "modEnvs", "env1", "decay"}, 1e39, "",
         voice + "/modEnvs/env1/decay", "16", [](Part& p) { return p.tracks[0].modEnvs[0].decay; }, 16.0f},
        {"route depth 3.5", {"state", "sounds", demo.kick, "velocity", "level"}, 3.5, "", sound + "/velocity/level",
         "1", [](Part& p) { return p.sounds[0].velDests[0].depth; }, 1.0f},
        {"macro value 5", {"params", "macro1"}, 5, "", "/params/macro1", "1",
         [](Part& p) { return p.macros[0].value; }, 1.0f},
        {"macro target 99", {"state", "macros", "macro1", "dests", demo.hatVoice + ":exc1_decay", "target"}, 99, "",
         "/state/macros/macro1/dests/" + demo.hatVoice + ":exc1_decay/target", "0.5",
         [](Part& p) { return p.macros[0].dests[0].target; }, 0.5f},
        {"tempo 1000", {"audition", "tempo", "0", "bpm"}, 1000, "", "/audition/tempo/0/bpm", "240",
         [](Part& p) { return p.bpm; }, 240.0f},
        {"swing 10", {"audition", "ext", kGrid, "swing"}, 10, "", grid + "/swing", "50",
         [](Part& p) { return p.swing; }, 50.0f},
        {"step lock 1e12", {"audition", "ext", kGrid, "voices", demo.kickVoice, "steps", "12", "locks", "res_tune"},
         1e12, "", grid + "/voices/" + demo.kickVoice + "/steps/12/locks/res_tune", "400",
         [](Part& p) { return p.tracks[0].steps[12].locks[0].value; }, 400.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue document = demo.document;
        setNumber(memberAt(document, c.path), c.value);
        // JSON values cannot write -nan or -inf, so those cases go through the text: the marker is
        // found there and replaced by the spelling.
        const OpenedFile opened =
            c.spelling.empty() ? openDocument(document) : openText(spelledWith(document, kMarker, c.spelling));
        ASSERT_TRUE(opened.ok) << opened.error;
        const std::vector<Diagnostic> warnings = rangeWarnings(opened.diagnostics);
        // A refused value was not moved, so there must be no range warning, yet some diagnostic
        // still has to name the member.
        if (c.playedAs.empty()) {
            EXPECT_TRUE(warnings.empty());
            EXPECT_TRUE(std::any_of(opened.diagnostics.begin(), opened.diagnostics.end(),
                                    [&](const Diagnostic& d) { return d.pointer == c.pointer; }));
        } else {
            // Exactly one warning also shows that the untouched members of the demo raise none of
            // their own.
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].severity, Severity::Warning);
            EXPECT_EQ(warnings[0].pointer, c.pointer);
            EXPECT_TRUE(warnings[0].message.starts_with("Out of range")) << warnings[0].message;
            EXPECT_TRUE(warnings[0].message.ends_with("; played and saved as " + c.playedAs)) << warnings[0].message;
        }
        // Exact float equality is intended: the part must hold the end itself, not a value near
        // it.
        EXPECT_EQ(c.held(opened.project->part), c.expected);

        // The record keeps the value as played, so the next save writes it and its open is quiet.
        testing::OpenedFile again;
        ASSERT_TRUE(loadProjectBytes(serialiseProjectPackage(*opened.project, opened.pool), *again.project,
                                     again.pool, &again.error, &again.diagnostics))
            << again.error;
        EXPECT_TRUE(rangeWarnings(again.diagnostics).empty());
        EXPECT_EQ(c.held(again.project->part), c.expected);
    }
}

// A value moved is told where the file holds what was read: the first tempo entry the clip can
// read, a step under the key the grid gave it.
TEST(OpenedRanges, AValueMovedIsToldAtTheMemberItWasReadFrom) {
    Demo demo;
    const std::string grid = "/audition/ext/com.tavimorra.steps~11";
    // The kick's first note.
    std::string kickNoteIndex;
    const JsonValue& notes = memberAt(demo.document, {"audition", "notes"});
    // The position is kept as decimal text because memberAt takes array items by such keys. It
    // stays empty when no note belongs to the kick, and the assertion below then stops the test.
    for (std::size_t i = 0; i < notes.items.size() && kickNoteIndex.empty(); ++i)
        if (jsonStringOr(notes.items[i], "voice", "") == demo.kickVoice) kickNoteIndex = std::to_string(i);
    ASSERT_FALSE(kickNoteIndex.empty());
    // Takes the document as an argument because each case edits its own copy. The index found
    // above fits them all, since the copies start with the same notes.
    const auto kickNote = [&](JsonValue& d) -> JsonValue& { return memberAt(d, {"audition", "notes", kickNoteIndex}); };
    struct Case {
        const char* name;
        std::function<void(JsonValue&)> edit;
        std::string pointer;
        std::string message;
    };
    // Messages are compared in full, down to how the number is spelled: the lock set through
    // setNumber is told as 1e+12, the one parsed from the text 1e12 as 1e12. For a randomisation
    // the saved number is in the note's units, so 3 becomes 0.5 there, which is a depth of 1 on
    // the step.
    const Case cases[] = {
        {"tempo after an entry the clip cannot read",
         [](JsonValue& d) {
             JsonValue& tempo = memberAt(d, {"audition", "tempo"});
             // Set before the insertion below, while index 0 still names the demo's own entry.
             // Afterwards that entry is at index 1, which is where the warning must point,
             // although it is the first one the clip can read.
             setNumber(memberAt(d, {"audition", "tempo", "0", "bpm"}), 1000);
             tempo.items.insert(tempo.items.begin(), parsedJson(R"({"at": 0, "bpm": 0})"));
         },
         "/audition/tempo/1/bpm", "Out of range (1000); played and saved as 240"},
        {"a step keyed with a leading zero",
         [&](JsonValue& d) {
             JsonValue& steps = memberAt(d, {"audition", "ext", kGrid, "voices", demo.kickVoice, "steps"});
             // The lock is changed before the key is renamed, because the path looks the step up
             // as 12 and would no longer find it as 012.
             setNumber(memberAt(d, {"audition", "ext", kGrid, "voices", demo.kickVoice, "steps", "12", "locks",
                                    "res_tune"}),
                       1e12);
             for (JsonMember& m : steps.members)
                 if (m.key == "12") m.key = "012";
         },
         grid + "/voices/" + demo.kickVoice + "/steps/012/locks/res_tune",
         "Out of range (1e+12); played and saved as 400"},
        // A note edited since the grid was saved is placed on the grid: its words point at the
        // note's member and quote it there; a randomisation's amount is half the step's depth.
        {"a placed note's lock",
         [&](JsonValue& d) { setJsonMember(kickNote(d), "set", parsedJson(R"({"res_tune": 1e12})")); },
         "/audition/notes/" + kickNoteIndex + "/set/res_tune", "Out of range (1e12); played and saved as 400"},
        {"a placed note's randomisation below its range",
         [&](JsonValue& d) { setJsonMember(kickNote(d), "rand", parsedJson(R"({"params": {"res_tune": -5}})")); },
         "/audition/notes/" + kickNoteIndex + "/rand/params/res_tune", "Out of range (-5); played and saved as 0"},
        {"a placed note's randomisation above its range",
         [&](JsonValue& d) { setJsonMember(kickNote(d), "rand", parsedJson(R"({"params": {"res_tune": 3}})")); },
         "/audition/notes/" + kickNoteIndex + "/rand/params/res_tune", "Out of range (3); played and saved as 0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue document = demo.document;
        c.edit(document);
        const OpenedFile opened = openDocument(document);
        ASSERT_TRUE(opened.ok) << opened.error;
        const std::vector<Diagnostic> warnings = rangeWarnings(opened.diagnostics);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].pointer, c.pointer);
        EXPECT_EQ(warnings[0].message, c.message);
    }
}

// What saves keep of an opened document follows the open's words: a number it moved is the
// value it plays, words that name no value leave the member out, and nothing else changes.
TEST(OpenedRanges, TheOpenedDocumentTakesTheValuesItsWarningsSaySaved) {
    // The document and its findings are built by hand, so the rewriting is tested without opening
    // a file. Each member stands for one outcome: removed, replaced by a number, replaced by a
    // string, or left as it was.
    JsonValue document = parsedJson(
        R"({"v":{"choke":100,"tiny":5e-324,"division":12,"name":"x","gain":"loud"},"slices":[0.5,1.5]})");
    Diagnostics findings;
    // The saved words are not a JSON value, so choke is missing from the result.
    tellMoved(&findings, "/v/choke", "Out of range", "100", "no group");
    tellMoved(&findings, "/v/tiny", "Not a whole number", "5e-324", "0");
    // The inner quotes belong to the saved words, which makes the new value the string 1-1 where
    // the number 12 stood.
    tellMoved(&findings, "/v/division", "Out of range", "12", "\"1-1\"");
    tellMoved(&findings, "/slices/1", "Out of range", "1.5", "1");
    tellMoved(&findings, "/v/name", "Out of range", "x", "0");     // no number there: not what was moved
    tellMoved(&findings, "/v/absent", "Out of range", "3", "0");   // nothing there
    // This tells of a value that was not taken rather than one that was moved, so the text loud
    // stays in the document and the 1 is not written.
    tellNotTaken(&findings, "/v/gain", *findJsonMember(*findJsonMember(document, "v"), "gain"), "1");
    addInfo(&findings, "note", "/slices/0", "Read; played and saved as 2");  // only warnings move values
    takeToldValues(document, findings);
    // Comparing the whole text also catches changes to members that no finding should touch, and
    // any change in their order.
    EXPECT_EQ(writeJson(document), R"({"v":{"tiny":0,"division":"1-1","name":"x","gain":"loud"},"slices":[0.5,1]})");
}

TEST(OpenedRanges, TheOlderFormatAndKitFilesAreBroughtIntoRangeToo) {
    // The bad values are set on the project in memory, which is not brought into range here, so
    // the older format's writer and later the kit writer both start from them.
    auto project = std::make_unique<Project>(buildDemoProject());
    paramOf(project->part.sounds[0], "level") = 500.0f;
    project->part.tracks[0].gain = 1e9f;
    project->part.tracks[0].steps[4].lengthTicks = 9000;
    project->part.bpm = 1.0f;

    const OpenedFile legacy = openText(writeLegacyProject(*project));
    ASSERT_TRUE(legacy.ok) << legacy.error;
    std::vector<std::string> pointers;
    for (const Diagnostic& d : rangeWarnings(legacy.diagnostics)) pointers.push_back(d.pointer);
    // The kick's step 4 is the second step it has on, so the second item of its list.
    EXPECT_EQ(pointers, (std::vector<std::string>{"/patterns/0/bpm", "/patterns/0/kit/sounds/0/params/level",
                                                  "/patterns/0/tracks/0/gain",
                                                  "/patterns/0/tracks/0/steps/1/lengthTicks"}));
    Part& part = legacy.project->part;
    EXPECT_EQ(paramOf(part.sounds[0], "level"), 1.0f);
    EXPECT_EQ(part.tracks[0].gain, 2.0f);
    // The step's place in the file's list is 1, but it must load back at grid position 4, with its
    // 9000 ticks cut to 1536.
    EXPECT_EQ(part.tracks[0].steps[4].lengthTicks, 1536);
    EXPECT_EQ(part.bpm, 40.0f);

    testing::TempFolder folder;
    const std::string path = folder.file("loud.kit.tavi");
    // The project still holds level 500 and gain 1e9 here, because opening the older format filled
    // a separate project. The check covers saving and loading as a pair, and no diagnostics list
    // is passed to either.
    ASSERT_TRUE(saveKitFile(path, project->part, nullptr));
    auto kit = std::make_unique<Part>();
    ASSERT_TRUE(loadKitFile(path, kit.get(), nullptr));
    EXPECT_EQ(paramOf(kit->sounds[0], "level"), 1.0f);
    EXPECT_EQ(kit->tracks[0].gain, 2.0f);
}

TEST(OpenedRanges, TheDemoAndTheBuiltInKitsAreAlreadyInRange) {
    auto demo = std::make_unique<Project>(buildDemoProject());
    Diagnostics found;
    // One list collects the findings for the demo and each kit, and every entry becomes a failure.
    // Shipped content must therefore lie within the ranges, so a range made narrower than a
    // built-in value shows up here.
    bringOpenedPartIntoRange(demo->part, OpenedForm::Instance, &found);
    for (int k = 0; k < factoryKitCount(); ++k) {
        auto kit = std::make_unique<Part>(buildFactoryKit(k));
        bringOpenedPartIntoRange(*kit, OpenedForm::Instance, &found);
    }
    for (const Diagnostic& d : found) ADD_FAILURE() << d.pointer << ": " << d.message;
}

// Every float that reaches the sound, of the tracks in use and their sounds.
bool everyPlayedNumberIsFinite(const Part& part) {
    bool finite = std::isfinite(part.bpm) && std::isfinite(part.swing) && std::isfinite(part.accentAmount) &&
                  std::isfinite(part.accentCurve);
    // Once a value fails, the flag stays false whatever follows, so the order of the checks does
    // not matter.
    const auto all = [&](float v) { finite = finite && std::isfinite(v); };
    for (const Macro& m : part.macros) {
        all(m.value);
        for (const MacroDest& d : m.dests) all(d.target);
    }
    // Tracks from numTracks on are not in use and are left out, but within a used track every step
    // is checked, whether it is on or not.
    for (int t = 0; t < part.numTracks; ++t) {
        const Track& track = part.tracks[static_cast<std::size_t>(t)];
        all(track.gain), all(track.pan), all(track.swing);
        for (const TrackLfo& l : track.lfos) all(l.rate), all(l.depth);
        for (const TrackModEnv& e : track.modEnvs) all(e.attack), all(e.hold), all(e.decay), all(e.depth);
        for (const ParamRand& r : track.trackRands) all(r.depth);
        for (const Step& s : track.steps) {
            all(s.randVel), all(s.randTime), all(s.randPan), all(s.panValue);
            for (const StepLock& l : s.locks) all(l.value);
            for (const ParamRand& r : s.rands) all(r.depth);
        }
        // A negative index means there is no sound to look up. The track's own numbers have
        // already been checked by this point, so nothing of it is skipped.
        if (track.soundIndex < 0) continue;
        const Sound& sound = part.sounds[static_cast<std::size_t>(track.soundIndex)];
        for (const float p : sound.params) all(p);
        for (const VelocityDest& v : sound.velDests) all(v.depth);
    }
    return finite;
}

// Each kind of number member of the document, one at a time, with its pointer. Members read by
// one reader alike are visited once: the same key in objects of the same key (a field of each
// step or note), array items counting as one, and so do the members of a list keyed by
// parameter id.
void forEachNumberKind(JsonValue& value, const std::string& parent, const std::string& key, std::string pointer,
                       std::set<std::string>& seen, const std::function<void(JsonValue&, const std::string&)>& visit) {
    static const std::set<std::string> byParamId{"params", "locks", "rands", "velocity", "breathe", "set", "add"};
    const std::string kind = parent + "/" + (byParamId.contains(parent) ? std::string("*") : key);
    // The kind is recorded only when the value is a number, so a string or object met first does
    // not use it up. The insertion reports true the first time a kind is seen.
    if (value.kind == JsonKind::Number && seen.insert(kind).second) visit(value, pointer);
    for (JsonMember& m : value.members)
        forEachNumberKind(m.value, key, m.key, childPointer(pointer, m.key), seen, visit);
    for (std::size_t i = 0; i < value.items.size(); ++i)
        forEachNumberKind(value.items[i], key, "#", pointer + "/" + std::to_string(i), seen, visit);
}

// Numbers no float holds, in each kind of numeric member of a file of either format: each open
// is defined (the sanitiser build runs this) and plays only finite values.
TEST(OpenedRanges, NonFiniteAndHugeNumbersInAnyMemberOpenToFiniteValues) {
    Demo demo;
    auto project = std::make_unique<Project>(buildDemoProject());
    JsonValue legacy = testing::parseBytes(bytesOf(writeLegacyProject(*project)));
    int opened = 0;
    for (JsonValue* document : {&demo.document, &legacy}) {
        // Started afresh for each document, so a kind already met in the current format is still
        // tried in the older one.
        std::set<std::string> seen;
        forEachNumberKind(*document, "", "", "", seen, [&](JsonValue& number, const std::string& pointer) {
            const JsonValue kept = number;
            // The marker goes into the tree once, and each spelling then replaces it in a newly
            // written text, so the tree itself never has to hold a non-finite number.
            setNumber(number, kMarker);
            for (const char* spelling : {"-nan", "-inf", "1e39"}) {
                const OpenedFile o = openText(spelledWith(*document, kMarker, spelling));
                // Refusing the file is an accepted outcome. The count of successful opens, checked
                // at the end, keeps the test from passing when every file is refused.
                if (!o.ok) continue;
                ++opened;
                ASSERT_TRUE(everyPlayedNumberIsFinite(o.project->part)) << spelling << " at " << pointer;
            }
            // Put back before the walk goes on, so the next text has a single marker and differs
            // from the original in one member.
            number = kept;
        });
    }
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace tavi::tm
