/*
 * Checks the path between a JSON instance document and a Project record in both directions.
 * Projects are written, parsed, read and written again to prove that nothing is lost; a small base
 * document is then changed member by member to see what the reader reports, keeps or refuses. The
 * asset references travel beside the record in a separate list with one entry per sample slot, so
 * reader and writer must agree on slot order. The swing test adds the step that brings an opened
 * part into range, which runs after the read and appends to the same diagnostics.
 */
#include "documents/state/json_pointer.h"
#include "documents/state/project_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "documents/project/kept_document.h"
#include "documents/state/record_text.h"
#include "documents/told/opened_ranges.h"
#include "engine/edits/unique_ids.h"
#include "engine/factory/demo_project.h"
#include "engine/factory/factory_samples.h"
#include "engine/param_catalogue.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_writer.h"
#include "tests/documents/project_compare.h"
#include "tests/documents/project_generator.h"
#include "tests/documents/state_test_support.h"

namespace tavi::tm {
namespace {

using testing::baseDocument;
using testing::describe;
using testing::findCode;
using testing::readState;
using testing::removeAt;
using testing::setAt;

// Writes the project, takes the compact text through the parser and reads it back; the
// second write of what was read must give the same bytes.
void expectRoundTrip(const Project& project, const std::vector<std::string>& refs, StateKind kind) {
    // The same version text and empty last argument are used for both writes, so a difference in
    // the bytes can only come from the project, the references or the way they were read.
    const std::string text = writeJson(writeProjectState(project, refs, kind, "0.0.6", ""));
    testing::StateRead read = readState(parsedJson(text));
    // A failed ASSERT leaves only this helper, not the test that called it. A caller that loops
    // has to ask for failures itself, as RandomProjects does.
    ASSERT_TRUE(read.ok) << ::testing::PrintToString(describe(read.diagnostics));
    // A document the writer made must read without a single finding; even an Info entry fails
    // here.
    EXPECT_TRUE(read.diagnostics.empty()) << ::testing::PrintToString(describe(read.diagnostics));
    testing::expectSameProject(project, *read.project);
    EXPECT_EQ(read.refs, refs);
    EXPECT_EQ(writeJson(writeProjectState(*read.project, read.refs, kind, "0.0.6", "")), text);
}

// Looks only at the first numTracks tracks, just as the writer does when it decides whether a kit
// carries an audition. A step on an unused track must not count, or the caller would keep a groove
// that the file does not hold.
bool anyStepOn(const Part& part) {
    for (int t = 0; t < part.numTracks; ++t)
        for (const Step& step : part.tracks[static_cast<std::size_t>(t)].steps)
            if (step.on != 0) return true;
    return false;
}

// A kit without a step on is written without its audition, so the part's timing and the
// tracks' lengths read back as a fresh record's.
void clearGroove(Part& part) {
    const Part fresh = makeProjectRecord()->part;
    part.length = fresh.length;
    part.swing = fresh.swing;
    part.bpm = fresh.bpm;
    part.seed = fresh.seed;
    part.grooveEdited = fresh.grooveEdited;
    part.accentAmount = fresh.accentAmount;
    part.accentEvery = fresh.accentEvery;
    part.accentCurve = fresh.accentCurve;
    // The length is reset on the whole track array, unused tracks included, with the first track
    // of a fresh record as the pattern.
    for (Track& track : part.tracks) track.length = fresh.tracks[0].length;
}

TEST(ProjectStateRoundTrip, DemoProject) {
    std::unique_ptr<Project> demo = makeProjectRecord();
    *demo = buildDemoProject();
    // Voices, sounds and samples are members named by their id in the written state, so the ids
    // have to be distinct before the project is written.
    assignUniqueIds(demo->part);
    assignUniqueSampleIds(*demo);
    std::vector<std::string> refs;
    // A slot without a factory key still gets an empty string. Skipping it would shift the later
    // references onto the wrong slots, since the list is matched to slots by position.
    for (std::size_t s = 0; s < demo->slotCount; ++s)
        refs.push_back(demo->slots[s].factoryKey[0] != '\0' ? factoryRefFor(demo->slots[s].factoryKey) : "");
    expectRoundTrip(*demo, refs, StateKind::Project);
}

TEST(ProjectStateRoundTrip, RandomProjects) {
    // The seed is in the trace, so a failing project can be generated again. Odd seeds are written
    // as kits and even ones as projects, which gives each kind 100 rounds.
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        testing::ProjectGenerator generator(seed);
        std::vector<std::string> refs;
        std::unique_ptr<Project> project = generator.make(refs);
        const StateKind kind = seed % 2 == 0 ? StateKind::Project : StateKind::Kit;
        if (kind == StateKind::Kit) {
            // A kit file carries no project block.
            project->name[0] = project->author[0] = project->part.name[0] = '\0';
            project->version = 1;
            // The groove is cleared only when no counted step is on. With one on, the kit does
            // write its audition, and resetting the values here would hide a loss of timing in the
            // round trip.
            if (!anyStepOn(project->part)) clearGroove(project->part);
        }
        expectRoundTrip(*project, refs, kind);
        if (::testing::Test::HasFailure()) break;  // one seed's findings are enough to read
    }
}

// One row per finding of the state reader: how the base document is changed, what is
// reported and what becomes of it.
struct BadMember {
    const char* name;
    // Receives a fresh copy of the base document, so a change may remove or overwrite members
    // freely.
    std::function<void(JsonValue&)> change;
    Severity severity;
    const char* code;
    // A JSON Pointer from the document root, in which a slash inside a key is written ~1 and a
    // tilde ~0. The member a/b therefore appears as a~1b, and a~b as a~0b.
    const char* pointer;
    const char* message;
    // The result the reader must return. When it is false, the row also demands that the record
    // passed in stays untouched, and its effect is not run.
    bool loads;
    std::function<bool(const Project&)> effect;  // null when the row checks no effect
};

JsonValue numberValue(double value) { return makeJsonNumber(value); }
JsonValue textValue(const char* text) { return makeJsonStringCopy(text); }

// Adds `count` more entries copied from the first one of the section.
void addCopies(JsonValue& document, const char* section, int count) {
    JsonValue* members = findJsonMember(*findJsonMember(document, "state"), section);
    // The entry is copied by value before the loop. Adding members can make the vector reallocate,
    // and a reference to its first element would then dangle.
    const JsonValue first = members->members.front().value;
    for (int i = 0; i < count; ++i) setJsonMember(*members, "extra" + std::to_string(i), JsonValue(first));
}

const Track& track(const Project& p, int t) { return p.part.tracks[static_cast<std::size_t>(t)]; }

TEST(ProjectStateDiagnostics, EveryBadMemberIsReportedAndHandled) {
    // The capacity rows go exactly one past the limit. One sample plus 64 copies makes 65, so
    // extra63 is refused; two sounds plus 7 copies makes nine, so extra6 is refused. With nine
    // voices the sort by order decides, and the refused one is the original v2.
    const std::vector<BadMember> rows = {
        {"no plugin", [](JsonValue& d) { removeAt(d, {"plugin"}); }, Severity::Warning,
         "instance-without-plugin", "/plugin", "An instance names its plugin", false, nullptr},
        {"short seed", [](JsonValue& d) { setAt(d, {"seed"}, textValue("0123")); }, Severity::Warning,
         "bad-seed", "/seed", "A seed is 16 hex digits; kept as written, not used", true,
         [](const Project& p) { return p.seed == 0; }},
        {"param of the wrong kind", [](JsonValue& d) { setAt(d, {"params", "macro2"}, makeJsonBool(true)); },
         Severity::Warning, "wrong-type", "/params/macro2",
         "Expected a value or choice id; kept as written, not applied", true,
         [](const Project& p) { return p.part.macros[1].value == 0.0f; }},
        {"bad asset reference", [](JsonValue& d) { setAt(d, {"assets", "hat"}, textValue("nope")); },
         Severity::Warning, "bad-asset-ref", "/assets/hat",
         "Expected factory:<name> or asset:<sha256>; kept as written, not loaded", true, nullptr},
        {"audition not a clip", [](JsonValue& d) { setAt(d, {"audition"}, numberValue(5)); },
         Severity::Warning, "bad-audition", "/audition",
         "The audition is not a clip; kept as written, not offered", true, nullptr},
        {"id of the wrong kind", [](JsonValue& d) { setAt(d, {"id"}, numberValue(5)); }, Severity::Warning,
         "wrong-type", "/id", "Expected a string; kept as written, not applied", true, nullptr},
        {"another kind", [](JsonValue& d) { setAt(d, {"kind"}, textValue("clip")); }, Severity::Error,
         "not-an-instance", "", "Not an instance document", false, nullptr},
        {"another plugin", [](JsonValue& d) { setAt(d, {"plugin"}, textValue("other")); }, Severity::Error,
         "wrong-plugin", "/plugin", "This document is for \"other\", not Tavimorra", false, nullptr},
        {"newer format", [](JsonValue& d) { setAt(d, {"formatVersion"}, numberValue(2.5)); },
         Severity::Warning, "newer-format", "/formatVersion",
         "Written by a newer Tavimorra (format 2); loading what this build knows", true, nullptr},
        {"state not an object", [](JsonValue& d) { setAt(d, {"state"}, makeJsonArray()); }, Severity::Error,
         "state-unreadable", "/state", "The document has no Tavimorra state", false, nullptr},
        {"65 samples", [](JsonValue& d) { addCopies(d, "samples", 64); }, Severity::Warning,
         "too-many-samples", "/state/samples/extra63", "The pool is full; the sample is kept but not loaded",
         true, [](const Project& p) { return p.slotCount == 64; }},
        {"sample not an object", [](JsonValue& d) { setAt(d, {"state", "samples", "a/b"}, numberValue(3)); },
         Severity::Warning, "wrong-type", "/state/samples/a~1b", "Expected a sample; kept but not loaded", true,
         [](const Project& p) { return p.slotCount == 1; }},
        {"sample without audio", [](JsonValue& d) { removeAt(d, {"assets"}); }, Severity::Warning,
         "missing-asset", "/assets/hat", "The sample has no audio in the document; it plays silent", true,
         [](const Project& p) { return p.slotCount == 1 && p.slots[0].factoryKey[0] == '\0'; }},
        {"macro destination of no voice",
         [](JsonValue& d) {
             // The keys given to setAt are raw, so this one really contains a tilde and is
             // reported as v~01:x. The base already has one destination that works, and the count
             // of 1 shows that the new one was not added.
             setAt(d, {"state", "macros", "macro1", "dests", "v~1:x"},
                   parsedJson(R"({"voice": "nobody", "param": "level", "target": 1})"));
         },
         Severity::Warning, "unknown-macro-dest", "/state/macros/macro1/dests/v~01:x",
         "No such voice and param in this kit; kept but not applied", true,
         [](const Project& p) { return p.part.macros[0].destCount == 1; }},
        {"nine sounds", [](JsonValue& d) { addCopies(d, "sounds", 7); }, Severity::Warning, "too-many-sounds",
         "/state/sounds/extra6", "A kit holds 8 sounds; kept but not loaded", true, nullptr},
        {"sound not an object", [](JsonValue& d) { setAt(d, {"state", "sounds", "bad"}, textValue("x")); },
         Severity::Warning, "wrong-type", "/state/sounds/bad", "Expected a sound; kept but not loaded", true,
         nullptr},
        {"retired machine",
         [](JsonValue& d) { setAt(d, {"state", "sounds", "old"}, parsedJson(R"({"machine": "slice"})")); },
         Severity::Error, "unknown-machine", "/state/sounds/old/machine",
         "No machine \"slice\" in this build: Slice merged into Sample as the `window_mode` param. Re-create "
         "it as a Sample with window_mode = 1.; the sound is kept but not loaded",
         true, nullptr},
        {"unknown sound param", [](JsonValue& d) { setAt(d, {"state", "sounds", "kick", "params", "nope"}, numberValue(1)); },
         Severity::Warning, "unknown-param", "/state/sounds/kick/params/nope",
         "Unknown parameter, kept but not applied", true, nullptr},
        {"choice token of another case",
         [](JsonValue& d) { setAt(d, {"state", "sounds", "kick", "params", "exc1_type"}, textValue("Sample")); },
         Severity::Warning, "unknown-value", "/state/sounds/kick/params/exc1_type",
         "Not a value this parameter takes; kept, default used", true,
         [](const Project& p) { return p.part.sounds[0].params[0] == 1.0f; }},
        {"sound param of NaN",
         [](JsonValue& d) {
             // JSON text has no spelling for NaN, so the value is put straight into the tree. The
             // parameter must fall back to its default of 55 and not carry the NaN into the sound.
             setAt(d, {"state", "sounds", "kick", "params", "res_tune"},
                   numberValue(std::numeric_limits<double>::quiet_NaN()));
         },
         Severity::Warning, "unknown-value", "/state/sounds/kick/params/res_tune",
         "Not a value this parameter takes; kept, default used", true,
         [](const Project& p) { return p.part.sounds[0].params[16] == 55.0f; }},
        {"velocity route of no param",
         [](JsonValue& d) { setAt(d, {"state", "sounds", "kick", "velocity", "nope"}, numberValue(1)); },
         Severity::Warning, "unknown-param", "/state/sounds/kick/velocity/nope",
         "Not a velocity route this sound can take; kept but not applied", true,
         [](const Project& p) { return p.part.sounds[0].velDestCount == 1; }},
        {"velocity route of NaN",
         [](JsonValue& d) {
             // This overwrites the one route the base gives the kick, so the count drops to 0. In
             // the row before, the bad route is added under a new name and the count stays at 1.
             setAt(d, {"state", "sounds", "kick", "velocity", "level"},
                   numberValue(std::numeric_limits<double>::quiet_NaN()));
         },
         Severity::Warning, "unknown-param", "/state/sounds/kick/velocity/level",
         "Not a velocity route this sound can take; kept but not applied", true,
         [](const Project& p) { return p.part.sounds[0].velDestCount == 0; }},
        {"zone of no slot",
         [](JsonValue& d) { setAt(d, {"state", "sounds", "kick", "layers", "zones"}, parsedJson(R"([{"sample": 70}])")); },
         Severity::Warning, "unknown-sample", "/state/sounds/kick/layers/zones/0",
         "The zone names no sample in the pool; kept but not played", true,
         [](const Project& p) { return p.part.sounds[0].layers.zoneCount == 0; }},
        // The copies have order 0, so the voice of order 1 comes last.
        {"nine voices", [](JsonValue& d) { addCopies(d, "voices", 7); }, Severity::Warning, "too-many-voices",
         "/state/voices/v2", "A kit holds 8 voices; kept but not loaded", true,
         [](const Project& p) { return p.part.numTracks == 8; }},
        {"voice not an object", [](JsonValue& d) { setAt(d, {"state", "voices", "x"}, numberValue(1)); },
         Severity::Warning, "wrong-type", "/state/voices/x", "Expected a voice; kept but not loaded", true,
         [](const Project& p) { return p.part.numTracks == 2; }},
        {"voice of a missing sound", [](JsonValue& d) { setAt(d, {"state", "voices", "v2", "sound"}, textValue("ghost")); },
         Severity::Warning, "unknown-sound", "/state/voices/v2/sound",
         "The voice's sound is not in this document or did not load; the voice is kept but not loaded", true,
         [](const Project& p) { return p.part.numTracks == 1; }},
        {"LFO of no param",
         [](JsonValue& d) { setAt(d, {"state", "voices", "v1", "lfos", "lfo1", "dest"}, textValue("nope")); },
         Severity::Warning, "unknown-param", "/state/voices/v1/lfos/lfo1/dest",
         "Not a param of this voice's sound; kept but not applied", true,
         [](const Project& p) { return track(p, 0).lfos[0].on == 0; }},
        {"envelope without dest",
         [](JsonValue& d) { setAt(d, {"state", "voices", "v1", "modEnvs", "env1"}, makeJsonObject()); },
         Severity::Warning, "unknown-param", "/state/voices/v1/modEnvs/env1/dest",
         "Not a param of this voice's sound; kept but not applied", true,
         [](const Project& p) { return track(p, 0).modEnvs[0].on == 0; }},
        {"breathe of no param",
         [](JsonValue& d) { setAt(d, {"state", "voices", "v1", "breathe", "a~b"}, numberValue(1)); },
         Severity::Warning, "unknown-param", "/state/voices/v1/breathe/a~0b",
         "Not a param of this voice's sound; kept but not applied", true,
         [](const Project& p) { return track(p, 0).trackRandCount == 1; }},
        {"no voice", [](JsonValue& d) { setAt(d, {"state", "voices"}, makeJsonObject()); }, Severity::Error,
         "no-voices", "/state/voices", "The document has no voice this build can load", false, nullptr},
    };
    for (const BadMember& row : rows) {
        SCOPED_TRACE(row.name);
        JsonValue document = baseDocument();
        row.change(document);
        // The row calls the reader directly, without the readState helper, because it needs a
        // record that was marked before the read.
        std::unique_ptr<Project> project = makeProjectRecord();
        project->part.bpm = 99.0f;  // a failed read must leave this record alone
        std::vector<std::string> refs;
        Diagnostics diagnostics;
        const bool loaded = readInstanceDocument(document, *project, refs, &diagnostics);
        EXPECT_EQ(loaded, row.loads) << ::testing::PrintToString(describe(diagnostics));
        bool found = false;
        for (const Diagnostic& d : diagnostics) {
            // Code and pointer must both match, since a single change can lead to more than one
            // finding. Other findings are passed over, while each match has its severity and full
            // message compared.
            if (d.code != row.code || d.pointer != row.pointer) continue;
            found = true;
            EXPECT_EQ(d.severity, row.severity);
            EXPECT_EQ(d.message, row.message);
        }
        EXPECT_TRUE(found) << ::testing::PrintToString(describe(diagnostics));
        if (!row.loads) {
            // Still 99 means the failed read did not write its partial result into the caller's
            // record.
            EXPECT_EQ(project->part.bpm, 99.0f);
        } else if (row.effect) {
            EXPECT_TRUE(row.effect(*project));
        }
    }
}

// The rows above rely on this: if the base document had findings of its own, a row could be
// satisfied by one that its change did not cause.
TEST(ProjectStateDiagnostics, BaseDocumentReadsCleanly) {
    testing::StateRead read = readState(baseDocument());
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.diagnostics.empty()) << ::testing::PrintToString(describe(read.diagnostics));
    const Part& part = read.project->part;
    EXPECT_EQ(part.numTracks, 2);
    EXPECT_EQ(part.macros[0].value, 0.25f);
    EXPECT_EQ(part.macros[0].destCount, 1);
    EXPECT_EQ(part.sounds[1].params[0], 0.0f);  // "slot" named by the sample's id
    EXPECT_EQ(read.refs, std::vector<std::string>{"factory:acoustic/hat.wav"});
    // The reference holds a folder, acoustic/hat.wav, but the slot's key keeps only the file name.
    EXPECT_STREQ(read.project->slots[0].factoryKey, "hat.wav");
}

// What any read that succeeds must leave: counts within their arrays and only finite floats,
// whatever the document held.
void expectSafeProject(const Project& p) {
    const Part& part = p.part;
    EXPECT_LE(part.numTracks, kTracksPerPart);
    EXPECT_LE(part.kitTagCount, kTagCapacity);
    EXPECT_LE(p.slotCount, kSampleSlotCount);
    const auto finite = [](float v) { return std::isfinite(v); };
    // The walk covers whole arrays, not just the counted part, so unused slots, sounds and tracks
    // must hold finite values too.
    for (const SampleSlot& slot : p.slots) {
        EXPECT_LE(slot.tagCount, kTagCapacity);
        EXPECT_LE(slot.sliceCount, kMaxSlices);
        EXPECT_TRUE(std::all_of(slot.slices.begin(), slot.slices.end(), finite));
    }
    for (const Sound& sound : part.sounds) {
        EXPECT_LE(sound.velDestCount, kListCapacity);
        EXPECT_LE(sound.layers.zoneCount, kLayerZones);
        EXPECT_TRUE(std::all_of(sound.params.begin(), sound.params.end(), finite));
        for (const VelocityDest& route : sound.velDests) EXPECT_TRUE(finite(route.depth));
    }
    for (const Macro& macro : part.macros) {
        EXPECT_LE(macro.destCount, kListCapacity);
        EXPECT_TRUE(finite(macro.value));
        // The second bound is needed because the EXPECT_LE above does not stop the function. With
        // a count past the capacity, the loop would otherwise read beyond the array.
        for (std::size_t d = 0; d < macro.destCount && d < kListCapacity; ++d) {
            // A destination names its track by index, so it has to point at a voice that was
            // loaded, not merely at a place in the track array.
            EXPECT_LT(macro.dests[d].track, part.numTracks);
            EXPECT_TRUE(finite(macro.dests[d].target));
        }
    }
    for (const Track& t : part.tracks) {
        EXPECT_LE(t.trackRandCount, kListCapacity);
        EXPECT_TRUE(finite(t.gain) && finite(t.pan) && finite(t.swing));
        for (const TrackLfo& lfo : t.lfos) EXPECT_TRUE(finite(lfo.rate) && finite(lfo.depth) && lfo.rateDiv <= 9);
        for (const TrackModEnv& env : t.modEnvs) {
            EXPECT_TRUE(finite(env.attack) && finite(env.hold) && finite(env.decay) && finite(env.depth));
            EXPECT_TRUE(env.atkDiv <= 9 && env.decDiv <= 9);
        }
        for (const ParamRand& rand : t.trackRands) EXPECT_TRUE(finite(rand.depth));
        for (const Step& step : t.steps) {
            EXPECT_LE(step.lockCount, kListCapacity);
            EXPECT_LE(step.randCount, kListCapacity);
        }
    }
}

// Every value of the document, by the path that reaches it (item or member positions).
void collectPaths(const JsonValue& value, std::vector<std::size_t>& path,
                  std::vector<std::vector<std::size_t>>& out) {
    // The path is recorded before its children are visited, so the root comes first as an empty
    // path. One vector serves as the working path throughout: each push is undone after the call,
    // and the result takes copies.
    out.push_back(path);
    // A scalar has no items, so the count is 0 and the recursion ends there.
    const std::size_t n = value.kind == JsonKind::Object ? value.members.size() : value.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        path.push_back(i);
        collectPaths(value.kind == JsonKind::Object ? value.members[i].value : value.items[i], path, out);
        path.pop_back();
    }
}

JsonValue& valueAt(JsonValue& root, const std::vector<std::size_t>& path) {
    JsonValue* at = &root;
    // Takes the same turns as collectPaths, by position and not by key. The path must come from a
    // tree of the same shape, as the positions are not checked; an empty path gives the root
    // itself.
    for (std::size_t i : path) at = at->kind == JsonKind::Object ? &at->members[i].value : &at->items[i];
    return *at;
}

// The base document with steps on, written again, so that it also carries an audition.
JsonValue hostileBase() {
    testing::StateRead read = readState(baseDocument());
    for (int t = 0; t < 2; ++t) {
        // Turns on step 0 of the first voice and step 1 of the second, so the two voices do not
        // share the same pattern.
        read.project->part.tracks[static_cast<std::size_t>(t)].steps[static_cast<std::size_t>(t)].on = 1;
    }
    return writeProjectState(*read.project, read.refs, StateKind::Project, "0.0.6", "");
}

TEST(ProjectStateHostile, EveryMemberReplacedByEveryKindNeverBreaksTheRead) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The numbers are picked for narrowing. 1e308 is finite as a double but beyond the range of a
    // float, and 3.5e9 is past the signed 32-bit limit of 2147483647 while it still fits the
    // unsigned one of 4294967295.
    const std::vector<JsonValue> replacements = {
        JsonValue{}, makeJsonBool(true), makeJsonNumber(-1), makeJsonNumber(-nan), makeJsonNumber(-inf),
        makeJsonNumber(1e308), makeJsonNumber(-1e308), makeJsonNumber(3.5e9), makeJsonStringCopy("x"),
        makeJsonArray(), makeJsonObject()};
    const JsonValue base = hostileBase();
    std::vector<std::vector<std::size_t>> paths;
    std::vector<std::size_t> path;
    collectPaths(base, path, paths);
    // Guards the test itself: if the walk found few or no values, the loops below would pass
    // without trying much.
    ASSERT_GT(paths.size(), 100u);
    for (const std::vector<std::size_t>& at : paths) {
        for (const JsonValue& replacement : replacements) {
            // Each pair starts from an untouched copy, so exactly one value differs from the base.
            // The first path is empty and replaces the whole document.
            JsonValue document = base;
            valueAt(document, at) = replacement;
            testing::StateRead read = readState(document);
            // Refusing the document is an acceptable outcome. Only a read that reports success has
            // to leave a record within its limits.
            if (read.ok) expectSafeProject(*read.project);
            // Stops at the first failing pair, because the checks inside the helper do not say
            // which replacement they ran on. The path is printed as positions, along with the
            // value that was put there.
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "at " << ::testing::PrintToString(at) << " with " << writeJson(replacement);
                return;
            }
        }
    }
}

TEST(ProjectStateHostile, HundredThousandVoicesOrSamples) {
    for (const char* section : {"voices", "samples"}) {
        SCOPED_TRACE(section);
        JsonValue document = baseDocument();
        JsonValue& entries = *findJsonMember(*findJsonMember(document, "state"), section);
        // Copied before the reserve, which may move the members and leave a reference into them
        // dangling.
        const JsonValue first = entries.members.front().value;
        entries.members.reserve(100000);
        // Pushes onto the vector directly instead of going through setJsonMember. The names n0 to
        // n99999 differ from one another, so no entry has to be replaced.
        for (int i = 0; i < 100000; ++i) entries.members.push_back({"n" + std::to_string(i), first});
        testing::StateRead read = readState(document);
        ASSERT_TRUE(read.ok);
        expectSafeProject(*read.project);
        // The original entries are still in the section, so it holds more than 100000. The counts
        // must end exactly at their limits of 8 voices and 64 samples, neither wrapped nor short.
        EXPECT_EQ(std::string(section) == "voices" ? read.project->part.numTracks : read.project->slotCount,
                  std::string(section) == "voices" ? 8 : 64);
    }
}

// A NaN "order" would break the sort's strict weak ordering; it sorts like a missing order.
TEST(ProjectStateHostile, OrdersThatAreNotFiniteSortAsMissing) {
    JsonValue document = baseDocument();
    JsonValue& voices = *findJsonMember(*findJsonMember(document, "state"), "voices");
    // The base voices are removed so that the six added here are the only ones and stay below the
    // limit of 8; none is dropped for lack of room.
    voices.members.clear();
    const std::pair<const char*, double> orders[] = {
        {"nan", -std::numeric_limits<double>::quiet_NaN()}, {"big", 2e18}, {"one", 1},
        {"inf", -std::numeric_limits<double>::infinity()}, {"zero", 0}};
    for (const auto& [key, order] : orders) {
        JsonValue voice = makeJsonObject();
        setJsonMember(voice, "order", makeJsonNumber(order));
        setJsonMember(voices, key, std::move(voice));
    }
    setJsonMember(voices, "none", makeJsonObject());
    testing::StateRead read = readState(document);
    ASSERT_TRUE(read.ok);
    std::vector<std::string> ids;
    for (int t = 0; t < read.project->part.numTracks; ++t) ids.emplace_back(track(*read.project, t).id);
    // zero and one lead with real orders. nan, inf and none count as missing and keep their
    // document order, and big comes last because 2e18 is finite and beyond the place given to a
    // missing order. These voices name no sound and still load.
    EXPECT_EQ(ids, (std::vector<std::string>{"zero", "one", "nan", "inf", "none", "big"}));
}

// A null object gives an empty list, so a section that is absent shows up as a failed comparison
// of keys and not as a crash.
std::vector<std::string> keysOf(const JsonValue* object) {
    std::vector<std::string> keys;
    if (object != nullptr)
        for (const JsonMember& m : object->members) keys.push_back(m.key);
    return keys;
}

TEST(ProjectStateWriter, KitAndProjectDifferInProjectBlockAssetsAndAudition) {
    testing::StateRead read = readState(baseDocument());
    ASSERT_TRUE(read.ok);
    const Project& project = *read.project;

    const JsonValue asProject = writeProjectState(project, read.refs, StateKind::Project, "0.0.6", "");
    // The base has no step on, yet a project is written with its audition, and as the last member.
    // Only a kit leaves it out in that case.
    EXPECT_EQ(keysOf(&asProject).back(), "audition");
    EXPECT_EQ(keysOf(findJsonMember(asProject, "state")),
              (std::vector<std::string>{"sounds", "voices", "macros", "samples", "project"}));
    EXPECT_EQ(writeJson(*findJsonMember(*findJsonMember(asProject, "state"), "project")), R"({"name":""})");
    EXPECT_EQ(writeJson(*findJsonMember(asProject, "extensions")), R"(["com.orvandell.audition/1"])");
    // The seed is 0 here, and the writer leaves the member out instead of writing sixteen zeros.
    EXPECT_EQ(findJsonMember(asProject, "seed"), nullptr);

    // The kit library passes no references; without a step on, a kit carries no audition.
    const JsonValue emptyKit = writeProjectState(project, {}, StateKind::Kit, "0.0.6", "");
    for (const char* absent : {"assets", "audition", "extensions"})
        EXPECT_EQ(findJsonMember(emptyKit, absent), nullptr) << absent;
    EXPECT_EQ(findJsonMember(*findJsonMember(emptyKit, "state"), "project"), nullptr);

    std::unique_ptr<Project> withStep = makeProjectRecord();
    *withStep = project;
    // Track 1 is within the count of two, so this single step is enough to bring back the audition
    // and, with it, the entry in extensions.
    withStep->part.tracks[1].steps[3].on = 1;
    const JsonValue kit = writeProjectState(*withStep, {}, StateKind::Kit, "0.0.6", "");
    EXPECT_NE(findJsonMember(kit, "audition"), nullptr);
    EXPECT_EQ(writeJson(*findJsonMember(kit, "extensions")), R"(["com.orvandell.audition/1"])");

    // A step on a track past the count does not count.
    *withStep = project;
    withStep->part.tracks[5].steps[0].on = 1;
    EXPECT_EQ(findJsonMember(writeProjectState(*withStep, {}, StateKind::Kit, "", ""), "audition"), nullptr);
}

TEST(ProjectStateWriter, SoundsFollowTheTracksFirstUse) {
    std::unique_ptr<Project> project = makeProjectRecord();
    Part& part = project->part;
    part.numTracks = 3;
    const char* const ids[] = {"a", "b", "c"};
    for (int s = 0; s < 3; ++s) {
        resetSound(part.sounds[static_cast<std::size_t>(s)], MachineKind::Va);
        copyToField(part.sounds[static_cast<std::size_t>(s)].id, std::string("s-") + ids[s]);
        copyToField(part.tracks[static_cast<std::size_t>(s)].id, ids[s]);
    }
    // Sound 2 is used first and sound 0 afterwards, so s-c precedes s-a. The second use of sound 2
    // adds no further entry, and sound 1, which no track uses, is not written.
    part.tracks[0].soundIndex = 2;
    part.tracks[1].soundIndex = 2;
    part.tracks[2].soundIndex = 0;
    project->seed = 0x0123456789abcdefull;
    const JsonValue document = writeProjectState(*project, {}, StateKind::Kit, "0.0.6", "");
    EXPECT_EQ(keysOf(findJsonMember(*findJsonMember(document, "state"), "sounds")),
              (std::vector<std::string>{"s-c", "s-a"}));
    // The seed is padded to 16 hex digits. Without the leading zero it would be 15 digits long,
    // which the reader refuses as a bad seed.
    EXPECT_EQ(jsonStringOr(document, "seed", ""), "0123456789abcdef");
}

TEST(ProjectStateReader, KitBlockValues) {
    const struct {
        const char* kit;
        // A fraction is rounded here, unlike formatVersion, where it is cut off: 2.5 gives 3.
        // Numbers out of range are held at the ends, so -4 gives 0 and both 70000 and 1e308 give
        // 65535. A string, or a kit that is no object, leaves the default 1.
        int version;
    } cases[] = {
        {R"({"version": 2.5})", 3}, {R"({"version": -4})", 0}, {R"({"version": 70000})", 65535},
        {R"({"version": "2"})", 1}, {R"(5)", 1},              {R"({"version": 1e308})", 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kit);
        JsonValue document = baseDocument();
        setAt(document, {"state", "kit"}, parsedJson(c.kit));
        testing::StateRead read = readState(document);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.project->part.kitVersion, c.version);
    }
    JsonValue document = baseDocument();
    setAt(document, {"state", "kit"}, parsedJson(R"({"version": 1})"));
    // Set in a second step, because the parser cannot be handed a NaN as text. A clamp alone would
    // not catch it, since comparisons with NaN are false.
    setAt(document, {"state", "kit", "version"}, makeJsonNumber(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(readState(document).project->part.kitVersion, 1);

    testing::StateRead read = readState(baseDocument());
    read.project->part.kitVersion = 3;
    const JsonValue written = writeProjectState(*read.project, {}, StateKind::Kit, "", "");
    EXPECT_EQ(writeJson(*findJsonMember(*findJsonMember(written, "state"), "kit")), R"({"version":3})");
}

TEST(ProjectStateReader, MetaAndProjectBlock) {
    JsonValue document = baseDocument();
    // The name is longer than its field and is cut to 47 bytes. The author is a number and leaves
    // the field empty. Among the tags the 1 is skipped without taking a place, so nine strings
    // remain, and the ninth, i, exceeds the limit of 8.
    setAt(document, {"meta"},
          parsedJson(R"({"name": "0123456789012345678901234567890123456789012345678901234567890",
                        "author": 7, "tags": ["a", 1, "b", "c", "d", "e", "f", "g", "h", "i"]})"));
    setAt(document, {"state", "project"},
          parsedJson(R"({"name": "Song", "author": "Me", "part": "Verse", "version": 4.5})"));
    testing::StateRead read = readState(document);
    ASSERT_TRUE(read.ok);
    const Project& p = *read.project;
    EXPECT_STREQ(p.part.kitName, "01234567890123456789012345678901234567890123456");  // 47 bytes
    EXPECT_STREQ(p.part.kitAuthor, "");
    ASSERT_EQ(p.part.kitTagCount, 8);
    EXPECT_STREQ(p.part.kitTags[1], "b");
    EXPECT_STREQ(p.part.kitTags[7], "h");
    EXPECT_STREQ(p.name, "Song");
    EXPECT_STREQ(p.author, "Me");
    EXPECT_STREQ(p.part.name, "Verse");
    // 4.5 rounds up to 5, in the same way as the kit's version.
    EXPECT_EQ(p.version, 5);
}

// Placed notes take their swings from the clip's swing entries: a swing the controls do not give
// is told at the entry's amount, and a voice's own swing an entry replaces at the voice, each
// once, with the value the file holds there and the one the save writes there.
TEST(ProjectStateReader, SwingsTheGrooveSetsAreToldWhereTheFileHoldsThem) {
    // Adds a steps block to the audition with a swing of its own. The cases that use it expect the
    // clip's swing entries to decide all the same.
    const std::string edited = R"(, "ext": {"com.tavimorra.steps/1": {"notes": "0000000000000000", "swing": 65}})";
    struct Case {
        const char* what;
        std::string swing;  // the audition's swing entries
        std::string ext;
        std::vector<std::string> told;  // pointer and words of each swing word of the open
        float partSwing;
        float voiceSwing;
    };
    // An amount from 0.5 to 0.65 corresponds to a swing from 50 to 80, that is 200 times the
    // amount less 50. So 0.6 gives 70, and 0.575 gives 65, which equals the voice's own swing and
    // is therefore not told. The amount 0.7 would give 90 and is held at 80, saved as 0.65.
    const Case cases[] = {
        {"a clip-wide entry past the range", R"({"bar": 0, "grid": "1/16", "amount": 0.7})", "",
         {"/audition/swing/0/amount Out of range (0.7); played and saved as 0.65"}, 80.0f, 65.0f},
        {"the same beside an edited grid", R"({"bar": 0, "grid": "1/16", "amount": 0.70})", edited,
         {"/audition/swing/0/amount Out of range (0.70); played and saved as 0.65"}, 80.0f, 65.0f},
        {"an entry of the voice past the range",
         R"({"bar": 0, "grid": "1/16", "amount": 0.5}, {"bar": 0, "grid": "1/16", "voice": "v-kick", "amount": 0.7})",
         edited,
         {"/audition/swing/1/amount Out of range (0.7); played and saved as 0.65",
          "/state/voices/v-kick/swing Replaced by the swing the audition gives the voice (65); played and saved as 80"},
         50.0f, 80.0f},
        {"an entry of the voice below the range", R"({"bar": 0, "grid": "1/16", "voice": "v-kick", "amount": 0.25})",
         "",
         {"/audition/swing/0/amount Out of range (0.25); played and saved as 0.5",
          "/state/voices/v-kick/swing Replaced by the swing the audition gives the voice (65); played and saved as 50"},
         50.0f, 50.0f},
        {"an entry that gives the voice another swing",
         R"({"bar": 0, "grid": "1/16", "voice": "v-kick", "amount": 0.6})", "",
         {"/state/voices/v-kick/swing Replaced by the swing the audition gives the voice (65); played and saved as 70"},
         50.0f, 70.0f},
        {"an entry that gives the voice its own swing",
         R"({"bar": 0, "grid": "1/16", "voice": "v-kick", "amount": 0.575})", "", {}, 50.0f, 65.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JsonValue document = parsedJson(
            R"({"kind": "instance", "spec": "1.0", "plugin": "tavimorra", "formatVersion": 1,
                "extensions": ["com.orvandell.audition/1"],
                "state": {"sounds": {"s-kick": {"name": "Kick", "machine": "drum"}},
                          "voices": {"v-kick": {"order": 0, "sound": "s-kick", "swing": 65}}},
                "audition": {"kind": "clip", "spec": "1.0", "extensions": ["com.orvandell.voices/1"],
                             "length": 4, "notes": [], "swing": [)" + c.swing + "]" + c.ext + "}}");
        testing::StateRead read = readState(document);
        ASSERT_TRUE(read.ok);
        // Must follow the read, as it works on the loaded part. The document goes along because
        // the words quote the number as the file spells it, 0.70 as well as 0.7.
        bringOpenedPartIntoRange(read.project->part, OpenedForm::Instance, &read.diagnostics, &document);
        std::vector<std::string> told;
        for (const Diagnostic& d : read.diagnostics)
            if (d.pointer.find("swing") != std::string::npos) told.push_back(d.pointer + " " + d.message);
        // The whole list is compared, so a swing told twice, or in another order, fails as surely
        // as one left out.
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(read.project->part.swing, c.partSwing);
        EXPECT_EQ(read.project->part.tracks[0].swing, c.voiceSwing);

        // The save holds what each word says: at the voice's member, and in the entry of the same
        // voice (the save lists the clip-wide entry first, then the voices' in track order).
        const JsonValue saved = parsedJson(writeJson(writeProjectState(*read.project, {}, StateKind::Project, "", "")));
        for (const Diagnostic& d : read.diagnostics) {
            if (d.pointer.find("swing") == std::string::npos) continue;
            const JsonValue* at = valueAtPointer(saved, d.pointer);
            // An audition pointer cannot be followed into the save by position. A voice entry at
            // index 0 of the opened file stands behind the clip-wide entry once saved, so the
            // entry is found by its voice instead.
            if (d.pointer.starts_with("/audition/swing/")) {
                const std::string entry = d.pointer.substr(0, d.pointer.rfind('/'));
                // A clip-wide entry has no voice and gives an empty string, which then matches the
                // saved entry that has none either.
                const std::string voice = jsonStringOr(*valueAtPointer(document, entry), "voice", "");
                // Forgets the value found by position, so that a missing entry fails the check
                // below and does not pass with a neighbour's amount.
                at = nullptr;
                for (const JsonValue& e : valueAtPointer(saved, "/audition/swing")->items)
                    if (jsonStringOr(e, "voice", "") == voice) at = findJsonMember(e, "amount");
            }
            ASSERT_NE(at, nullptr) << d.pointer;
            EXPECT_TRUE(d.message.ends_with("saved as " + writeJson(*at))) << writeJson(*at);
        }
        testing::StateRead again = readState(saved);
        ASSERT_TRUE(again.ok);
        bringOpenedPartIntoRange(again.project->part, OpenedForm::Instance, &again.diagnostics, &saved);
        // Opening the save again must tell nothing about swing: the values were settled at the
        // first open, and the file now agrees with them.
        for (const Diagnostic& d : again.diagnostics) EXPECT_EQ(d.pointer.find("swing"), std::string::npos) << d.message;
        EXPECT_EQ(again.project->part.swing, c.partSwing);
        EXPECT_EQ(again.project->part.tracks[0].swing, c.voiceSwing);
    }
}

TEST(ProjectStateReader, InstanceKindAndSeed) {
    EXPECT_TRUE(isInstanceKind(parsedJson(R"({"kind": "instance"})")));
    EXPECT_FALSE(isInstanceKind(parsedJson(R"({"kind": "clip"})")));
    EXPECT_FALSE(isInstanceKind(parsedJson(R"({"kind": 1})")));
    // An array that contains the word is still no instance; the kind has to be a member of an
    // object.
    EXPECT_FALSE(isInstanceKind(parsedJson(R"(["instance"])")));

    JsonValue document = baseDocument();
    setAt(document, {"seed"}, makeJsonStringCopy("00000000000000FF"));
    // Upper-case hex digits are read as well, so a final FF gives 255. Without a seed member the
    // value is 0, as the next check shows.
    EXPECT_EQ(readState(document).project->seed, 0xffu);
    EXPECT_EQ(readState(baseDocument()).project->seed, 0u);
    setAt(document, {"formatVersion"}, makeJsonNumber(1.9));
    // 1.9 is cut to 1, the format this build writes, and so is not newer. In the table above, 2.5
    // is cut to 2 and does raise the warning.
    EXPECT_EQ(findCode(readState(document).diagnostics, "newer-format"), nullptr);
}

}  // namespace
}  // namespace tavi::tm
