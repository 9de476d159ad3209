/*
 * Feeds JSON text to readLegacyProject and readLegacyJson and checks the record they fill, the
 * error text and the diagnostics. One large document covers the normal read, and small documents
 * built by pattern() and oneTrack() cover failures, defaults, limits and range handling. Most
 * tests go through read(), which fills a fresh record and hands it back whether or not the read
 * succeeded, so the success flag has to be looked at first. The last test parses the large
 * document into a tree, swaps one value at a time for something unfitting, writes it back to text
 * and holds each accepted result against expectInvariants().
 */
#include "documents/legacy/legacy_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/state/project_state.h"
#include "documents/told/opened_ranges.h"
#include "engine/param_catalogue.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_writer.h"
#include "tests/documents/kit_test_support.h"

namespace tavi {
namespace {

// Looks a Drum parameter up by its id, so the expectations follow the catalogue's order instead of
// fixing index numbers. The result is an int, hence the casts where it indexes a params array.
int drum(const char* id) { return tm::paramIndexById(tm::MachineKind::Drum, id); }

// A legacy project that uses every member the format has.
const char* const kFullDocument = R"({
  "name": "Old song", "version": 3, "author": "Someone",
  "patterns": [{
    "name": "Verse",
    "kit": {
      "name": "Old kit", "version": 2, "author": "Kit maker", "tags": ["dark", "808"],
      "sounds": [
        {"machine": "drum", "id": "kick", "name": "Kick",
         "params": {"res_tune": 48, "exc1_level": 0.5, "bleed": 0.9},
         "velDests": [{"param": "res_decay", "depth": 0.3}]},
        {"machine": "sample", "id": "snare", "name": "Snare", "params": {"slot": 2, "tune": -3},
         "layers": {"mode": "velrr", "zones": [{"slot": 2, "velMax": 90}, {"slot": 3, "velMax": 127}]}}
      ],
      "macros": [
        {"name": "Thump", "value": 0.4,
         "dests": [{"track": 0, "param": "res_decay", "target": 0.8}, {"track": 1, "param": "tune", "target": 5}]}
      ]
    },
    "bpm": 98.5, "swing": 57, "length": 12, "numTracks": 2,
    "accentAmount": 0.3, "accentEvery": 3, "accentCurve": 0.7, "grooveEdited": 1,
    "tracks": [
      {"id": "kick-track", "soundIndex": 0, "length": 12, "rate": 2, "chromatic": true, "swing": 60,
       "gain": 0.9, "pan": -0.2, "chokeGroup": 1,
       "lfos": [{"dest": "res_tune", "rate": 2, "shape": "square", "depth": 0.5, "trig": "hold",
                 "sync": true, "rateDiv": 7}],
       "modEnvs": [{"dest": "res_decay", "attack": 0.01, "hold": 0.02, "decay": 0.3, "depth": -0.4,
                    "sync": true, "atkDiv": 1, "decDiv": 6}],
       "trackRands": [{"param": "res_tune", "depth": 0.1}],
       "steps": [
         {"i": 0, "muted": false, "slide": true, "note": 62, "velocity": 110, "micro": -5, "lengthTicks": 12,
          "locks": [{"param": "res_tune", "value": 60}], "rands": [{"param": "bleed", "depth": 0.2}],
          "randVel": 0.1, "randTime": 0.2, "randPan": 0.3, "panLocked": true, "panValue": 0.4,
          "retrig": {"count": 3, "rateTicks": 8, "velCurve": -20}},
         {"i": 8, "velocity": 90}
       ]},
      {"id": "snare-track", "soundIndex": 1, "steps": [{"i": 4}, {"i": 12, "locks": [{"param": "tune", "value": 2}]}]}
    ],
    "muteMask": 2
  }],
  "samples": [
    {"name": "snare.wav", "tags": ["snare", "wood"], "slices": [0, 0.5], "src": 0},
    {"name": "hat.wav", "src": 2}
  ]
})";

// The record is returned after a failed read too; only ok tells the two apart. Without an error or
// sink argument the reader gets null for them, so those calls also run it with nowhere to report.
std::unique_ptr<tm::Project> read(const std::string& text, bool* ok = nullptr, std::string* error = nullptr,
                                  tm::Diagnostics* sink = nullptr) {
  auto project = tm::makeProjectRecord();
  const bool result = tm::readLegacyProject(text, *project, error, sink);
  if (ok != nullptr) *ok = result;
  return project;
}

using kit_test::parserMessage;

TEST(LegacyReader, ReadsEveryMemberOfAFullDocument) {
  tm::Diagnostics sink;
  bool ok = false;
  const auto project = read(kFullDocument, &ok, nullptr, &sink);
  ASSERT_TRUE(ok);
  // The full document holds only values the reader accepts as they stand, so a single diagnostic
  // here means that a valid member was altered or turned down.
  EXPECT_TRUE(sink.empty());
  EXPECT_STREQ(project->name, "Old song");
  EXPECT_EQ(project->version, 3);
  EXPECT_STREQ(project->author, "Someone");
  EXPECT_EQ(project->partCount, 1);

  const tm::Part& part = project->part;
  EXPECT_STREQ(part.name, "Verse");
  EXPECT_STREQ(part.kitName, "Old kit");
  EXPECT_EQ(part.kitVersion, 2);
  EXPECT_STREQ(part.kitAuthor, "Kit maker");
  ASSERT_EQ(part.kitTagCount, 2);
  EXPECT_STREQ(part.kitTags[1], "808");
  EXPECT_EQ(part.bpm, 98.5f);
  EXPECT_EQ(part.swing, 57.0f);
  EXPECT_EQ(part.length, 12);
  EXPECT_EQ(part.numTracks, 2);
  // Exact comparison works although 0.3 has no exact binary form: the stored float has to be the
  // same rounding of 0.3 as the literal 0.3f.
  EXPECT_EQ(part.accentAmount, 0.3f);
  EXPECT_EQ(part.accentEvery, 3);
  EXPECT_EQ(part.accentCurve, 0.7f);
  EXPECT_EQ(part.grooveEdited, 1);
  EXPECT_EQ(part.muteMask, 2);

  const tm::Sound& kick = part.sounds[0];
  EXPECT_STREQ(kick.id, "kick");
  EXPECT_EQ(kick.params[static_cast<std::size_t>(drum("res_tune"))], 48.0f);
  // The document names res_decay as a velocity, macro and envelope destination but not under the
  // kick's params, so none of those uses may change the base value.
  EXPECT_EQ(kick.params[static_cast<std::size_t>(drum("res_decay"))], 0.35f);  // catalogue default
  ASSERT_EQ(kick.velDestCount, 1);
  EXPECT_EQ(kick.velDests[0].param, drum("res_decay"));
  const tm::Sound& snare = part.sounds[1];
  EXPECT_EQ(snare.machine, tm::MachineKind::Sample);
  // The file's "tune": -3 must land at index 1 of the Sample machine's own parameter order; an id
  // gets its index from the machine of the sound it belongs to.
  EXPECT_EQ(snare.params[1], -3.0f);
  // The mode is text in the file and a number in the record: "velrr" becomes 2, which is also the
  // highest mode expectInvariants() accepts.
  EXPECT_EQ(snare.layers.mode, 2);
  ASSERT_EQ(snare.layers.zoneCount, 2);
  EXPECT_EQ(snare.layers.slot[1], 3);
  EXPECT_EQ(snare.layers.velMax[0], 90);

  const tm::Macro& macro = part.macros[0];
  EXPECT_STREQ(macro.name, "Thump");
  EXPECT_EQ(macro.value, 0.4f);
  ASSERT_EQ(macro.destCount, 2);
  EXPECT_EQ(macro.dests[1].track, 1);
  // Macro destinations carry ids too. Track 1 plays sound 1, a Sample, so "tune" has to resolve in
  // the Sample list even though the macro's first destination is a Drum parameter.
  EXPECT_EQ(macro.dests[1].param, tm::paramIndexById(tm::MachineKind::Sample, "tune"));
  EXPECT_EQ(macro.dests[1].target, 5.0f);

  const tm::Track& track = part.tracks[0];
  EXPECT_STREQ(track.id, "kick-track");
  EXPECT_EQ(track.length, 12);
  EXPECT_EQ(track.rate, 2);
  EXPECT_EQ(track.chromatic, 1);
  EXPECT_EQ(track.swing, 60.0f);
  EXPECT_EQ(track.gain, 0.9f);
  EXPECT_EQ(track.chokeGroup, 1);
  const tm::TrackLfo& lfo = track.lfos[0];
  // The file has no on member for an LFO: being listed is what switches it on. The second LFO,
  // which the list does not reach, stays off.
  EXPECT_EQ(lfo.on, 1);
  EXPECT_EQ(lfo.dest, drum("res_tune"));
  // Shape and trigger are words in the file and numbers in the record: "square" reads as 4 and
  // "hold" as 2.
  EXPECT_EQ(lfo.shape, 4);
  EXPECT_EQ(lfo.trig, 2);
  EXPECT_EQ(lfo.sync, 1);
  EXPECT_EQ(lfo.rateDiv, 7);
  EXPECT_EQ(track.lfos[1].on, 0);
  const tm::TrackModEnv& env = track.modEnvs[0];
  EXPECT_EQ(env.on, 1);
  EXPECT_EQ(env.depth, -0.4f);
  EXPECT_EQ(env.atkDiv, 1);
  EXPECT_EQ(env.decDiv, 6);
  EXPECT_EQ(track.trackRandCount, 1);

  const tm::Step& step = track.steps[0];
  EXPECT_EQ(step.on, 1);
  EXPECT_EQ(step.slide, 1);
  EXPECT_EQ(step.note, 62);
  EXPECT_EQ(step.micro, -5);
  EXPECT_EQ(step.lengthTicks, 12);
  ASSERT_EQ(step.lockCount, 1);
  EXPECT_EQ(step.locks[0].value, 60.0f);
  EXPECT_EQ(step.randCount, 1);
  EXPECT_EQ(step.panLocked, 1);
  EXPECT_EQ(step.panValue, 0.4f);
  EXPECT_EQ(step.retrigCount, 3);
  EXPECT_EQ(step.rateTicks, 8);
  EXPECT_EQ(step.velCurve, -20);
  // The step list is sparse: "i" picks the slot, not the position in the list. The second element
  // has "i": 8, so it fills steps[8] and leaves steps[1] off.
  EXPECT_EQ(track.steps[8].velocity, 90);
  EXPECT_EQ(track.steps[1].on, 0);
  EXPECT_EQ(part.tracks[1].steps[12].locks[0].param, tm::paramIndexById(tm::MachineKind::Sample, "tune"));

  EXPECT_EQ(project->slotCount, 2);
  EXPECT_STREQ(project->slots[0].name, "snare.wav");
  EXPECT_EQ(project->slots[0].tagCount, 2);
  EXPECT_EQ(project->slots[0].sliceCount, 2);
  EXPECT_EQ(project->slots[0].slices[1], 0.5f);
  EXPECT_EQ(project->slots[1].src, 2);
}

// Each case pairs a text with the whole error message, so the wording, the pattern and sound
// numbers and the quoted values are all fixed here. Syntax errors take their text from
// parserMessage() instead. A track list alone does not put a track in use: without a positive
// numTracks the read fails even when tracks and steps are listed.
TEST(LegacyReader, Failures) {
  const std::string note =
      "Slice merged into Sample as the `window_mode` param. Re-create it as a Sample with window_mode = 1.";
  // The second sound names no machine and still passes as a Drum. That is why the failing sound
  // placed after these two is reported as sound 2.
  const std::string twoDrums = R"({"machine": "drum"}, {"name": "Hat"}, )";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"[]", "root is not an object"},
      {"3", "root is not an object"},
      {"", parserMessage("")},
      {"{\"patterns\": [", parserMessage("{\"patterns\": [")},
      {R"({"patterns": [{"kit": {"sounds": [)" + twoDrums + R"({"name": "Kick", "machine": "slice"}]}}]})",
       "pattern 0: sound 2 (\"Kick\") uses unknown machine \"slice\": " + note},
      {R"({"patterns": [{"kit": {"sounds": [{"machine": "xyz"}]}}]})",
       "pattern 0: sound 0 (\"\") uses unknown machine \"xyz\""},
      {R"({"patterns": [{"kit": {"sounds": [{"name": "K", "machine": "Drum"}]}}]})",
       "pattern 0: sound 0 (\"K\") uses unknown machine \"Drum\""},
      // No track in use: nothing would play, and the save of it would hold no voice.
      {"{}", "The project has no track in use (no pattern); there is nothing this build can load"},
      {R"({"samples": ["kick.wav"]})",
       "The project has no track in use (no pattern); there is nothing this build can load"},
      {R"({"patterns": [{"tracks": [{"gain": 0.5, "steps": [{"i": 0}]}]}]})",
       "The project has no track in use (no \"numTracks\"); there is nothing this build can load"},
      {R"({"patterns": [{"numTracks": 0, "tracks": [{}]}]})",
       "The project has no track in use (\"numTracks\" is 0); there is nothing this build can load"},
      {R"({"patterns": [{"numTracks": -3, "tracks": [{}]}]})",
       "The project has no track in use (\"numTracks\" is -3); there is nothing this build can load"},
      {R"({"patterns": [{"numTracks": -1e300}]})",
       "The project has no track in use (\"numTracks\" is -1e300); there is nothing this build can load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    // Starts as the opposite of the expected result, so the check below cannot pass on the initial
    // value.
    bool ok = true;
    read(c.text, &ok, &error);
    EXPECT_FALSE(ok);
    // parserMessage() works out some of the expected texts. If one came back empty, it would match
    // an empty error and the comparison below would prove nothing.
    EXPECT_FALSE(c.error.empty());
    EXPECT_EQ(error, c.error);
  }
  // Without a text to fill only the result tells.
  tm::Project project{};
  EXPECT_FALSE(tm::readLegacyProject("[]", project, nullptr, nullptr));
}

// A document with one pattern built from the given members.
std::string pattern(const std::string& members) { return R"({"patterns": [{)" + members + "}]}"; }

// The extra members come before the track list and replace the default altogether, so a caller
// that passes its own must repeat numTracks or the read fails. They must not be empty either, as a
// comma follows. For example oneTrack("\"gain\": 1") gives {"patterns": [{"numTracks": 1,
// "tracks": [{"gain": 1}]}]}.
std::string oneTrack(const std::string& trackMembers, const std::string& extra = "\"numTracks\": 1") {
  return pattern(extra + R"(, "tracks": [{)" + trackMembers + "}]");
}

// A document that must read successfully, with a check that runs on the resulting record. The what
// text labels the case in a failure message.
struct EdgeCase {
  const char* what;
  std::string text;
  std::function<void(const tm::Project&)> check;
};

// Each case gets its own record, so nothing carries over between them. A failed read ends the
// whole function, because ASSERT_TRUE returns from it, and the cases after it do not run.
void expectCases(const std::vector<EdgeCase>& cases) {
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = false;
    std::string error;
    const auto project = read(c.text, &ok, &error);
    ASSERT_TRUE(ok) << error;
    // An ASSERT inside a check returns only from that lambda, so the loop still goes on to the
    // next case.
    c.check(*project);
  }
}

// Covers missing, surplus, repeated and mistyped members that the reader tolerates. When
// grooveEdited is absent it follows from the steps: one listed step gives 1, an empty list gives
// 0. An explicit 0 wins over listed steps, and a JSON true with no steps reads as 0, not 1.
TEST(LegacyReader, EdgeCases) {
  // Used for the kit name case: of these 60 bytes the record keeps the first 47.
  const std::string sixtyBytes(60, 'k');
  const std::vector<EdgeCase> cases = {
      {"one track and nothing else", pattern(R"("numTracks": 1)"),
       [](const tm::Project& p) {
         EXPECT_EQ(p.part.numTracks, 1);
         EXPECT_EQ(p.slotCount, 0);
         EXPECT_EQ(p.version, 1);
         EXPECT_EQ(p.partCount, 1);
       }},
      {"only the first pattern", R"({"patterns": [{"numTracks": 1, "bpm": 90}, {"bpm": 100}, {"bpm": 110}]})",
       [](const tm::Project& p) {
         // The bpm of 90 comes from the first of three patterns. The later ones neither overwrite
         // it nor add to partCount.
         EXPECT_EQ(p.part.bpm, 90.0f);
         EXPECT_EQ(p.partCount, 1);
       }},
      {"sounds the list does not reach stay fresh",
       pattern(R"("numTracks": 1, "kit": {"sounds": [{"name": "A"}, {"machine": "va"}]})"),
       [](const tm::Project& p) {
         // A listed sound starts from its machine's defaults even when it gives no params, so
         // bleed is 1 here.
         EXPECT_EQ(p.part.sounds[0].machine, tm::MachineKind::Drum);
         EXPECT_EQ(p.part.sounds[0].params[static_cast<std::size_t>(drum("bleed"))], 1.0f);
         EXPECT_EQ(p.part.sounds[1].machine, tm::MachineKind::Va);
         for (std::size_t s = 2; s < 8; ++s) {
           EXPECT_EQ(p.part.sounds[s].machine, tm::MachineKind::Drum);
           // Sounds 2 to 7 are not in the list and hold plain zeros rather than Drum defaults,
           // unlike the listed sound 0 above, although their machine also reads as Drum.
           for (const float v : p.part.sounds[s].params) EXPECT_EQ(v, 0.0f);
         }
       }},
      {"grooveEdited absent, one step", oneTrack(R"("steps": [{"i": 2}])"),
       [](const tm::Project& p) { EXPECT_EQ(p.part.grooveEdited, 1); }},
      {"grooveEdited absent, no step", oneTrack(R"("steps": [])"),
       [](const tm::Project& p) { EXPECT_EQ(p.part.grooveEdited, 0); }},
      {"grooveEdited 0 with steps", oneTrack(R"("steps": [{"i": 2}])", R"("numTracks": 1, "grooveEdited": 0)"),
       [](const tm::Project& p) { EXPECT_EQ(p.part.grooveEdited, 0); }},
      {"grooveEdited true", oneTrack(R"("steps": [])", R"("numTracks": 1, "grooveEdited": true)"),
       [](const tm::Project& p) { EXPECT_EQ(p.part.grooveEdited, 0); }},
      {"step indices", oneTrack(R"("steps": [{"i": 16}, {"i": -1}, {"velocity": 5}, {"i": 3.9}])"),
       [](const tm::Project& p) {
         // Of the four elements only the last one counts: 16 and -1 lie outside 0 to 15, and the
         // third has no index at all. 3.9 is cut to 3, not rounded to 4. Since on is 0 or 1, the
         // sum is the number of steps switched on.
         int on = 0;
         for (const tm::Step& s : p.part.tracks[0].steps) on += s.on;
         EXPECT_EQ(on, 1);
         EXPECT_EQ(p.part.tracks[0].steps[3].on, 1);
       }},
      {"a step listed twice is read twice",
       oneTrack(R"("steps": [{"i": 5, "note": 70, "locks": [{"param": "bleed", "value": 0.1}],
                               "retrig": {"count": 2}},
                              {"i": 5, "velocity": 40, "locks": [{"param": "res_tune", "value": 80}]}])"),
       [](const tm::Project& p) {
         // Single values and lists behave differently when an index repeats. The second element
         // sets every plain value again, by default if it has none, so note 70 becomes 60. Its
         // locks are added behind the first element's, and the first retrig stays because the
         // second element has none.
         const tm::Step& s = p.part.tracks[0].steps[5];
         EXPECT_EQ(s.note, 60);  // the second element's default replaces the first's
         EXPECT_EQ(s.velocity, 40);
         ASSERT_EQ(s.lockCount, 2);
         EXPECT_EQ(s.locks[0].param, drum("bleed"));
         EXPECT_EQ(s.locks[1].param, drum("res_tune"));
         EXPECT_EQ(s.retrigCount, 2);
       }},
      {"foreign LFO dest and lock",
       oneTrack(R"("lfos": [{"dest": "nope", "depth": 0.5}, 7],
                   "steps": [{"i": 0, "locks": [{"param": "nope"}, {"param": "bleed", "value": 0.5}]}])"),
       [](const tm::Project& p) {
         const tm::Track& t = p.part.tracks[0];
         EXPECT_EQ(t.lfos[0].on, 1);
         // An unknown LFO destination falls back to parameter 0 and the LFO stays on, whereas an
         // unknown lock is dropped.
         EXPECT_EQ(t.lfos[0].dest, 0);
         EXPECT_EQ(t.lfos[1].on, 1);  // not an object: on with default settings
         EXPECT_EQ(t.lfos[1].rate, 1.0f);
         // The lock on "nope" takes up no place, so the bleed lock moves up to index 0.
         ASSERT_EQ(t.steps[0].lockCount, 1);
         EXPECT_EQ(t.steps[0].locks[0].param, drum("bleed"));
       }},
      {"nine locks keep eight",
       oneTrack(R"("steps": [{"i": 0, "locks": [{"param": "bleed", "value": 1}, {"param": "bleed", "value": 2},
          {"param": "bleed", "value": 3}, {"param": "x"}, {"param": "bleed", "value": 4},
          {"param": "bleed", "value": 5}, {"param": "bleed", "value": 6}, {"param": "bleed", "value": 7},
          {"param": "bleed", "value": 8}, {"param": "bleed", "value": 9}]}])"),
       [](const tm::Project& p) {
         const tm::Step& s = p.part.tracks[0].steps[0];
         // The list has ten elements, nine of them with a known parameter. The unknown "x" uses up
         // no place, so values 1 to 8 fill the eight locks and 9 is left out; the last place must
         // hold 8, not 9.
         ASSERT_EQ(s.lockCount, 8);
         EXPECT_EQ(s.locks[7].value, 8.0f);
       }},
      {"ten tracks read eight",
       pattern(R"("numTracks": 8, "tracks": [{"id": "a"}, {}, {}, {}, {}, {}, {}, {"gain": 0.3}, {"gain": 0.4},
                  {"gain": 0.5}])"),
       [](const tm::Project& p) {
         // The eighth element, with gain 0.3, is the last one stored. The ninth and tenth are
         // dropped and must not overwrite it with 0.4 or 0.5.
         EXPECT_EQ(p.part.tracks[7].gain, 0.3f);
         EXPECT_STREQ(p.part.tracks[0].id, "a");
       }},
      {"sample sources and string elements",
       R"({"patterns": [{"numTracks": 1}], "samples": [{"src": 300}, {"src": -1}, {"src": 4}, "kick.wav", 12]})",
       [](const tm::Project& p) {
         // Each element takes a slot whatever its kind: a bare string becomes the name, and the
         // number 12 leaves a slot with an empty name. A src of 300 reads as 0 rather than 44,
         // which is what keeping its low eight bits would give.
         EXPECT_EQ(p.slotCount, 5);
         EXPECT_EQ(p.slots[0].src, 0);
         EXPECT_EQ(p.slots[1].src, 0);
         EXPECT_EQ(p.slots[2].src, 4);
         EXPECT_STREQ(p.slots[3].name, "kick.wav");
         EXPECT_STREQ(p.slots[4].name, "");
       }},
      {"tracks past numTracks are read but not in use", pattern(R"("numTracks": 1, "tracks": [{}, {"gain": 0.5}])"),
       [](const tm::Project& p) {
         // The count does not limit what is read: track 1 is filled from the file although only
         // track 0 is in use.
         EXPECT_EQ(p.part.numTracks, 1);
         EXPECT_EQ(p.part.tracks[1].gain, 0.5f);
         EXPECT_STREQ(p.part.tracks[1].id, "");
       }},
      {"kit name of 60 bytes", pattern(R"("numTracks": 1, "kit": {"name": ")" + sixtyBytes + R"("})"),
       [sixtyBytes](const tm::Project& p) { EXPECT_EQ(std::string(p.part.kitName), sixtyBytes.substr(0, 47)); }},
  };
  expectCases(cases);
}

// Older files were written without range checks; nothing out of range may reach the engine.
TEST(LegacyReader, OutOfRangeNumbersAreBroughtIntoRange) {
  // Two treatments occur in these cases. Amounts such as note, velocity or the divisions move to
  // the nearest end of their range, while others, such as the sound index, choke group, rate and
  // step length, drop to a fixed value. Changing a field from one treatment to the other changes
  // how old songs play.
  const std::vector<EdgeCase> cases = {
      {"numTracks above eight", pattern(R"("numTracks": 100000)"),
       [](const tm::Project& p) { EXPECT_EQ(p.part.numTracks, 8); }},
      {"numTracks 264 is not 8 by its low bits", pattern(R"("numTracks": 264)"),
       [](const tm::Project& p) { EXPECT_EQ(p.part.numTracks, 8); }},
      {"track fields", oneTrack(R"("soundIndex": 9, "chokeGroup": 300, "rate": 9, "length": 40)"),
       [](const tm::Project& p) {
         const tm::Track& t = p.part.tracks[0];
         // Sound 9 does not exist, and reading it as 7 would make the track play some other sound,
         // so it becomes -1. The choke group likewise goes to 255 rather than 7, and rate 9
         // becomes 1, not its upper end 5. Only the length is clamped, from 40 to 16.
         EXPECT_EQ(t.soundIndex, -1);
         EXPECT_EQ(t.chokeGroup, 255);
         EXPECT_EQ(t.rate, 1);
         EXPECT_EQ(t.length, 16);
       }},
      {"negative sound index and choke group", oneTrack(R"("soundIndex": -7, "chokeGroup": -1, "length": 0)"),
       [](const tm::Project& p) {
         EXPECT_EQ(p.part.tracks[0].soundIndex, -1);
         EXPECT_EQ(p.part.tracks[0].chokeGroup, 255);
         // Zero is a valid track length and is kept; it is not taken for a missing one.
         EXPECT_EQ(p.part.tracks[0].length, 0);
       }},
      {"step fields",
       oneTrack(R"("steps": [{"i": 0, "note": 200, "velocity": -5, "micro": 100, "lengthTicks": 1e12},
                              {"i": 1, "micro": -300}])"),
       [](const tm::Project& p) {
         const tm::Step& s = p.part.tracks[0].steps[0];
         EXPECT_EQ(s.note, 127);
         EXPECT_EQ(s.velocity, 0);
         EXPECT_EQ(s.micro, 63);
         // The step length is not clamped: 1e12 falls back to 1 instead of the longest length.
         EXPECT_EQ(s.lengthTicks, 1);
         // -300 goes to the lower end of the range. Keeping only its low eight bits would give
         // -44, which is in range and would pass unnoticed.
         EXPECT_EQ(p.part.tracks[0].steps[1].micro, -64);
       }},
      {"divisions", oneTrack(R"("lfos": [{"rateDiv": 20}], "modEnvs": [{"atkDiv": -3, "decDiv": 99}])"),
       [](const tm::Project& p) {
         EXPECT_EQ(p.part.tracks[0].lfos[0].rateDiv, 9);
         EXPECT_EQ(p.part.tracks[0].modEnvs[0].atkDiv, 0);
         EXPECT_EQ(p.part.tracks[0].modEnvs[0].decDiv, 9);
       }},
      {"zones",
       pattern(R"("numTracks": 1, "kit": {"sounds": [{"machine": "sample",
                                      "layers": {"zones": [{"slot": 100, "velMax": 300}]}}]})"),
       [](const tm::Project& p) {
         // 63 is the last of the 64 sample slots, the same limit expectInvariants() puts on a
         // zone's slot.
         EXPECT_EQ(p.part.sounds[0].layers.slot[0], 63);
         EXPECT_EQ(p.part.sounds[0].layers.velMax[0], 127);
       }},
      // A NaN takes the default; a float past the float range reads as the largest float, which
      // the open brings to the end of the field's range.
      {"non-finite and huge floats take their defaults or their range ends",
       pattern(R"("bpm": -nan, "swing": -inf, "length": 1e300, "numTracks": 1,
                  "tracks": [{"soundIndex": 0, "gain": 1e300, "pan": 1e39}],
                  "kit": {"sounds": [{"params": {"res_tune": -inf, "bleed": 1e308}}]})"),
       [](const tm::Project& p) {
         EXPECT_EQ(p.part.bpm, 120.0f);
         EXPECT_EQ(p.part.length, 16);
         // The reader only makes these floats finite; moving them into their fields' ranges is the
         // work of bringOpenedPartIntoRange(). It changes the part in place and the project is
         // const here, so it gets a copy. Swing shows both steps: -inf reads as the lowest float,
         // and the second step raises that to 50.
         const auto opened = std::make_unique<tm::Part>(p.part);
         tm::bringOpenedPartIntoRange(*opened, tm::OpenedForm::Legacy, nullptr);
         EXPECT_EQ(opened->swing, 50.0f);
         EXPECT_EQ(opened->tracks[0].gain, 2.0f);
         EXPECT_EQ(opened->tracks[0].pan, 1.0f);
         EXPECT_EQ(opened->sounds[0].params[static_cast<std::size_t>(drum("res_tune"))], 20.0f);
         EXPECT_EQ(opened->sounds[0].params[static_cast<std::size_t>(drum("bleed"))], 1.0f);
       }},
  };
  expectCases(cases);
}

// A count past the eight tracks plays all eight, told as the file spells it, whether or not it
// fits a 32-bit integer.
TEST(LegacyReader, ACountPastTheEightTracksPlaysThemAllWhateverItsSize) {
  struct Case {
    const char* count;
    const char* message;
  };
  // The larger counts are picked for integer conversion. 2147483648 is one more than a signed
  // 32-bit integer holds, and 4294967297 is 2^32 + 1, whose low 32 bits are 1, so a truncating
  // read would play a single track. The message must quote the number as written, so 1e9 stays
  // 1e9.
  const Case cases[] = {
      {"9", "Out of range (9); played and saved as 8"},
      {"1e9", "Out of range (1e9); played and saved as 8"},
      {"2147483648", "Out of range (2147483648); played and saved as 8"},
      {"4294967297", "Out of range (4294967297); played and saved as 8"},
      {"1e300", "Out of range (1e300); played and saved as 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    tm::Diagnostics sink;
    bool ok = false;
    std::string error;
    const auto project = read(pattern(std::string(R"("numTracks": )") + c.count), &ok, &error, &sink);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(project->part.numTracks, 8);
    std::vector<std::string> said;
    // Only messages about numTracks are gathered, so other diagnostics do not matter. Comparing
    // the whole list then requires exactly one message, not just a matching one among several.
    for (const tm::Diagnostic& d : sink)
      if (d.pointer == "/patterns/0/numTracks") said.push_back(d.message);
    EXPECT_EQ(said, std::vector<std::string>{c.message});
  }
}

// Both tracks carry the id "same". The first keeps it and the second gets a new one, which the
// message counts as 1; the sound ids already differ and stay. The report is one Info entry on the
// pattern, not one per track.
TEST(LegacyReader, MadeUpIdsAreReportedOnce) {
  const std::string text = pattern(
      R"("numTracks": 2, "kit": {"sounds": [{"id": "s-a", "name": "A"}, {"id": "s-b", "name": "B"}]},
         "tracks": [{"id": "same", "soundIndex": 0}, {"id": "same", "soundIndex": 1}])");
  tm::Diagnostics sink;
  bool ok = false;
  const auto project = read(text, &ok, nullptr, &sink);
  ASSERT_TRUE(ok);
  ASSERT_EQ(sink.size(), 1u);
  EXPECT_EQ(sink[0].severity, tm::Severity::Info);
  EXPECT_EQ(sink[0].code, "ids-assigned-by-index");
  EXPECT_EQ(sink[0].pointer, "/patterns/0");
  EXPECT_EQ(sink[0].message, "1 voice and sound ids were made from track order and names");
  EXPECT_STREQ(project->part.tracks[0].id, "same");
  // Only the difference is checked, so the way a new id is formed can change without touching this
  // test.
  EXPECT_STRNE(project->part.tracks[1].id, "same");
  EXPECT_STREQ(project->part.sounds[1].id, "s-b");
}

// Names pass from the older file into the records and on into the next save, which is JSON: text
// that is not UTF-8 (a stray byte, a lone surrogate escape) reads with U+FFFD, told.
TEST(LegacyReader, TextThatIsNotUtf8ReadsWithReplacementCharacters) {
  const std::string text =
      pattern("\"numTracks\": 1, \"kit\": {\"name\": \"Old \xFF kit\", \"sounds\": [{\"name\": \"Kick \\ud83d\"}]}");
  tm::Diagnostics sink;
  bool ok = false;
  const auto project = read(text, &ok, nullptr, &sink);
  ASSERT_TRUE(ok);
  EXPECT_STREQ(project->part.kitName, "Old \uFFFD kit");
  EXPECT_STREQ(project->part.sounds[0].name, "Kick \uFFFD");
  std::vector<std::string> pointers;
  for (const tm::Diagnostic& d : sink)
    if (d.code == "not-utf8") pointers.push_back(d.pointer);
  // Both places are reported with their own path, in the order they stand in the document.
  EXPECT_EQ(pointers, (std::vector<std::string>{"/patterns/0/kit/name", "/patterns/0/kit/sounds/0/name"}));
}

TEST(LegacyReader, ReadLegacyJsonKeepsOnlyThePartAndLeavesItOnFailure) {
  // 77 appears nowhere in the documents read here, so finding it after the failed read shows that
  // the part was left alone.
  tm::Part part{};
  part.bpm = 77.0f;
  std::string error;
  EXPECT_FALSE(tm::readLegacyJson("[1]", part, &error));
  EXPECT_EQ(error, "root is not an object");
  EXPECT_EQ(part.bpm, 77.0f);

  ASSERT_TRUE(tm::readLegacyJson(kFullDocument, part, &error));
  EXPECT_EQ(part.bpm, 98.5f);
  EXPECT_STREQ(part.kitName, "Old kit");
}

// ---------------------------------------------------------------------------
// Hostile documents: every member of the full document replaced by every JSON
// kind, -nan and 1e308. The reader must not crash and the record must keep
// the invariants the engine relies on.

void expectInvariants(const tm::Project& project) {
  // The ASSERT macros return from this function only. The caller has to ask HasFatalFailure()
  // afterwards to learn that a rule was broken.
  const tm::Part& part = project.part;
  ASSERT_LE(part.numTracks, 8);
  ASSERT_LE(part.length, 16);
  ASSERT_LE(part.kitTagCount, 8);
  ASSERT_LE(project.slotCount, 64);
  for (const tm::Sound& sound : part.sounds) {
    ASSERT_LE(static_cast<int>(sound.machine), 3);
    // The counts are checked before they serve as loop limits below; a count above 8 would
    // otherwise make the zone loop read past the arrays.
    ASSERT_LE(sound.layers.zoneCount, 8);
    ASSERT_LE(sound.layers.mode, 2);
    ASSERT_LE(sound.velDestCount, 8);
    for (std::size_t z = 0; z < sound.layers.zoneCount; ++z) {
      ASSERT_LE(sound.layers.slot[z], 63);
      ASSERT_LE(sound.layers.velMax[z], 127);
    }
    for (const float v : sound.params) ASSERT_TRUE(std::isfinite(v));
  }
  for (const tm::Macro& macro : part.macros) {
    ASSERT_LE(macro.destCount, 8);
    // A destination's track must stay below 8, the number of tracks. Only the first destCount
    // entries are looked at.
    for (std::size_t d = 0; d < macro.destCount; ++d) ASSERT_LT(macro.dests[d].track, 8);
    ASSERT_TRUE(std::isfinite(macro.value));
  }
  for (const tm::Track& track : part.tracks) {
    ASSERT_GE(track.soundIndex, -1);
    ASSERT_LE(track.soundIndex, 7);
    ASSERT_LE(track.rate, 5);
    ASSERT_LE(track.length, 16);
    // 255 is the one value allowed outside 0 to 7, the one the reader gives for a group out of
    // range. Anything from 8 to 254 breaks the rule.
    ASSERT_TRUE(track.chokeGroup <= 7 || track.chokeGroup == 255);
    // Only finiteness is required here, since a huge but finite gain is still allowed at this
    // stage; bringOpenedPartIntoRange() narrows it later.
    ASSERT_TRUE(std::isfinite(track.gain) && std::isfinite(track.pan) && std::isfinite(track.swing));
    ASSERT_LE(track.trackRandCount, 8);
    // All LFOs are checked, including those that are off, so a switched-off entry may not hold
    // stray values either.
    for (const tm::TrackLfo& lfo : track.lfos) {
      ASSERT_LE(lfo.rateDiv, 9);
      ASSERT_LE(lfo.shape, 5);
      ASSERT_LE(lfo.trig, 4);
      ASSERT_LT(lfo.dest, 64);
      ASSERT_TRUE(std::isfinite(lfo.rate) && std::isfinite(lfo.depth));
    }
    for (const tm::TrackModEnv& env : track.modEnvs) {
      ASSERT_LE(env.atkDiv, 9);
      ASSERT_LE(env.decDiv, 9);
      ASSERT_TRUE(std::isfinite(env.attack) && std::isfinite(env.decay));
    }
    for (const tm::Step& step : track.steps) {
      ASSERT_LE(step.note, 127);
      ASSERT_LE(step.velocity, 127);
      ASSERT_GE(step.micro, -64);
      ASSERT_LE(step.micro, 63);
      ASSERT_LE(step.lockCount, 8);
      ASSERT_LE(step.randCount, 8);
      for (std::size_t l = 0; l < step.lockCount; ++l) ASSERT_LT(step.locks[l].param, 64);
      ASSERT_TRUE(std::isfinite(step.randVel) && std::isfinite(step.panValue));
    }
  }
  for (std::size_t s = 0; s < project.slotCount; ++s) ASSERT_LE(project.slots[s].sliceCount, 64);
}

// Paths (array index or member index at each level) of every value in the tree.
void collectPaths(const tm::JsonValue& value, std::vector<std::size_t>& path,
                  std::vector<std::vector<std::size_t>>& out) {
  // Records a value before its children, so the root comes first with an empty path. The path is
  // one shared buffer: each push is undone after the recursion, and out keeps copies. In the full
  // document, patterns is member 3 of the root and bpm is member 2 of the first pattern, so bpm
  // has the path 3, 0, 2.
  out.push_back(path);
  // A value that is neither an array nor an object has no members, so n is 0 and the recursion
  // ends there.
  const std::size_t n = value.kind == tm::JsonKind::Array ? value.items.size() : value.members.size();
  for (std::size_t i = 0; i < n; ++i) {
    path.push_back(i);
    collectPaths(value.kind == tm::JsonKind::Array ? value.items[i] : value.members[i].value, path, out);
    path.pop_back();
  }
}

// Follows a path from collectPaths() and returns a reference into the tree, so assigning to it
// replaces that value. Nothing is bounds-checked: the tree must still have the shape the path was
// collected from.
tm::JsonValue& at(tm::JsonValue& root, const std::vector<std::size_t>& path) {
  tm::JsonValue* value = &root;
  for (const std::size_t i : path) {
    value = value->kind == tm::JsonKind::Array ? &value->items[i] : &value->members[i].value;
  }
  return *value;
}

// Tries every value in the tree, the root included, against ten replacements, which makes more
// than 1500 documents. A refused document is fine; an accepted one has to satisfy
// expectInvariants().
TEST(LegacyReader, HostileMembersNeverBreakTheRecord) {
  tm::JsonValue document;
  std::string message;
  const std::string full = kFullDocument;
  tm::JsonParser parser(full);
  ASSERT_TRUE(tm::parseJsonDocument(parser, document, message)) << message;
  std::vector<std::vector<std::size_t>> paths;
  std::vector<std::size_t> path;
  collectPaths(document, path, paths);
  // If the walk stopped early, the loops below would have little to try and the test would pass
  // without showing much.
  ASSERT_GT(paths.size(), 150u);

  // Placeholder strings stand for numbers that no writer spells.
  const std::string kNan = "\"@nan@\"", kHuge = "\"@huge@\"";
  std::vector<tm::JsonValue> kinds = {tm::JsonValue{}, tm::makeJsonBool(true), tm::makeJsonNumber(-1),
                                      tm::makeJsonNumber(3.7), tm::makeJsonStringCopy("drum"), tm::makeJsonArray(),
                                      tm::makeJsonObject(), tm::makeJsonStringCopy("@nan@"),
                                      tm::makeJsonStringCopy("@huge@")};
  // An empty array never reaches the code that reads an element. This one holds an empty object,
  // so an element with all its members missing is read as well.
  tm::JsonValue nested = tm::makeJsonArray();
  nested.items.push_back(tm::makeJsonObject());
  kinds.push_back(nested);

  // The one record serves all the reads, so each read after the first starts on what an earlier
  // one left, and the rules must hold then too.
  auto project = tm::makeProjectRecord();
  int reads = 0;
  for (const auto& p : paths) {
    for (const tm::JsonValue& replacement : kinds) {
      // A fresh copy is needed for each replacement, because a replaced value may have lost the
      // children that later paths lead through.
      tm::JsonValue copy = document;
      at(copy, p) = replacement;
      std::string text = tm::writeJson(copy);
      // The markers are searched with their quotes, so the replacement leaves a bare -nan or 1e308
      // instead of a string. The loop ends because neither replacement contains a marker. 1e308
      // still fits a double but is far beyond the float range.
      for (std::size_t pos; (pos = text.find(kNan)) != std::string::npos;) text.replace(pos, kNan.size(), "-nan");
      for (std::size_t pos; (pos = text.find(kHuge)) != std::string::npos;) text.replace(pos, kHuge.size(), "1e308");
      std::string error;
      tm::Diagnostics sink;
      if (tm::readLegacyProject(text, *project, &error, &sink)) {
        ++reads;
        expectInvariants(*project);
        // Stops at the first document that breaks a rule and prints its text, which is what is
        // needed to repeat the failure.
        if (::testing::Test::HasFatalFailure()) {
          ADD_FAILURE() << text;
          return;
        }
      }
    }
  }
  // If every document were refused, expectInvariants() would never run and the test would pass
  // without checking a record.
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace tavi
