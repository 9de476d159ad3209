/*
 * Checks the text the legacy writer produces, first piece by piece and then as whole documents
 * read back in. The layout tests compare exact text for numbers, strings, steps, tracks, kits and
 * sounds. Two tables of edits, each applied to a newly built rich part, then show which fields
 * reach the snapshot and which stay out of it. For the round trip, a seeded generator fills a
 * project, the writer and the reader carry it through text, and the result is compared with a
 * model that applies the format's losses to the original. A change of what the writer emits or
 * leaves out therefore has to be matched in that model as well as in the fixed texts.
 */
#include "documents/legacy/legacy_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "documents/legacy/legacy_reader.h"
#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/edits/unique_ids.h"
#include "engine/param_catalogue.h"
#include "tests/documents/project_compare.h"
#include "tests/documents/project_file_support.h"

namespace tavi {
namespace {

using tm::MachineKind;
using tm::Part;
using tm::Project;

int paramOf(MachineKind kind, const char* id) { return tm::paramIndexById(kind, id); }
// Locks, routes and modulators hold a parameter as a one-byte index, so the looked-up index is
// narrowed here for direct use in their initialisers.
std::uint8_t drumParam(const char* id) { return static_cast<std::uint8_t>(paramOf(MachineKind::Drum, id)); }

// Compared byte for byte, so the indentation, the line break inside an empty list and the final
// newline all count. Accent, mute mask, macros and kit author do not appear, because a fresh part
// leaves them at values the layout omits.
const char* const kFreshSnapshot = R"({
  "name": "",
  "patterns": [
    {
      "bpm": 120,
      "swing": 50,
      "length": 16,
      "numTracks": 0,
      "tracks": [
      ],
      "kit": {
        "name": "",
        "sounds": [
        ]
      },
      "grooveEdited": 0
    }
  ]
}
)";

TEST(LegacyWriter, FreshPartGivesTheFixedSnapshot) {
    const std::unique_ptr<Project> project = tm::makeProjectRecord();
    EXPECT_EQ(tm::kitToLegacyJson(project->part), kFreshSnapshot);
}

// Whole values below 1e15 in magnitude print as plain integers, and the rest get six significant
// digits in the %g style. So 999999999999999 keeps all its digits while 1e15 turns to exponent
// form, and 1234567.5 becomes 1.23457e+06. Negative zero loses its sign. The helper six() further
// down models the same rule and has to change with it.
TEST(LegacyWriter, NumberNotation) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* text;
    };
    // The two float cases are widened to double first: 0.1f is then about 0.10000000149, and the
    // cut to six digits is what brings back the short 0.1.
    const Case cases[] = {
        {1e15, "1e+15"},
        {-1e15, "-1e+15"},
        {999999999999999.0, "999999999999999"},
        {-42.0, "-42"},
        {2.5, "2.5"},
        {-0.0, "0"},
        {0.1234567, "0.123457"},
        {static_cast<double>(0.1f), "0.1"},
        {static_cast<double>(0.8f), "0.8"},
        {1234567.5, "1.23457e+06"},
        {0.00001, "1e-05"},
        {0.0001, "0.0001"},
        // Not JSON as the standard functions print them; null lets the reader take its default.
        {inf, "null"},
        {-inf, "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(tm::formatLegacyNumber(c.value), c.text) << c.value;
}

// The five are the quote, the backslash, tab, line feed and carriage return. Other bytes pass
// through as they are, including the remaining control bytes, multi-byte UTF-8 and a lone 0xff
// that is not valid UTF-8.
TEST(LegacyWriter, EscapesExactlyFiveBytes) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The control-byte case gives its length, 15, which counts each hex escape as one byte. The
    // space after \x1b is needed: without it the d of "del" would be read as a further hex digit
    // of the escape.
    const Case cases[] = {
        {"plain / ~ text", "plain / ~ text"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"back\\slash", "back\\\\slash"},
        {"tab\there", "tab\\there"},
        {"line\nfeed\r", "line\\nfeed\\r"},
        {std::string("bell\x07 esc\x1b del\x7f", 15), std::string("bell\x07 esc\x1b del\x7f", 15)},
        {"\xc3\xa9\xe2\x82\xac \xff", "\xc3\xa9\xe2\x82\xac \xff"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(tm::escapeLegacyString(c.in), c.out) << c.in;
}

// The machine kind goes along because a step stores bare parameter indices, and the same index can
// name different parameters in different machines' lists.
std::string stepText(const tm::Step& step, int index, MachineKind kind) {
    std::ostringstream out;
    tm::writeLegacyStep(out, step, index, kind);
    return out.str();
}

// The first step shows what is written even at its default: note 60, velocity 100 and micro 0.
// That the step is on is not written as a member, and flags, randomisations, pan and retrigger are
// absent until set.
TEST(LegacyWriter, StepLayout) {
    tm::Step lockOnly;
    lockOnly.on = 1;
    lockOnly.lengthTicks = 6;
    lockOnly.lockCount = 1;
    lockOnly.locks[0] = {drumParam("space_mix"), 0.5f};
    EXPECT_EQ(stepText(lockOnly, 4, MachineKind::Drum),
              R"({ "i": 4, "note": 60, "velocity": 100, "micro": 0, "lengthTicks": 6, "locks": [{ "param": "space_mix", "value": 0.5 }] })");

    // Starts as a copy, so length 6 and the space_mix lock carry over into the second expected
    // text. The time randomisation stays at zero here, which is why no member for it stands
    // between randVel and randPan.
    tm::Step full = lockOnly;
    full.note = 72;
    full.velocity = 30;
    full.micro = -12;
    full.slide = 1;
    full.muted = 1;
    full.lockCount = 2;
    full.locks[1] = {200, 1.0f};  // beyond the catalogue: written with an empty id
    full.randCount = 1;
    full.rands[0] = {drumParam("res_decay"), 0.25f};
    full.randVel = 0.1f;
    full.randPan = 0.3f;
    full.panLocked = 1;
    full.panValue = -0.5f;
    // The three retrigger values go out as one nested object, present when the count is above
    // zero.
    full.retrigCount = 3;
    full.rateTicks = 8;
    full.velCurve = -20;
    EXPECT_EQ(stepText(full, 15, MachineKind::Drum),
              R"({ "i": 15, "note": 72, "velocity": 30, "micro": -12, "lengthTicks": 6, "slide": true, "muted": true, )"
              R"("locks": [{ "param": "space_mix", "value": 0.5 }, { "param": "", "value": 1 }], )"
              R"("rands": [{ "param": "res_decay", "depth": 0.25 }], "randVel": 0.1, "randPan": 0.3, )"
              R"("panLocked": true, "panValue": -0.5, "retrig": { "count": 3, "rateTicks": 8, "velCurve": -20 } })");
}

// The first track sets nearly every optional member and the second almost none, so the two show
// which members depend on a condition. The first has no sound (index -1), and its parameter
// indices are then named from the drum list, which is why drumParam fits here.
TEST(LegacyWriter, TrackLayout) {
    const std::unique_ptr<Project> project = tm::makeProjectRecord();
    Part& part = project->part;
    part.numTracks = 2;
    tm::Track& first = part.tracks[0];
    tm::copyToField(first.id, "kick\"1");
    first.rate = 2;
    first.chromatic = 1;
    // Zero is a real swing setting and is written. A negative value stands for no swing of the
    // track's own, and the member is left out, as on the second track.
    first.swing = 0.0f;
    first.chokeGroup = 3;
    first.gain = 0.8f;
    // Placed in the second position on purpose: the expected list has one entry and no gap for the
    // LFO that is off. Shape 4 comes out as "square" and trigger 2 as "hold", and the division 7
    // is written because sync is on.
    first.lfos[1] = {1, drumParam("res_tune"), 2.0f, 4, 0.5f, 2, 1, 7};  // the first is off
    // Sync is off here, so the last two values, the divisions 1 and 6, do not show in the expected
    // text.
    first.modEnvs[0] = {1, drumParam("res_decay"), 0.01f, 0.0f, 0.3f, -0.4f, 0, 1, 6};
    first.trackRandCount = 1;
    first.trackRands[0] = {drumParam("bleed"), 0.2f};
    // Just the steps that are on are listed, each carrying its own index, so 3 and 9 follow each
    // other directly.
    first.steps[3].on = 1;
    first.steps[9].on = 1;
    part.tracks[1].soundIndex = 1;  // a drum sound: the part's sounds are fresh
    std::ostringstream out;
    tm::writeLegacyTracks(out, part);
    EXPECT_EQ(out.str(), R"(      "tracks": [
        {
          "id": "kick\"1",
          "soundIndex": -1,
          "length": 16,
          "gain": 0.8,
          "pan": 0,
          "rate": 2,
          "chromatic": true,
          "swing": 0,
          "chokeGroup": 3,
          "lfos": [ { "dest": "res_tune", "rate": 2, "shape": "square", "depth": 0.5, "trig": "hold", "sync": true, "rateDiv": 7 } ],
          "modEnvs": [ { "dest": "res_decay", "attack": 0.01, "hold": 0, "decay": 0.3, "depth": -0.4 } ],
          "trackRands": [ { "param": "bleed", "depth": 0.2 } ],
          "steps": [ { "i": 3, "note": 60, "velocity": 100, "micro": 0, "lengthTicks": 1 }, { "i": 9, "note": 60, "velocity": 100, "micro": 0, "lengthTicks": 1 } ]
        },
        {
          "soundIndex": 1,
          "length": 16,
          "gain": 1,
          "pan": 0,
          "steps": [ ]
        }
      ])");
}

// The first macro has a name and a value but no destination, so it is dropped and the second one
// leads the list. No track is in use, which leaves the sounds list empty.
TEST(LegacyWriter, KitLayoutSkipsMacrosWithoutDestinations) {
    const std::unique_ptr<Project> project = tm::makeProjectRecord();
    Part& part = project->part;
    tm::copyToField(part.kitName, "Tape\\kit");
    part.kitVersion = 3;
    tm::copyToField(part.kitAuthor, "Someone");
    part.kitTagCount = 2;
    tm::copyToField(part.kitTags[0], "dark");
    tm::copyToField(part.kitTags[1], "lo\tfi");
    tm::copyToField(part.macros[0].name, "Unused");
    part.macros[0].value = 0.7f;
    tm::copyToField(part.macros[1].name, "Thump");
    part.macros[1].value = 0.25f;
    part.macros[1].destCount = 2;
    part.macros[1].dests[0] = {0, drumParam("res_decay"), 0.8f};
    // Track 5 is not in use, yet the destination is written: the kit layout goes by the macro's
    // destination count and does not look at the track count. The track has no sound, so the
    // parameter is again named from the drum list.
    part.macros[1].dests[1] = {5, drumParam("space_mix"), -1.0f};
    std::ostringstream out;
    tm::writeLegacyKit(out, part);
    EXPECT_EQ(out.str(), R"(      "kit": {
        "name": "Tape\\kit",
        "version": 3,
        "author": "Someone",
        "tags": [ "dark", "lo\tfi" ],
        "sounds": [
        ],
        "macros": [
          { "name": "Thump", "value": 0.25, "dests": [ { "track": 0, "param": "res_decay", "target": 0.8 }, { "track": 5, "param": "space_mix", "target": -1 } ] }
        ]
      })");
}

// Checks the start and the end of the line and leaves out the parameter values between them, so a
// new parameter in the catalogue does not break the test.
TEST(LegacyWriter, SoundLayoutEndsWithLayersAndRoutes) {
    tm::Sound sound;
    tm::resetSound(sound, MachineKind::Sample);
    tm::copyToField(sound.id, "snare");
    tm::copyToField(sound.name, "Snare \"B\"");
    // Two zones in use limit what is written from the slot and velocity arrays; the entries behind
    // them stay out of the text.
    sound.layers.zoneCount = 2;
    sound.layers.mode = 1;
    sound.layers.slot = {3, 4};
    sound.layers.velMax = {90, 127};
    sound.velDestCount = 1;
    sound.velDests[0] = {static_cast<std::uint8_t>(paramOf(MachineKind::Sample, "tune")), 0.3f};
    std::ostringstream out;
    tm::writeLegacySound(out, sound);
    const std::string text = out.str();
    // Searching backwards from position 0 can match at the very start or not at all, which makes
    // this a prefix test.
    EXPECT_EQ(text.rfind(R"({ "id": "snare", "name": "Snare \"B\"", "machine": "sample", "params": { ")", 0), 0u)
        << text;
    const std::string tail =
        R"( }, "layers": { "mode": "roundrobin", "zones": [ { "slot": 3, "velMax": 90 }, { "slot": 4, "velMax": 127 } ] }, )"
        R"("velDests": [ { "param": "tune", "depth": 0.3 } ] })";
    // Has to stop the test when it fails: the sizes are unsigned, so the subtraction below would
    // wrap around for a shorter text and substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

// A part in which everything the layout writes only under a condition is written, so that a
// change of any written field shows in the snapshot.
std::unique_ptr<Project> richProject() {
    std::unique_ptr<Project> project = tm::makeProjectRecord();
    Part& part = project->part;
    tm::copyToField(part.name, "Verse");
    tm::copyToField(part.kitName, "Kit");
    tm::copyToField(part.kitAuthor, "Me");
    part.kitTagCount = 1;
    tm::copyToField(part.kitTags[0], "dark");
    part.numTracks = 2;
    // Has to be above zero, or the accent count and curve would not be written and the edits of
    // those two could not show.
    part.accentAmount = 0.5f;
    part.muteMask = 1;
    tm::resetSound(part.sounds[0], MachineKind::Drum);
    tm::resetSound(part.sounds[1], MachineKind::Sample);
    tm::copyToField(part.sounds[1].id, "snare");
    // One zone is enough to have the layer mode written. Without a zone the whole layers member is
    // left out, and the mode, slot and velocity edits would pass unnoticed.
    part.sounds[1].layers.zoneCount = 1;
    part.sounds[1].layers.velMax[0] = 127;
    part.sounds[1].velDestCount = 1;
    part.sounds[1].velDests[0] = {static_cast<std::uint8_t>(paramOf(MachineKind::Sample, "tune")), 0.5f};
    for (std::size_t t = 0; t < 2; ++t) {
        tm::Track& track = part.tracks[t];
        tm::copyToField(track.id, t == 0 ? "kick" : "snare");
        track.soundIndex = static_cast<std::int8_t>(t);
        track.chokeGroup = 1;
        track.swing = 55.0f;
        // The second LFO and envelope run without sync on the first track and are off on the second.
        const auto second = static_cast<std::uint8_t>(t == 0 ? 1 : 0);
        // On and synced on both tracks, so that edits of the on flag, the sync flag and the
        // division all have something to change in the text.
        track.lfos[0] = {1, 1, 2.0f, 1, 0.5f, 1, 1, 3};
        track.lfos[1] = {second, 2, 3.0f, 0, 0.25f, 0, 0, 5};
        track.modEnvs[0] = {1, 1, 0.1f, 0.1f, 0.5f, 0.5f, 1, 3, 4};
        track.modEnvs[1] = {second, 2, 0.2f, 0.0f, 0.4f, 0.3f, 0, 2, 5};
        track.trackRandCount = 1;
        track.trackRands[0] = {1, 0.5f};
    }
    part.macros[0].destCount = 1;
    part.macros[0].dests[0] = {1, 1, 0.5f};
    // Differs from the first macro in track, parameter and target, so that swapping the two
    // changes the text.
    part.macros[1].destCount = 1;
    part.macros[1].dests[0] = {0, 2, 0.75f};
    return project;
}

// One named change to the rich part. The name is what a failing check prints, so it has to tell
// the edits apart.
struct Edit {
    const char* what;
    std::function<void(Part&)> apply;
};

// Each edit gets a newly built part, so edits do not add up and their order in a table does not
// matter.
std::string snapshotAfter(const Edit& edit) {
    const std::unique_ptr<Project> project = richProject();
    edit.apply(project->part);
    return tm::kitToLegacyJson(project->part);
}

// Fields that have no fixed value in richProject are changed relative to what they hold:
// parameters by adding 0.5, and the route's parameter by flipping its lowest bit, which gives a
// different index whatever "tune" is. The others are set to values that differ from the rich
// part's, so a new edit here needs the same care.
TEST(LegacyWriter, SnapshotChangesWithEveryWrittenField) {
    const Edit edits[] = {
        {"part name", [](Part& p) { tm::copyToField(p.name, "Chorus"); }},
        {"kit name", [](Part& p) { tm::copyToField(p.kitName, "Kit 2"); }},
        {"kit version", [](Part& p) { p.kitVersion = 2; }},
        {"kit author", [](Part& p) { tm::copyToField(p.kitAuthor, "You"); }},
        {"kit tag", [](Part& p) { tm::copyToField(p.kitTags[0], "warm"); }},
        {"kit tag count", [](Part& p) { p.kitTagCount = 2; }},
        {"track count", [](Part& p) { p.numTracks = 3; }},
        {"groove edited", [](Part& p) { p.grooveEdited = 1; }},
        {"mute mask", [](Part& p) { p.muteMask = 3; }},
        {"length", [](Part& p) { p.length = 12; }},
        {"swing", [](Part& p) { p.swing = 60.0f; }},
        {"tempo", [](Part& p) { p.bpm = 121.5f; }},
        {"accent amount", [](Part& p) { p.accentAmount = 0.75f; }},
        {"accent every", [](Part& p) { p.accentEvery = 3; }},
        {"accent curve", [](Part& p) { p.accentCurve = 0.25f; }},
        {"track id", [](Part& p) { tm::copyToField(p.tracks[1].id, "clap"); }},
        {"track sound", [](Part& p) { p.tracks[1].soundIndex = 0; }},
        {"track length", [](Part& p) { p.tracks[1].length = 8; }},
        {"track rate", [](Part& p) { p.tracks[1].rate = 0; }},
        {"track chromatic", [](Part& p) { p.tracks[1].chromatic = 1; }},
        {"track swing", [](Part& p) { p.tracks[1].swing = 56.0f; }},
        {"track swing off", [](Part& p) { p.tracks[1].swing = -1.0f; }},
        {"track gain", [](Part& p) { p.tracks[1].gain = 0.5f; }},
        {"track pan", [](Part& p) { p.tracks[1].pan = 0.25f; }},
        {"track choke", [](Part& p) { p.tracks[1].chokeGroup = 2; }},
        {"lfo off", [](Part& p) { p.tracks[1].lfos[0].on = 0; }},
        {"lfo dest", [](Part& p) { p.tracks[1].lfos[0].dest = 3; }},
        {"lfo rate", [](Part& p) { p.tracks[1].lfos[0].rate = 4.0f; }},
        {"lfo shape", [](Part& p) { p.tracks[1].lfos[0].shape = 5; }},
        {"lfo depth", [](Part& p) { p.tracks[1].lfos[0].depth = -0.5f; }},
        {"lfo trigger", [](Part& p) { p.tracks[1].lfos[0].trig = 4; }},
        {"lfo sync", [](Part& p) { p.tracks[1].lfos[0].sync = 0; }},
        {"lfo division", [](Part& p) { p.tracks[1].lfos[0].rateDiv = 9; }},
        {"envelope off", [](Part& p) { p.tracks[1].modEnvs[0].on = 0; }},
        {"envelope dest", [](Part& p) { p.tracks[1].modEnvs[0].dest = 3; }},
        {"envelope attack", [](Part& p) { p.tracks[1].modEnvs[0].attack = 0.3f; }},
        {"envelope hold", [](Part& p) { p.tracks[1].modEnvs[0].hold = 0.3f; }},
        {"envelope decay", [](Part& p) { p.tracks[1].modEnvs[0].decay = 0.3f; }},
        {"envelope depth", [](Part& p) { p.tracks[1].modEnvs[0].depth = 0.3f; }},
        {"envelope sync", [](Part& p) { p.tracks[1].modEnvs[0].sync = 0; }},
        {"envelope attack division", [](Part& p) { p.tracks[1].modEnvs[0].atkDiv = 0; }},
        {"envelope decay division", [](Part& p) { p.tracks[1].modEnvs[0].decDiv = 0; }},
        {"track randomisation param", [](Part& p) { p.tracks[1].trackRands[0].param = 2; }},
        {"track randomisation depth", [](Part& p) { p.tracks[1].trackRands[0].depth = 0.25f; }},
        {"track randomisation count", [](Part& p) { p.tracks[1].trackRandCount = 0; }},
        {"sound id", [](Part& p) { tm::copyToField(p.sounds[1].id, "rim"); }},
        {"sound name", [](Part& p) { tm::copyToField(p.sounds[1].name, "Rim"); }},
        {"sound machine", [](Part& p) { p.sounds[1].machine = MachineKind::Va; }},
        {"sound parameter", [](Part& p) { p.sounds[1].params[3] += 0.5f; }},
        {"sound last chain parameter",
         [](Part& p) { p.sounds[0].params[tm::paramCountForKind(MachineKind::Drum) - 1] += 0.5f; }},
        {"layer mode", [](Part& p) { p.sounds[1].layers.mode = 2; }},
        {"zone slot", [](Part& p) { p.sounds[1].layers.slot[0] = 5; }},
        {"zone velocity", [](Part& p) { p.sounds[1].layers.velMax[0] = 64; }},
        {"zone count", [](Part& p) { p.sounds[1].layers.zoneCount = 0; }},
        {"route param", [](Part& p) { p.sounds[1].velDests[0].param ^= 1; }},
        {"route depth", [](Part& p) { p.sounds[1].velDests[0].depth = -0.5f; }},
        {"route count", [](Part& p) { p.sounds[1].velDestCount = 0; }},
        {"macro name", [](Part& p) { tm::copyToField(p.macros[0].name, "Drive"); }},
        {"macro value", [](Part& p) { p.macros[0].value = 0.5f; }},
        {"macro dest track", [](Part& p) { p.macros[0].dests[0].track = 0; }},
        {"macro dest param", [](Part& p) { p.macros[0].dests[0].param = 3; }},
        {"macro dest target", [](Part& p) { p.macros[0].dests[0].target = 0.25f; }},
        {"macro dest count", [](Part& p) { p.macros[0].destCount = 0; }},
        {"macro order", [](Part& p) { std::swap(p.macros[0], p.macros[1]); }},
    };
    // The reference text takes the same path as the edited ones, with an edit that does nothing.
    const std::string before = snapshotAfter({"nothing", [](Part&) {}});
    for (const Edit& edit : edits) EXPECT_NE(snapshotAfter(edit), before) << edit.what;
}

// The counterpart of the test above: a field belongs in this table when the layout drops it,
// either altogether or because a count, an on flag or a sync flag hides it. The last case goes by
// precision: 120.0001 cut to six digits prints as 120, the same as the untouched tempo.
TEST(LegacyWriter, SnapshotIgnoresWhatTheLayoutLeavesOut) {
    const Edit edits[] = {
        {"steps", [](Part& p) {
             // The snapshot has no steps at all, so switching steps on, even with a lock, leaves
             // it as it was.
             p.tracks[0].steps[0].on = 1;
             p.tracks[1].steps[5] = {1, 1, 1, 40, 20, 5, 12};
             p.tracks[1].steps[5].lockCount = 1;
             p.tracks[1].steps[5].locks[0] = {1, 0.5f};
         }},
        {"layer mode without zones", [](Part& p) { p.sounds[0].layers.mode = 2; }},
        {"zones past the count", [](Part& p) { p.sounds[1].layers.slot[4] = 9; }},
        {"routes past the count", [](Part& p) { p.sounds[1].velDests[3] = {2, 0.5f}; }},
        {"lfo division without sync", [](Part& p) { p.tracks[0].lfos[1].rateDiv = 9; }},
        {"envelope divisions without sync", [](Part& p) {
             // This envelope is on but not synced, which is the one state in which its other
             // values are written and its divisions are not.
             p.tracks[0].modEnvs[1].atkDiv = 7;
             p.tracks[0].modEnvs[1].decDiv = 8;
         }},
        {"lfo that is off", [](Part& p) { p.tracks[1].lfos[1] = {0, 4, 9.0f, 2, 0.9f, 3, 1, 1}; }},
        {"envelope that is off", [](Part& p) { p.tracks[1].modEnvs[1] = {0, 4, 1.0f, 1.0f, 1.0f, 0.9f, 1, 1, 1}; }},
        {"macro without destinations", [](Part& p) {
             // The name, value and even a filled first destination are set while the count stays
             // at zero, and the count decides.
             tm::copyToField(p.macros[2].name, "Spare");
             p.macros[2].value = 0.9f;
             p.macros[2].dests[0] = {1, 2, 0.5f};
         }},
        {"sound past the tracks' reach", [](Part& p) { tm::copyToField(p.sounds[4].name, "Unused"); }},
        {"parameters past the machine's list", [](Part& p) { p.sounds[1].params[60] = 5.0f; }},
        {"track past the count", [](Part& p) { p.tracks[5].gain = 0.1f; }},
        {"part seed", [](Part& p) { p.seed = 12345; }},
        {"change below six digits", [](Part& p) { p.bpm = 120.0001f; }},
    };
    const std::string before = snapshotAfter({"nothing", [](Part&) {}});
    for (const Edit& edit : edits) EXPECT_EQ(snapshotAfter(edit), before) << edit.what;

    // Without accent the step count and curve are not written either.
    std::unique_ptr<Project> quiet = richProject();
    quiet->part.accentAmount = 0.0f;
    // Taken after the amount is set to zero and before the other two values change, so the
    // comparison below sees the count and the curve alone.
    const std::string quietText = tm::kitToLegacyJson(quiet->part);
    quiet->part.accentEvery = 7;
    quiet->part.accentCurve = 0.9f;
    EXPECT_EQ(tm::kitToLegacyJson(quiet->part), quietText);
}

// Older builds could store any track count; only the part's eight tracks exist to be written.
TEST(LegacyWriter, WritesAtMostEightTracks) {
    std::unique_ptr<Project> project = richProject();
    // Written first as the reference: a count of 200 has to give this same text, tracks three to
    // eight being fresh ones that richProject did not touch.
    project->part.numTracks = 8;
    const std::string eight = tm::kitToLegacyJson(project->part);
    project->part.numTracks = 200;
    const std::string text = tm::kitToLegacyJson(project->part);
    EXPECT_EQ(text, eight);
    // The number itself is capped, not just the list of tracks, so the text agrees with itself
    // when it is read back below.
    EXPECT_NE(text.find("\"numTracks\": 8,"), std::string::npos);
    Part read;
    std::string error;
    ASSERT_TRUE(tm::readLegacyJson(text, read, &error)) << error;
    EXPECT_EQ(read.numTracks, 8);
}

// Such values are written as null, and each field then takes the reader's own default: tempo 120,
// gain 1, LFO rate 1, lock value 0. The rich part has that LFO at rate 2, so the 1 read back comes
// from the reader and not from the original value.
TEST(LegacyWriter, NumbersThatAreNotFiniteReadBackAsDefaults) {
    const float inf = std::numeric_limits<float>::infinity();
    std::unique_ptr<Project> project = richProject();
    Part& part = project->part;
    part.bpm = std::numeric_limits<float>::quiet_NaN();
    part.tracks[0].gain = inf;
    part.tracks[1].lfos[0].rate = -inf;
    part.sounds[0].params[0] = inf;
    // A step that is off is not written, and its lock would not be either.
    part.tracks[0].steps[0].on = 1;
    part.tracks[0].steps[0].lockCount = 1;
    part.tracks[0].steps[0].locks[0] = {1, inf};
    // Slots are part of the project text but not of the part snapshot, which is why this test
    // writes a whole project.
    project->slotCount = 1;
    project->slots[0].sliceCount = 2;
    project->slots[0].slices = {0.25f, std::numeric_limits<float>::quiet_NaN()};

    const std::string text = tm::writeLegacyProject(*project);
    // Looks through the whole text, names and parameter ids included, so a name with these letters
    // added to the rich part would fail the check too.
    EXPECT_EQ(text.find("inf"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    const std::unique_ptr<Project> read = tm::makeProjectRecord();
    std::string error;
    ASSERT_TRUE(tm::readLegacyProject(text, *read, &error)) << error;
    EXPECT_EQ(read->part.bpm, 120.0f);
    EXPECT_EQ(read->part.tracks[0].gain, 1.0f);
    EXPECT_EQ(read->part.tracks[1].lfos[0].rate, 1.0f);
    // A parameter written as null plays its default.
    EXPECT_EQ(read->part.sounds[0].params[0], tm::paramInfoAt(read->part.sounds[0].machine, 0).defaultValue);
    EXPECT_EQ(read->part.tracks[0].steps[0].locks[0].value, 0.0f);
    // The null keeps its place in the list: there are still two slices, and the first is not
    // disturbed by the second.
    EXPECT_EQ(read->slots[0].sliceCount, 2);
    EXPECT_EQ(read->slots[0].slices[0], 0.25f);
    EXPECT_EQ(read->slots[0].slices[1], 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Round trip: random projects, written and read back, against what the format can carry.

// Random projects that use every member of the format, with values of every field, written or
// not. Names are valid UTF-8 holding the bytes the writer escapes.
class LegacyProjectGenerator {
public:
    // One seed gives one project, so the number in a failure message is enough to run it again.
    // The engine's sequence is fixed by the C++ standard but the distributions' results are not,
    // so another standard library may build a different project from the same seed.
    explicit LegacyProjectGenerator(std::uint32_t seed) : rng_(seed) {}

    // Fields the format does not carry, such as the part's seed, are filled too, so that the
    // comparison shows them being dropped. The draws share one engine, and adding or moving one
    // changes the values that follow it for a given seed.
    std::unique_ptr<Project> make() {
        std::unique_ptr<Project> project = tm::makeProjectRecord();
        Project& p = *project;
        text(p.name);
        text(p.author, 0.5);
        // Drawn from the full range, 1 would hardly ever come up; half the projects are given it
        // so that both 1 and other versions are covered.
        p.version = static_cast<std::uint16_t>(chance(0.5) ? 1 : between(0, 65535));
        p.seed = word();
        p.slotCount = static_cast<std::uint8_t>(between(0, 64));
        for (int s = 0; s < p.slotCount; ++s) makeSlot(p.slots[static_cast<std::size_t>(s)]);
        makePart(p.part);
        return project;
    }

private:
    std::mt19937 rng_;

    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    std::uint8_t flag() { return static_cast<std::uint8_t>(between(0, 1)); }
    // The first draw is widened to 64 bits before the shift, since the engine's own result type
    // may be just 32 bits wide.
    std::uint64_t word() { return (std::uint64_t{rng_()} << 32) | rng_(); }
    // Full-precision values, some whole, some negative, some large.
    float real(float lo, float hi) {
        // The bounds are truncated to whole numbers, so a whole draw may fall slightly below the
        // lower bound: for 0.01 to 50 it comes from 0 to 50. Whole values matter because they are
        // written with all their digits and not cut to six.
        if (chance(0.1)) return static_cast<float>(between(static_cast<int>(lo), static_cast<int>(hi)));
        return std::uniform_real_distribution<float>(lo, hi)(rng_);
    }
    // One value in ten comes from the wide range, where a fraction forces the exponent form:
    // 1234567.5 is read back as 1234570.
    float anyReal() { return chance(0.1) ? real(-2e6f, 2e6f) : real(-1, 1); }

    // Takes the field's size from its array type and fills at most N - 1 bytes, which leaves room
    // for the terminating zero. With a probability of 1 - present the text is empty, and the empty
    // text is stored as well.
    template <std::size_t N>
    void text(char (&field)[N], double present = 1.0) {
        // Holds 14 pieces, and the index drawn below runs from 0 to 13, so the two have to change
        // together. The control characters here are the three the writer escapes; a raw one would
        // make the text invalid JSON for the strict parser in the last test.
        static const char* const pieces[] = {"a", "B", "7", " ", "/", "~", "\"", "\\", "\t", "\n", "\r",
                                             "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\xa5\x81"};
        std::string out;
        if (chance(present)) {
            const std::size_t wanted = static_cast<std::size_t>(between(0, static_cast<int>(N - 1)));
            // Ends at the first piece that does not fit, so a text may stay shorter than wanted:
            // with 5 bytes wanted and 3 present, a four-byte character stops it at 3. Pieces go in
            // whole, so no UTF-8 sequence is cut.
            while (true) {
                const std::string piece = pieces[between(0, 13)];
                if (out.size() + piece.size() > wanted) break;
                out += piece;
            }
        }
        tm::copyToField(field, out);
    }

    // The distribution includes its upper bound, hence the one less than the number of parameters.
    int param(MachineKind kind) { return between(0, static_cast<int>(tm::paramCountForKind(kind)) - 1); }

    void makeSlot(tm::SampleSlot& slot) {
        text(slot.name);
        slot.tagCount = static_cast<std::uint8_t>(between(0, 8));
        for (int i = 0; i < slot.tagCount; ++i) text(slot.tags[i]);
        slot.sliceCount = static_cast<std::uint16_t>(between(0, 64));
        for (int i = 0; i < slot.sliceCount; ++i) slot.slices[static_cast<std::size_t>(i)] = real(0, 1);
        slot.src = static_cast<std::uint8_t>(between(0, 255));
    }

    void makePart(Part& part) {
        text(part.name, 0.5);
        text(part.kitName);
        text(part.kitAuthor, 0.5);
        part.kitVersion = static_cast<std::uint16_t>(chance(0.5) ? 1 : between(0, 65535));
        part.kitTagCount = static_cast<std::uint8_t>(between(0, 8));
        for (int i = 0; i < part.kitTagCount; ++i) text(part.kitTags[i]);
        // May be 0, a case the round-trip test treats apart because the reader refuses such a
        // part.
        part.numTracks = static_cast<std::uint8_t>(between(0, 8));
        part.grooveEdited = flag();
        part.muteMask = static_cast<std::uint8_t>(between(0, 255));
        part.length = static_cast<std::uint16_t>(between(0, 16));
        part.swing = real(0, 100);
        part.bpm = real(20, 300);
        // Zero in about a third of the parts and negative in many others. Both count as no accent
        // when read back, so the count and the curve are lost with them.
        part.accentAmount = chance(0.3) ? 0.0f : real(-1, 1);
        part.accentEvery = static_cast<std::uint8_t>(between(0, 255));
        part.accentCurve = real(0, 1);
        part.seed = word();
        // The order matters: a track picks parameters from the list of its sound's machine, and a
        // macro from those of its tracks' sounds. Sounds and tracks beyond those in use are filled
        // as well, so that one written by mistake would show.
        for (tm::Sound& sound : part.sounds) makeSound(sound);
        for (tm::Track& track : part.tracks) makeTrack(part, track);
        for (tm::Macro& macro : part.macros) makeMacro(part, macro);
    }

    void makeSound(tm::Sound& sound) {
        // Sets the machine and fresh values before the draws. Parameters and zones beyond the
        // counts keep those values, which lets expectedSound copy the layers as a whole.
        tm::resetSound(sound, static_cast<MachineKind>(between(0, 3)));
        text(sound.id, 0.7);
        if (chance(0.1)) tm::copyToField(sound.id, "same");  // repeated ids are made up again
        text(sound.name);
        for (std::size_t i = 0; i < tm::paramCountForKind(sound.machine); ++i) sound.params[i] = anyReal();
        sound.layers.zoneCount = static_cast<std::uint8_t>(between(0, 8));
        sound.layers.mode = static_cast<std::uint8_t>(between(0, 2));
        for (int z = 0; z < sound.layers.zoneCount; ++z) {
            sound.layers.slot[static_cast<std::size_t>(z)] = static_cast<std::uint8_t>(between(0, 63));
            sound.layers.velMax[static_cast<std::size_t>(z)] = static_cast<std::uint8_t>(between(0, 127));
        }
        sound.velDestCount = static_cast<std::uint8_t>(between(0, 8));
        for (int r = 0; r < sound.velDestCount; ++r)
            sound.velDests[static_cast<std::size_t>(r)] = {static_cast<std::uint8_t>(param(sound.machine)), real(-1, 1)};
    }

    // With no sound the drum list supplies the parameters, as in the writer's naming. The same
    // choice is made again in makeMacro, and the two have to agree or an index could be out of its
    // list.
    void makeTrack(const Part& part, tm::Track& track) {
        text(track.id, 0.7);
        track.soundIndex = static_cast<std::int8_t>(between(-1, 7));
        const MachineKind kind =
            track.soundIndex >= 0 ? part.sounds[static_cast<std::size_t>(track.soundIndex)].machine : MachineKind::Drum;
        track.length = static_cast<std::uint16_t>(between(0, 16));
        track.rate = static_cast<std::uint8_t>(between(0, 5));
        track.chromatic = flag();
        // About 40% of tracks have no swing, 12% have exactly 0 and the rest a value from -5 to
        // 100. Zero is kept on reading, while something like -3.2 is not written and comes back as
        // -1.
        track.swing = chance(0.4) ? -1.0f : chance(0.2) ? 0.0f : real(-5, 100);
        track.gain = real(0, 2);
        track.pan = real(-1, 1);
        track.chokeGroup = static_cast<std::uint8_t>(chance(0.5) ? tm::kNoChokeGroup : between(0, 7));
        for (tm::TrackLfo& lfo : track.lfos) {
            lfo = {flag(), static_cast<std::uint8_t>(param(kind)), real(0.01f, 50), static_cast<std::uint8_t>(between(0, 5)),
                   real(-1, 1), static_cast<std::uint8_t>(between(0, 4)), flag(), static_cast<std::uint8_t>(between(0, 9))};
        }
        for (tm::TrackModEnv& env : track.modEnvs) {
            env = {flag(), static_cast<std::uint8_t>(param(kind)), real(0, 8), real(0, 8), real(0, 16), real(-1, 1), flag(),
                   static_cast<std::uint8_t>(between(0, 9)), static_cast<std::uint8_t>(between(0, 9))};
        }
        track.trackRandCount = static_cast<std::uint8_t>(between(0, 8));
        for (int i = 0; i < track.trackRandCount; ++i)
            track.trackRands[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(param(kind)), real(0, 1)};
        for (tm::Step& step : track.steps) makeStep(step, kind);
    }

    // A step that is off gets values in its other members too, which the writer has to ignore.
    // Locks and randomisations may name one parameter twice; the format lists them by position and
    // carries the repeats.
    void makeStep(tm::Step& step, MachineKind kind) {
        step.on = static_cast<std::uint8_t>(chance(0.4) ? 1 : 0);
        step.muted = flag();
        step.slide = flag();
        step.note = static_cast<std::uint8_t>(between(0, 127));
        step.velocity = static_cast<std::uint8_t>(between(0, 127));
        step.micro = static_cast<std::int8_t>(between(-64, 63));
        step.lengthTicks = static_cast<std::uint16_t>(between(0, 65535));
        step.lockCount = static_cast<std::uint8_t>(between(0, 8));
        for (int i = 0; i < step.lockCount; ++i)
            step.locks[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(param(kind)), anyReal()};
        step.randCount = static_cast<std::uint8_t>(between(0, 8));
        for (int i = 0; i < step.randCount; ++i)
            step.rands[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(param(kind)), real(0, 1)};
        step.retrigCount = static_cast<std::uint8_t>(chance(0.5) ? 0 : between(1, 255));
        step.rateTicks = static_cast<std::uint16_t>(between(0, 65535));
        step.velCurve = static_cast<std::int8_t>(between(-128, 127));
        // The three randomisations are negative about half the time, and the model expects those
        // to come back as 0.
        step.randVel = real(-1, 1);
        step.randTime = real(-1, 1);
        step.randPan = real(-1, 1);
        step.panLocked = flag();
        step.panValue = real(-1, 1);
    }

    // Destinations name parameters of the sounds of tracks in use, as the editor makes them.
    void makeMacro(const Part& part, tm::Macro& macro) {
        text(macro.name, 0.7);
        macro.value = real(0, 1);
        // With no track in use the draw of a track below would have the range 0 to -1, which the
        // distribution does not allow. Returning here also leaves macros without destinations,
        // which the format drops.
        if (part.numTracks == 0 || chance(0.3)) return;
        macro.destCount = static_cast<std::uint8_t>(between(1, 8));
        for (int d = 0; d < macro.destCount; ++d) {
            const int t = between(0, part.numTracks - 1);
            const int sound = part.tracks[static_cast<std::size_t>(t)].soundIndex;
            const MachineKind kind = sound >= 0 ? part.sounds[static_cast<std::size_t>(sound)].machine : MachineKind::Drum;
            macro.dests[static_cast<std::size_t>(d)] = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(param(kind)),
                                                        anyReal()};
        }
    }
};

// What the reader gives back for a number: six significant digits unless it is whole.
float six(float value) {
    // Mirrors the writer's whole-number case: 1234567 stays as it is, while 0.1234567 goes through
    // the text 0.123457 below.
    if (value == std::trunc(value) && std::fabs(value) < 1e15f) return value;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return static_cast<float>(std::strtod(buffer, nullptr));
}

// A step that is off is not in the text, so it comes back as a default step whatever its other
// members held.
tm::Step expectedStep(const tm::Step& s) {
    tm::Step e;
    if (s.on == 0) return e;
    e.on = 1;
    e.muted = s.muted;
    e.slide = s.slide;
    e.note = s.note;
    e.velocity = s.velocity;
    e.micro = s.micro;
    e.lengthTicks = s.lengthTicks;
    e.lockCount = s.lockCount;
    for (int i = 0; i < s.lockCount; ++i) e.locks[i] = {s.locks[i].param, six(s.locks[i].value)};
    e.randCount = s.randCount;
    for (int i = 0; i < s.randCount; ++i) e.rands[i] = {s.rands[i].param, six(s.rands[i].depth)};
    e.randVel = s.randVel > 0 ? six(s.randVel) : 0.0f;
    e.randTime = s.randTime > 0 ? six(s.randTime) : 0.0f;
    e.randPan = s.randPan > 0 ? six(s.randPan) : 0.0f;
    e.panLocked = s.panLocked;
    // The pan value is written together with the lock flag, so without the lock it falls back to
    // 0.
    e.panValue = s.panLocked != 0 ? six(s.panValue) : 0.0f;
    if (s.retrigCount > 0) {
        e.retrigCount = s.retrigCount;
        e.rateTicks = s.rateTicks;
        e.velCurve = s.velCurve;
    }
    return e;
}

// LFOs and envelopes that are on move to the front; their divisions count only with sync.
tm::Track expectedTrack(const tm::Track& s) {
    tm::Track e;
    tm::copyToField(e.id, tm::fieldText(s.id));
    e.soundIndex = s.soundIndex;
    e.length = s.length;
    e.rate = s.rate;
    e.chromatic = s.chromatic;
    e.swing = s.swing >= 0 ? six(s.swing) : -1.0f;
    e.gain = six(s.gain);
    e.pan = six(s.pan);
    e.chokeGroup = s.chokeGroup;
    // Counts the LFOs written, not those looked at: if the first is off and the second on, the
    // second is expected at index 0 and the place behind it stays default.
    std::size_t k = 0;
    for (const tm::TrackLfo& lfo : s.lfos) {
        if (lfo.on == 0) continue;
        // Without sync the division is not in the text, and the reader's default of 5 is expected
        // in its place. For envelopes the defaults are 2 for the attack and 5 for the decay.
        e.lfos[k++] = {1, lfo.dest, six(lfo.rate), lfo.shape, six(lfo.depth), lfo.trig, lfo.sync,
                       static_cast<std::uint8_t>(lfo.sync != 0 ? lfo.rateDiv : 5)};
    }
    // Envelopes form a list of their own and are packed from its start again.
    k = 0;
    for (const tm::TrackModEnv& env : s.modEnvs) {
        if (env.on == 0) continue;
        e.modEnvs[k++] = {1, env.dest, six(env.attack), six(env.hold), six(env.decay), six(env.depth), env.sync,
                          static_cast<std::uint8_t>(env.sync != 0 ? env.atkDiv : 2),
                          static_cast<std::uint8_t>(env.sync != 0 ? env.decDiv : 5)};
    }
    e.trackRandCount = s.trackRandCount;
    for (int i = 0; i < s.trackRandCount; ++i) e.trackRands[i] = {s.trackRands[i].param, six(s.trackRands[i].depth)};
    for (std::size_t i = 0; i < tm::kStepsPerTrack; ++i) e.steps[i] = expectedStep(s.steps[i]);
    return e;
}

tm::Sound expectedSound(const tm::Sound& s) {
    tm::Sound e;
    tm::copyToField(e.id, tm::fieldText(s.id));
    tm::copyToField(e.name, tm::fieldText(s.name));
    e.machine = s.machine;
    for (std::size_t i = 0; i < tm::paramCountForKind(s.machine); ++i) e.params[i] = six(s.params[i]);
    // The mode travels inside the layers member, so a sound without zones loses a mode that was
    // set and comes back with the default one.
    if (s.layers.zoneCount > 0) e.layers = s.layers;
    e.velDestCount = s.velDestCount;
    for (int i = 0; i < s.velDestCount; ++i) e.velDests[i] = {s.velDests[i].param, six(s.velDests[i].depth)};
    return e;
}

// What reading the written text must give: the original, less what the format does not carry
// (the part seed, slot ids and factory keys, tracks and sounds nobody plays, macros without
// destinations, fields the layout leaves out), with six significant digits and made-up ids.
std::unique_ptr<Project> expectedReadBack(const Project& s) {
    std::unique_ptr<Project> e = tm::makeProjectRecord();
    tm::copyToField(e->name, tm::fieldText(s.name));
    tm::copyToField(e->author, tm::fieldText(s.author));
    e->version = s.version;
    e->slotCount = s.slotCount;
    for (std::size_t i = 0; i < s.slotCount; ++i) {
        const tm::SampleSlot& from = s.slots[i];
        tm::SampleSlot& to = e->slots[i];
        tm::copyToField(to.name, tm::fieldText(from.name));
        to.tagCount = from.tagCount;
        for (std::size_t t = 0; t < from.tagCount; ++t) tm::copyToField(to.tags[t], tm::fieldText(from.tags[t]));
        to.sliceCount = from.sliceCount;
        for (std::size_t c = 0; c < from.sliceCount; ++c) to.slices[c] = six(from.slices[c]);
        to.src = from.src;
    }

    const Part& sp = s.part;
    Part& ep = e->part;
    tm::copyToField(ep.name, tm::fieldText(sp.name));
    tm::copyToField(ep.kitName, tm::fieldText(sp.kitName));
    tm::copyToField(ep.kitAuthor, tm::fieldText(sp.kitAuthor));
    ep.kitVersion = sp.kitVersion;
    ep.kitTagCount = sp.kitTagCount;
    for (std::size_t t = 0; t < sp.kitTagCount; ++t) tm::copyToField(ep.kitTags[t], tm::fieldText(sp.kitTags[t]));
    ep.numTracks = sp.numTracks;
    ep.grooveEdited = sp.grooveEdited;
    ep.muteMask = sp.muteMask;
    ep.length = sp.length;
    ep.swing = six(sp.swing);
    ep.bpm = six(sp.bpm);
    // An amount of zero or below is read back as a fresh part's accent, so all three values are
    // left at their defaults.
    if (sp.accentAmount > 0) {
        ep.accentAmount = six(sp.accentAmount);
        ep.accentEvery = sp.accentEvery;
        ep.accentCurve = six(sp.accentCurve);
    }
    // Sounds are written up to the track count or the highest sound a track in use plays,
    // whichever reaches further. Two tracks on sounds 0 and 5 give six sounds, with 1 to 4 among
    // them although no track plays those.
    std::size_t soundsReached = sp.numTracks;
    for (std::size_t t = 0; t < sp.numTracks; ++t) {
        ep.tracks[t] = expectedTrack(sp.tracks[t]);
        // One is added before the cast to unsigned, so a track without a sound (-1) gives 0 and
        // does not raise the count.
        soundsReached = std::max<std::size_t>(soundsReached, static_cast<std::size_t>(sp.tracks[t].soundIndex + 1));
    }
    for (std::size_t i = 0; i < soundsReached; ++i) ep.sounds[i] = expectedSound(sp.sounds[i]);
    // Macros with destinations close up towards the front, as the LFOs do, so a macro's position
    // may change across a save.
    std::size_t m = 0;
    for (const tm::Macro& macro : sp.macros) {
        if (macro.destCount == 0) continue;
        tm::Macro& to = ep.macros[m++];
        tm::copyToField(to.name, tm::fieldText(macro.name));
        to.value = six(macro.value);
        to.destCount = macro.destCount;
        for (std::size_t d = 0; d < macro.destCount; ++d)
            to.dests[d] = {macro.dests[d].track, macro.dests[d].param, six(macro.dests[d].target)};
    }
    // Has to come last: an id is made up where one is empty or repeated, and that can be judged
    // only once the tracks and sounds of the part are in place.
    tm::assignUniqueIds(ep);
    return e;
}

// Each seed is checked twice, as a whole project and as a part snapshot, against the same model.
TEST(LegacyWriter, RandomProjectsReadBackAsWritten) {
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::unique_ptr<Project> original = LegacyProjectGenerator(seed).make();
        const std::string text = tm::writeLegacyProject(*original);
        const std::unique_ptr<Project> read = tm::makeProjectRecord();
        std::string error;
        // A part with no track in use is written, but no read takes it: it would play nothing.
        if (original->part.numTracks == 0) {
            // The refusal is the expected result here, and nothing is left to compare for this
            // seed.
            EXPECT_FALSE(tm::readLegacyProject(text, *read, &error));
            continue;
        }
        ASSERT_TRUE(tm::readLegacyProject(text, *read, &error)) << error;
        tm::testing::expectSameProject(*read, *expectedReadBack(*original));

        // The snapshot is the same part with the groove cleared and no slots.
        std::unique_ptr<Project> cleared = tm::makeProjectRecord();
        // Takes the original part into a fresh project, so the slots and the project's own name,
        // author and version are at their defaults, as they are around a part read from a
        // snapshot.
        cleared->part = original->part;
        for (tm::Track& track : cleared->part.tracks) track.steps.fill(tm::Step{});
        Part snapshot;
        ASSERT_TRUE(tm::readLegacyJson(tm::kitToLegacyJson(original->part), snapshot, &error)) << error;
        // The comparison works on projects, so the part that was read is wrapped in a fresh one.
        const std::unique_ptr<Project> fromSnapshot = tm::makeProjectRecord();
        fromSnapshot->part = snapshot;
        tm::testing::expectSameProject(*fromSnapshot, *expectedReadBack(*cleared));
        // Stops after the first seed that fails, so that one fault does not print its differences
        // for all the seeds behind it.
        if (::testing::Test::HasFailure()) break;
    }
}

// The round trip would not notice a mistake that the writer and the reader share, so a parser
// independent of both judges the text here.
TEST(LegacyWriter, OutputIsJsonToAnotherParser) {
    // A machine without a working python3 skips the test and does not fail it.
    if (tm::testing::run("python3 -c pass") != 0) GTEST_SKIP() << "python3 is not installed";
    const tm::testing::TempFolder folder;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        // The factor gives seeds from 7919 upwards, outside the 1 to 150 of the round trip, so
        // these are other projects.
        std::unique_ptr<Project> project = LegacyProjectGenerator(seed * 7919).make();
        // Set after the project was made: 40 goes beyond the eight tracks that exist, and 8 makes
        // the writer go through them all.
        project->part.numTracks = static_cast<std::uint8_t>(seed == 1 ? 40 : 8);
        // Printed by the standard functions this would be inf, which the parser rejects; the file
        // passes because the writer puts null there.
        project->part.bpm = std::numeric_limits<float>::infinity();
        const std::string path = folder.file("project" + std::to_string(seed) + ".json");
        tm::testing::writeFileBytes(path, tm::testing::bytesOf(tm::writeLegacyProject(*project)));
        // The path is quoted in case it holds a space, and the parser's output is dropped: its
        // exit status, 0 for valid JSON, is the result.
        EXPECT_EQ(tm::testing::run("python3 -m json.tool '" + path + "' > /dev/null"), 0) << path;
    }
}

}  // namespace
}  // namespace tavi
