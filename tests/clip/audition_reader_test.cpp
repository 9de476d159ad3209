/*
 * Checks that a groove read from an audition lands in a Project as it was written, and that what
 * cannot be used is told as a finding with a JSON pointer. The round trips write a part, pass it
 * through text and read it into a copy whose groove was overwritten, then compare normalised
 * descriptions of both. The other tests feed JSON written by hand: the step grid is read while its
 * fingerprint matches the notes beside it, else the notes are placed on the grid. Tracks, sounds
 * and sample slots must be in the project before a read, since voices, params and sample ids are
 * looked up there.
 */
#include "clip/audition_reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "clip/audition_writer.h"
#include "clip/param_values.h"
#include "engine/edits/unique_ids.h"
#include "engine/factory/demo_project.h"
#include "engine/param_catalogue.h"
#include "engine/sequencer/step_timing.h"
#include "storage/json/json_writer.h"
#include "tests/clip/audition_test_support.h"
#include "tests/clip/clip_test_support.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

using testing::describe;
using testing::drumParam;
using testing::partWithTracks;
using testing::playStep;

// [SECTION] Fixtures

// Shortest text that reads back as the same float, so a comparison of two descriptions sees
// every bit that matters.
std::string num(float v) {
    // to_chars writes no terminating zero, so the string ends at the pointer it returns. The
    // shortest form of a float is well under 32 characters, so running out of room needs no
    // handling.
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// One line per field the audition carries, for the whole part: a failed comparison shows
// exactly which step field differs.
std::vector<std::string> describeGroove(const Part& part) {
    // The number of lines does not depend on the part: unused tracks and off steps are described
    // as well. Two descriptions therefore line up index by index, and a step that should have been
    // cleared shows up.
    std::vector<std::string> lines;
    lines.push_back("part length " + std::to_string(part.length) + " swing " + num(part.swing) + " bpm " +
                    num(part.bpm) + " edited " + std::to_string(part.grooveEdited) + " seed " +
                    std::to_string(part.seed) + " accent " + num(part.accentAmount) + "/" +
                    std::to_string(part.accentEvery) + "/" + num(part.accentCurve));
    for (std::size_t t = 0; t < kTracksPerPart; ++t) {
        const Track& track = part.tracks[t];
        lines.push_back("track " + std::to_string(t) + " " + track.id + " length " +
                        std::to_string(track.length) + " swing " + num(track.swing) + " rate " +
                        std::to_string(track.rate) + " sound " + std::to_string(track.soundIndex));
        for (std::size_t i = 0; i < kStepsPerTrack; ++i) {
            const Step& s = track.steps[i];
            std::string line = "  step " + std::to_string(t) + "." + std::to_string(i) + " on " +
                               std::to_string(s.on) + " muted " + std::to_string(s.muted) + " slide " +
                               std::to_string(s.slide) + " note " + std::to_string(s.note) + " vel " +
                               std::to_string(s.velocity) + " micro " + std::to_string(s.micro) +
                               " len " + std::to_string(s.lengthTicks) + " retrig " +
                               std::to_string(s.retrigCount) + "/" + std::to_string(s.rateTicks) + "/" +
                               std::to_string(s.velCurve) + " rand " + num(s.randVel) + "/" +
                               num(s.randTime) + "/" + num(s.randPan) + " pan " +
                               std::to_string(s.panLocked) + "/" + num(s.panValue) + " locks";
            // The whole list is printed, past lockCount too, so an entry left behind beyond the
            // count differs from a default one.
            for (std::size_t k = 0; k < kListCapacity; ++k)
                line += " " + std::to_string(s.locks[k].param) + "=" + num(s.locks[k].value);
            line += " rands";
            for (std::size_t k = 0; k < kListCapacity; ++k)
                line += " " + std::to_string(s.rands[k].param) + "=" + num(s.rands[k].depth);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// What the audition does not carry, set as a read gives it back: off steps and unused tracks
// are default steps, a retrig's rate and curve go with its count, a pan value with its lock,
// accent interval and curve with an amount, a sample-selecting value lands on the slot it
// names, and the
// built-in seed is written as the seed it stands for.
Part normalised(Part part, std::span<const SampleSlot> slots) {
    // A seed of 0 and the built-in seed spelled out must compare equal, so a part whose effective
    // seed is the built-in one gets 0 here, whichever way it was stored.
    part.seed = effectiveSeed(part) == kDefaultPartSeed ? 0 : part.seed;
    for (std::size_t t = 0; t < kTracksPerPart; ++t) {
        Track& track = part.tracks[t];
        const Sound& sound = trackSoundOrDefault(part, static_cast<int>(t));
        for (Step& s : track.steps) {
            if (t >= part.numTracks || s.on == 0) {
                s = Step{};
                continue;
            }
            if (s.retrigCount == 0) s.rateTicks = 0, s.velCurve = 0;
            if (s.panLocked == 0) s.panValue = 0.0f;
            for (std::size_t k = 0; k < s.lockCount; ++k) {
                StepLock& lock = s.locks[k];
                // The form depends on the sound as well as the param: the same knob may select a
                // sample under one setting of the sound and be a plain amount under another.
                const int form = paramSampleRefKind(sound, lock.param);
                if (form == kNoSampleRef) continue;
                // A scaled knob spreads the slots 0 to 63 over 0 to 1: a lock at 0.32 gives 20.16,
                // so slot 20, and comes back as 20/63. For a plain slot index the clamp at 1e9
                // keeps the number within what an int can hold.
                const float scale = form == kScaledSlotRef ? 63.0f : 1.0f;
                const float top = form == kScaledSlotRef ? 1.0f : 1e9f;
                const int slot = choiceIndex(std::clamp(lock.value, 0.0f, top) * scale);
                // A slot outside the list or without an id has no name to be written under, so
                // such a lock keeps its exact value and has to survive the trip as a number.
                if (slot >= 0 && slot < static_cast<int>(slots.size()) &&
                    slots[static_cast<std::size_t>(slot)].id[0] != '\0')
                    lock.value = static_cast<float>(slot) / scale;
            }
        }
    }
    // Written as a negated comparison so that a NaN amount is treated like 0 or a negative one.
    // Interval and curve then get fixed values on both sides, since they mean nothing without an
    // amount.
    if (!(part.accentAmount > 0.0f)) {
        part.accentAmount = 0.0f;
        part.accentEvery = 4;
        part.accentCurve = 0.5f;
    }
    return part;
}

// The project as a state reader hands it over: tracks, sounds and slots in place, and the
// groove scrambled so that only the audition can put it back.
Project scrambledGroove(const Project& source) {
    Project target = source;
    Part& part = target.part;
    // With each step switched on, the steps that are off in the source compare equal only if the
    // read clears them.
    for (Track& track : part.tracks) {
        for (Step& s : track.steps) {
            s.on = 1;
            s.velocity = 1;
            s.lockCount = 3;
        }
    }
    // Only tracks in use get another length. describeGroove prints the length of unused tracks too
    // and normalised leaves it alone, so a changed one there would fail the comparison unless the
    // audition carried it.
    for (int t = 0; t < part.numTracks; ++t) part.tracks[static_cast<std::size_t>(t)].length = 3;
    part.length = 5;
    part.swing = 71.0f;
    part.bpm = 61.0f;
    // Flipped instead of set, so the target starts with the wrong value whatever the source holds.
    // The accent below serves the same end: a source without one passes only if the read takes the
    // 0.7 away.
    part.grooveEdited = part.grooveEdited == 0 ? 1 : 0;
    part.seed = 12345;
    part.accentAmount = 0.7f;
    return target;
}

// Writes the audition, takes it through indented text as a project file would, and reads it
// into a scrambled copy of the project.
Project roundTrip(const Project& source, Diagnostics& findings) {
    const JsonValue written = writeAudition(source.part, slotsInUse(source));
    const JsonValue read = parsedJson(toPrettyJson(written));
    // The copy keeps the source's sounds and slots; without them the voices, params and sample ids
    // in the text would have nothing to resolve against.
    Project target = scrambledGroove(source);
    readAudition(read, target, &findings, "/audition");
    return target;
}

void expectSameGroove(const Project& source, const Project& target, const std::string& label) {
    // The source's slots serve both sides: the target is a copy with the same slots, and a lock
    // must snap to the same one in both descriptions.
    const auto slots = slotsInUse(source);
    const std::vector<std::string> want = describeGroove(normalised(source.part, slots));
    const std::vector<std::string> got = describeGroove(normalised(target.part, slots));
    // Guards the indexing below. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << label;
}

// A groove drawn from the seed: any machine, track rate, length and step field the editor
// can set, slots with and without ids, sample knobs pointing anywhere.
Project randomProject(std::uint64_t seed) {
    // The engine's numbers are the same everywhere, but the distributions and the shuffle are left
    // to the standard library. A failing seed therefore draws the same groove again only with the
    // same library.
    std::mt19937_64 rng(seed);
    // Both ends can be drawn here, so pick(0, 64) has 65 outcomes, while real stops short of its
    // upper end.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
    const char* names[] = {"Kick", "Snare", "Kick", "Hat / open", "", "Tom~1"};

    Project project{};
    project.slotCount = static_cast<std::uint8_t>(pick(0, 64));
    for (int i = 0; i < project.slotCount; ++i) {
        // About one slot in five stays without an id, so locks pointing at nameless slots are
        // drawn as well as those that can be written by id.
        if (chance(0.8)) std::snprintf(project.slots[static_cast<std::size_t>(i)].id, kShortTextBytes, "smp-%d", i);
    }
    Part& part = project.part;
    // Zero tracks is a legal draw: the part's own settings must survive even when no voice carries
    // any steps.
    part.numTracks = static_cast<std::uint8_t>(pick(0, 8));
    part.length = static_cast<std::uint16_t>(pick(1, 16));
    part.swing = chance(0.5) ? 50.0f : real(0.0f, 100.0f);
    part.bpm = real(40.0f, 240.0f);
    part.grooveEdited = static_cast<std::uint8_t>(pick(0, 1));
    // Roughly 30% of the parts get 0, 7% the built-in seed spelled out (a tenth of the remaining
    // 70%) and the others a full 64-bit number, so both spellings that normalised brings together
    // do occur.
    part.seed = chance(0.3) ? 0 : (chance(0.1) ? kDefaultPartSeed : rng());
    part.muteMask = static_cast<std::uint8_t>(pick(0, 255));
    part.accentAmount = chance(0.5) ? 0.0f : real(0.01f, 1.5f);
    part.accentEvery = static_cast<std::uint8_t>(pick(1, 16));
    part.accentCurve = real(0.0f, 1.0f);
    for (std::size_t i = 0; i < kSoundsPerPart; ++i) {
        Sound& sound = part.sounds[i];
        resetSound(sound, static_cast<MachineKind>(pick(0, 3)));
        // The names include a pair of equal ones, an empty one, and two with a slash or a tilde,
        // the characters that a JSON pointer has to escape.
        std::snprintf(sound.name, kNameTextBytes, "%s", names[pick(0, 5)]);
        if (sound.machine == MachineKind::Drum) {
            for (int type : {0, 7, 15}) sound.params[static_cast<std::size_t>(type)] = chance(0.5) ? 4.0f : 1.0f;
        }
    }
    for (int t = 0; t < part.numTracks; ++t) {
        Track& track = part.tracks[static_cast<std::size_t>(t)];
        // -1 is no place in the sounds array; trackSoundOrDefault below still gives such a track a
        // sound to draw its params from.
        track.soundIndex = static_cast<std::int8_t>(pick(-1, 7));
        track.rate = static_cast<std::uint8_t>(pick(0, 5));
        track.length = static_cast<std::uint16_t>(pick(1, 16));
        track.chromatic = static_cast<std::uint8_t>(pick(0, 1));
        // -1 stands for a track without a swing of its own, the value the foreign clip test
        // expects for v-0. It lies outside the 0 to 100 that a swing is drawn from.
        track.swing = chance(0.7) ? -1.0f : real(0.0f, 100.0f);
        const Sound& sound = trackSoundOrDefault(part, t);
        const int params = static_cast<int>(paramCountForKind(sound.machine));
        for (Step& s : track.steps) {
            if (!chance(0.5)) continue;
            s.on = 1;
            s.muted = chance(0.1) ? 1 : 0;
            s.slide = chance(0.2) ? 1 : 0;
            s.note = static_cast<std::uint8_t>(pick(0, 127));
            s.velocity = static_cast<std::uint8_t>(pick(0, 127));
            s.micro = static_cast<std::int8_t>(pick(-64, 63));
            s.lengthTicks = static_cast<std::uint16_t>(pick(1, 1536));
            // A shuffled list of the param numbers: locks take places 0 to 7 and rands places 8 to
            // 15, so no param comes twice in a list or sits in both. This needs at least 16 params
            // for each machine kind drawn above.
            std::vector<int> order(static_cast<std::size_t>(params));
            for (int p = 0; p < params; ++p) order[static_cast<std::size_t>(p)] = p;
            std::shuffle(order.begin(), order.end(), rng);
            s.lockCount = static_cast<std::uint8_t>(pick(0, 8));
            for (std::size_t k = 0; k < s.lockCount; ++k) {
                const ParamInfo info = paramInfoAt(sound.machine, order[k]);
                // Choices and plain slot indices mostly get whole numbers, as an editor would set
                // them. One draw in five is a fraction instead, which has no exact token or id to
                // be written as.
                const bool whole = info.kind == paramChoice || paramSampleRefKind(sound, order[k]) == kSlotIndexRef;
                const float value = whole && chance(0.8) ? static_cast<float>(pick(0, static_cast<int>(info.maxValue)))
                                                         : real(info.minValue, info.maxValue);
                s.locks[k] = StepLock{static_cast<std::uint8_t>(order[k]), value};
            }
            s.randCount = static_cast<std::uint8_t>(pick(0, 8));
            for (std::size_t k = 0; k < s.randCount; ++k)
                s.rands[k] = ParamRand{static_cast<std::uint8_t>(order[8 + k]), real(0.01f, 1.0f)};
            s.randVel = chance(0.3) ? real(0.0f, 1.0f) : 0.0f;
            s.randTime = chance(0.3) ? real(0.0f, 1.0f) : 0.0f;
            s.randPan = chance(0.3) ? real(0.0f, 1.0f) : 0.0f;
            s.panLocked = chance(0.3) ? 1 : 0;
            // Drawn even when panLocked is 0, just as rate and curve below are drawn without a
            // retrig count. normalised clears these leftovers on both sides, so they test that a
            // value without its switch does not upset the write or the read.
            s.panValue = real(-1.0f, 1.0f);
            s.retrigCount = chance(0.3) ? static_cast<std::uint8_t>(pick(1, 16)) : 0;
            s.rateTicks = static_cast<std::uint16_t>(pick(0, 48));
            s.velCurve = static_cast<std::int8_t>(pick(-128, 127));
        }
    }
    // The audition keeps its voices in an object keyed by id, so two tracks sharing one could not
    // be told apart after the trip.
    assignUniqueIds(part);
    return project;
}

// [SECTION] Round trips

TEST(AuditionReaderTest, DemoGrooveSurvivesARoundTrip) {
    Project demo = buildDemoProject();
    assignUniqueIds(demo.part);
    Diagnostics findings;
    const Project back = roundTrip(demo, findings);
    // An empty list also proves that the grid was read: had the fingerprint not matched the notes
    // after the trip through text, there would be an audition-notes-edited finding.
    EXPECT_TRUE(findings.empty()) << ::testing::PrintToString(describe(findings));
    expectSameGroove(demo, back, "demo");
}

TEST(AuditionReaderTest, RandomGroovesSurviveARoundTrip) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        const Project source = randomProject(seed);
        Diagnostics findings;
        const Project back = roundTrip(source, findings);
        EXPECT_TRUE(findings.empty()) << "seed " << seed << ": " << ::testing::PrintToString(describe(findings));
        expectSameGroove(source, back, "seed " + std::to_string(seed));
        // HasFailure also sees the EXPECT failures raised inside expectSameGroove, which returns
        // nothing.
        if (::testing::Test::HasFailure()) break;  // one seed's report is enough to read
    }
}

// [SECTION] Notes edited elsewhere

// A groove with a step of every kind the notes carry, and some they do not.
Project grooveOfEveryKind() {
    Project project{};
    Part& part = project.part = partWithTracks(2);
    part.swing = 56.0f;
    // A groove placed from its notes ends up without accent, so the source starts without one and
    // the edited test can expect this setting unchanged.
    part.accentAmount = 0.0f;
    // Locks, micro timing, slide, pan and randomness all survive as a note. The length of 6 ticks
    // set at the end is the one thing on this step that does not.
    Step& rich = playStep(part, 0, 0, 127);
    rich.locks[0] = StepLock{drumParam("res_tune"), 72.0f};
    rich.locks[1] = StepLock{drumParam("exc1_type"), 3.0f};
    rich.lockCount = 2;
    rich.micro = 32;
    rich.slide = 1;
    rich.panLocked = 1;
    rich.panValue = -0.5f;
    rich.rands[0] = ParamRand{drumParam("res_decay"), 0.4f};
    rich.randCount = 1;
    rich.randVel = 0.2f;
    rich.randTime = 0.5f;
    rich.randPan = 0.1f;
    rich.lengthTicks = 6;
    Step& roll = playStep(part, 0, 4, 100);
    roll.retrigCount = 2;
    roll.rateTicks = 24;  // the repeat falls on step 5
    // Neither a muted step nor the one with velocity 0 below makes a sound, so no note stands for
    // them and both are lost once the notes are placed.
    playStep(part, 0, 8).muted = 1;
    playStep(part, 0, 12, 0);
    playStep(part, 1, 2, 64);
    return project;
}

TEST(AuditionReaderTest, NotesEditedElsewhereArePlacedOnTheGrid) {
    const Project source = grooveOfEveryKind();
    JsonValue audition = writeAudition(source.part, {});
    JsonValue& notes = *findJsonMember(audition, "notes");
    bool moved = false;
    for (JsonValue& note : notes.items) {
        // Only v-1's single note moves, from 0.5 to 0.75 beats, a sixteenth being 0.25. The
        // fingerprint in the steps extension stays as written and so no longer fits the notes.
        if (jsonStringOr(note, "voice", "") != "v-1") continue;
        *findJsonMember(note, "at") = makeJsonNumber(0.75);  // step 2 to step 3
        moved = true;
    }
    // Guards the test itself: had no note been found, the fingerprint would still match and the
    // read would take the grid.
    ASSERT_TRUE(moved);

    Project back = scrambledGroove(source);
    Diagnostics findings;
    readAudition(parsedJson(toPrettyJson(audition)), back, &findings, "/audition");
    EXPECT_EQ(describe(findings), (std::vector<std::string>{
                                      "info audition-notes-edited /audition/notes: The notes changed since the "
                                      "step grid beside them was saved; the notes were placed on the grid"}));

    // What notes cannot carry is gone: step lengths, retrig counts, silent steps. Every
    // repeat of a retrig is a note of its own and takes the step it falls on.
    Project expected = source;
    Part& part = expected.part;
    // Placing notes marks the groove as edited, whatever flag was saved with the grid.
    part.grooveEdited = 1;
    Step& rich = part.tracks[0].steps[0];
    // 1 is what a step gets when nothing gives it a length, as the step cases further down show
    // with an empty step.
    rich.lengthTicks = 1;
    Step& roll = part.tracks[0].steps[4];
    roll.retrigCount = 0;
    roll.rateTicks = 0;
    // Copied after the retrig is cleared, since the repeat 24 ticks on from step 4 becomes a plain
    // note on step 5. The move on the second track needs its order too: step 2 is copied to 3
    // before it is reset.
    part.tracks[0].steps[5] = roll;
    part.tracks[0].steps[8] = Step{};
    part.tracks[0].steps[12] = Step{};
    part.tracks[1].steps[3] = part.tracks[1].steps[2];
    part.tracks[1].steps[2] = Step{};
    expectSameGroove(expected, back, "edited");
}

TEST(AuditionReaderTest, AForeignClipIsPlacedFromItsNotesWithoutComment) {
    Project project{};
    project.part = partWithTracks(2);
    project.part.tracks[1].rate = 0;  // eighths
    project.part.tracks[1].swing = 70.0f;
    project.part.accentAmount = 0.5f;
    Diagnostics findings;
    readAudition(parsedJson(R"({"kind":"clip","spec":"1.0","length":2.0,"tempo":[{"at":0,"bpm":0},{"at":0,"bpm":97.5}],
        "swing":[{"bar":0,"grid":"1/16","amount":0.53},{"bar":1,"grid":"1/16","amount":0.9},
                 {"bar":0,"grid":"1/8","amount":0.53,"voice":"v-1"},{"bar":0,"amount":0.7,"voice":"nobody"}],
        "notes":[{"at":0,"voice":"v-0","vel":0.5},{"at":0.25,"voice":"v-0","tune":2},
                 {"at":0.5,"voice":"v-1","nudge":-0.25,"add":{"res_tune":5}},
                 {"at":0.5,"voice":"v-1"}]})"),
                 project, &findings, "/audition");
    // Without a steps extension there is no grid the notes could have drifted from, so no edit is
    // told. The first of the two v-1 notes at 0.5 keeps the step and the later one is turned away.
    EXPECT_EQ(describe(findings), (std::vector<std::string>{
                                      "audition-note-not-placed /audition/notes/3: Another note already holds this "
                                      "step; kept but not played"}));
    const Part& part = project.part;
    // The tempo list has two entries at 0, and the one with bpm 0 is not taken. The length of two
    // beats makes eight sixteenths, and both tracks get that count, the one running in eighths
    // included.
    EXPECT_EQ(part.bpm, 97.5f);
    EXPECT_EQ(part.length, 8);
    EXPECT_EQ(part.tracks[0].length, 8);
    EXPECT_EQ(part.tracks[1].length, 8);
    // The bar 0 amount of 0.53 becomes 56, for the part from the entry without a voice and for v-1
    // from its own. The 0.9 of bar 1 and the entry for an unknown voice leave no trace, and v-0,
    // having no entry, is set to -1.
    EXPECT_FLOAT_EQ(part.swing, 56.0f);
    EXPECT_EQ(part.tracks[0].swing, -1.0f);
    EXPECT_FLOAT_EQ(part.tracks[1].swing, 56.0f);
    EXPECT_EQ(part.accentAmount, 0.0f);
    EXPECT_EQ(part.grooveEdited, 1);
    EXPECT_EQ(part.seed, 0u);
    // Half of 127 is 63.5, rounded up to 64. The second note gives no vel and gets 127, and its
    // tune of 2 raises the base note 60 to 62.
    EXPECT_EQ(part.tracks[0].steps[0].velocity, 64);
    EXPECT_EQ(part.tracks[0].steps[0].note, 60);
    EXPECT_EQ(part.tracks[0].steps[1].velocity, 127);
    EXPECT_EQ(part.tracks[0].steps[1].note, 62);
    const Step& eighth = part.tracks[1].steps[1];
    EXPECT_EQ(eighth.on, 1);
    // A nudge is in beats while micro is relative to the step: -0.25 is half of this track's
    // 0.5-beat step, and half a step early is -64.
    EXPECT_EQ(eighth.micro, -64);
    ASSERT_EQ(eighth.lockCount, 1);
    EXPECT_EQ(eighth.locks[0].param, drumParam("res_tune"));
    // A lock holds an absolute value, so the note's add of 5 is stored on top of what the sound
    // itself has.
    EXPECT_EQ(eighth.locks[0].value, part.sounds[1].params[drumParam("res_tune")] + 5.0f);
}

TEST(AuditionReaderTest, NotesThatFindNoStepAreReported) {
    Project project{};
    project.part = partWithTracks(1);
    Diagnostics findings;
    // On sixteenths 0.125 lies between two steps, 4.0 would be step 16 of 0 to 15, and -0.25 comes
    // before the start. The two huge positions fit no integer type, so they show that a position
    // is judged before it is turned into a step number.
    readAudition(parsedJson(R"({"kind":"clip","length":4,"notes":[
        {"at":0.125,"voice":"v-0"}, {"at":4.0,"voice":"v-0"}, {"at":-0.25,"voice":"v-0"},
        {"at":1e300,"voice":"v-0"}, {"at":-1e300,"voice":"v-0"}, {"at":1.0,"voice":"ghost"}, {"at":1.0},
        {"at":1.0,"voice":"v-0","set":{"nope":1,"exc1_type":"Sample","res_decay":0.5},"add":{"exc1_type":"x"}},
        {"at":1.0000001,"voice":"v-0"}, "not a note",
        {"at":1.25,"voice":"v-0","expr":{"pan":[[0,0.5]]},"rand":{"vel":0.25,"nudge":0.0625,"params":{"nope":1}}},
        {"at":1.5,"voice":"v-0","expr":{"pan":0.25}}]})"),
                 project, &findings, "/audition");
    const std::string notOnStep = "The note is not on a step of its voice's grid; kept but not played";
    const std::string noVoice = "The note names no voice of this kit; kept but not played";
    // The findings follow the order of the notes. Two oddities draw none: the string at index 9,
    // which is no note at all, and the unknown name under rand/params at index 10.
    EXPECT_EQ(describe(findings),
              (std::vector<std::string>{
                  "audition-note-not-placed /audition/notes/0: " + notOnStep,
                  "audition-note-not-placed /audition/notes/1: " + notOnStep,
                  "audition-note-not-placed /audition/notes/2: " + notOnStep,
                  "audition-note-not-placed /audition/notes/3: " + notOnStep,
                  "audition-note-not-placed /audition/notes/4: " + notOnStep,
                  "audition-note-not-placed /audition/notes/5: " + noVoice,
                  "audition-note-not-placed /audition/notes/6: " + noVoice,
                  "unknown-param /audition/notes/7/set/nope: Not a param or value this sound has; not applied",
                  "unknown-param /audition/notes/7/set/exc1_type: Not a param or value this sound has; not applied",
                  "unknown-param /audition/notes/7/add/exc1_type: Not a param this sound has; not applied",
                  "audition-note-not-placed /audition/notes/8: Another note already holds this step; kept but "
                  "not played",
              }));
    const Track& track = project.part.tracks[0];
    // Note 7 still plays on step 4, and only its usable res_decay becomes a lock. Note 8 at
    // 1.0000001 is close enough to count as the same step, which is why it was reported as a
    // duplicate and not as off the grid.
    ASSERT_EQ(track.steps[4].lockCount, 1);
    EXPECT_EQ(track.steps[4].locks[0].value, 0.5f);
    const Step& curved = track.steps[5];
    EXPECT_EQ(curved.panLocked, 0);  // a curve is no constant pan
    EXPECT_EQ(curved.randVel, 0.25f);
    // The nudge range is in beats as well: 0.0625, a quarter of a sixteenth step, is read as 0.5.
    EXPECT_EQ(curved.randTime, 0.5f);
    EXPECT_EQ(curved.randCount, 0);
    EXPECT_EQ(track.steps[6].panLocked, 1);
    EXPECT_EQ(track.steps[6].panValue, 0.25f);
}

// [SECTION] The steps extension

// An audition whose steps extension holds the grid text and matches its empty notes.
JsonValue auditionWithGrid(const std::string& grid) {
    // The fingerprint is spliced in behind the grid's opening brace: {"length":20} becomes
    // {"notes":"...","length":20}. The comma it brings needs a member to follow, so a grid text
    // must not be an empty object.
    return parsedJson(R"({"kind":"clip","spec":"1.0","length":4,"notes":[],"ext":{"com.tavimorra.steps/1":)" +
                      grid.substr(0, 1) + R"("notes":"09612b07b5ecb5a5",)" + grid.substr(1) + "}}");
}

Project readGrid(const std::string& grid, Diagnostics& findings) {
    Project project{};
    project.part = partWithTracks(2);
    // Two slots, of which only the second gets an id, so a lock naming smp-1 has to find slot 1
    // and cannot pass by falling back to slot 0.
    project.slotCount = 2;
    std::snprintf(project.slots[1].id, kShortTextBytes, "smp-1");
    // With this setting exc1_aux1 of v-1 accepts a sample id, which the lock test below relies on.
    // v-0 is left as partWithTracks made it.
    project.part.sounds[1].params[drumParam("exc1_type")] = 4.0f;
    readAudition(auditionWithGrid(grid), project, &findings, "/audition");
    return project;
}

// The one finding of a read, as "pointer: message", or every finding joined when there are more.
std::string toldOf(const Diagnostics& findings) {
    // Unlike describe, this leaves out the finding's code. No findings give an empty string, which
    // is what the cases with nothing to tell compare against.
    std::string told;
    for (const Diagnostic& d : findings) told += (told.empty() ? "" : " | ") + d.pointer + ": " + d.message;
    return told;
}

TEST(AuditionReaderTest, GridNumbersAreBroughtIntoRangeAndEachChangeIsTold) {
    // In a JSON pointer a slash inside a key is written ~1, so the key com.tavimorra.steps/1 ends
    // in ~11: the escaped slash and then the version digit.
    const std::string g = "/audition/ext/com.tavimorra.steps~11";
    const std::string v = g + "/voices/v-0";
    struct Case {
        const char* grid;
        int partLength;
        int voiceLength;
        std::string told;
    };
    // Numbers past an end go to that end, -inf included, and halves round up: 2.5 gives 3, where
    // rounding to even would give 2. A value of another kind is not converted, so the text "3"
    // yields the default 16 and not 3. A missing length also means 16, but nothing is told.
    const Case cases[] = {
        {R"({"length":20,"voices":{"v-0":{"length":3.5}}})", 16, 4,
         g + "/length: Out of range (20); played and saved as 16 | " + v +
             "/length: Not a whole number (3.5); played and saved as 4"},
        {R"({"length":0,"voices":{"v-0":{"length":-inf}}})", 1, 1,
         g + "/length: Out of range (0); played and saved as 1 | " + v +
             "/length: Out of range (-inf); played and saved as 1"},
        {R"({"length":"16","voices":{"v-0":{"length":"3"}}})", 16, 16,
         g + "/length: Not a value this member takes (\"16\"); kept, 16 used | " + v +
             "/length: Not a value this member takes (\"3\"); kept, 16 used"},
        {R"({"length":2.5,"voices":{"v-0":[]}})", 3, 16,
         g + "/length: Not a whole number (2.5); played and saved as 3 | " + v +
             ": Not a value this member takes ([]); kept, no steps used"},
        {R"({"voices":{"v-0":{}}})", 16, 16, ""},
    };
    for (const Case& c : cases) {
        Diagnostics findings;
        const Project project = readGrid(c.grid, findings);
        EXPECT_EQ(toldOf(findings), c.told) << c.grid;
        EXPECT_EQ(project.part.length, c.partLength) << c.grid;
        EXPECT_EQ(project.part.tracks[0].length, c.voiceLength) << c.grid;
    }

    // Step fields, held to what the editor's step controls give.
    using Field = int (*)(const Step&);
    // Captureless lambdas convert to the plain function pointer Field, so one table can look at a
    // different member in each case. The return type is spelled out because a lambda returning the
    // member's own small type would not convert.
    const Field velocity = [](const Step& s) -> int { return s.velocity; };
    const Field note = [](const Step& s) -> int { return s.note; };
    const Field micro = [](const Step& s) -> int { return s.micro; };
    const Field length = [](const Step& s) -> int { return s.lengthTicks; };
    const Field count = [](const Step& s) -> int { return s.retrigCount; };
    const Field rate = [](const Step& s) -> int { return s.rateTicks; };
    const Field curve = [](const Step& s) -> int { return s.velCurve; };
    const Field muted = [](const Step& s) -> int { return s.muted; };
    // Looks at the lock, not at the value: when a pan is refused the step must stay unlocked, or
    // it would override the pan of its voice.
    const Field pan = [](const Step& s) -> int { return s.panLocked; };
    struct StepCase {
        const char* step;
        Field field;
        int expected;
        std::string told;  // the member and its message; empty: nothing to tell
    };
    // A number out of range goes to the nearer end, so velocity 500 plays as 127. A NaN has no
    // nearer end and gets the default 100, like a value of another kind. A retrig rate without a
    // count is read quietly: the rate is 12 and the count stays 0.
    const StepCase stepCases[] = {
        {R"({"velocity":500})", velocity, 127, "velocity: Out of range (500); played and saved as 127"},
        {R"({"velocity":-5})", velocity, 0, "velocity: Out of range (-5); played and saved as 0"},
        {R"({"velocity":99.5})", velocity, 100, "velocity: Not a whole number (99.5); played and saved as 100"},
        {R"({"velocity":"loud"})", velocity, 100, "velocity: Not a value this member takes (\"loud\"); kept, 100 used"},
        {R"({"velocity":-nan})", velocity, 100, "velocity: Not a number (-nan); played and saved as 100"},
        {R"({})", velocity, 100, ""},
        {R"({"note":-3})", note, 0, "note: Out of range (-3); played and saved as 0"},
        {R"({"note":null})", note, 60, "note: Not a value this member takes (null); kept, 60 used"},
        {R"({})", note, 60, ""},
        {R"({"micro":100})", micro, 63, "micro: Out of range (100); played and saved as 63"},
        {R"({"micro":-100})", micro, -64, "micro: Out of range (-100); played and saved as -64"},
        {R"({"micro":[1, 2]})", micro, 0, "micro: Not a value this member takes ([1,2]); kept, 0 used"},
        {R"({"length":1e300})", length, 1536, "length: Out of range (1e300); played and saved as 1536"},
        {R"({"length":0})", length, 1, "length: Out of range (0); played and saved as 1"},
        {R"({})", length, 1, ""},
        {R"({"retrig":{"count":500}})", count, 32, "retrig/count: Out of range (500); played and saved as 32"},
        {R"({"retrig":{"rate":-1,"curve":-500}})", curve, -128,
         "retrig/rate: Out of range (-1); played and saved as 0 | " + std::string("/audition/ext/com.tavimorra.steps~11") +
             "/voices/v-0/steps/0/retrig/curve: Out of range (-500); played and saved as -128"},
        {R"({"retrig":{"rate":12}})", rate, 12, ""},
        {R"({"retrig":{"rate":12}})", count, 0, ""},
        {R"({"retrig":"often"})", count, 0, "retrig: Not a value this member takes (\"often\"); kept, none used"},
        {R"({"muted":"yes"})", muted, 0, "muted: Not a value this member takes (\"yes\"); kept, false used"},
        {R"({"pan":"left"})", pan, 0, "pan: Not a value this member takes (\"left\"); kept, the voice's pan used"},
    };
    for (const StepCase& c : stepCases) {
        Diagnostics findings;
        const Project project = readGrid(std::string(R"({"voices":{"v-0":{"steps":{"0":)") + c.step + "}}}}", findings);
        // The table leaves out the pointer up to the step. The retrig case with two findings has
        // to spell it out for its second one, because toldOf joins whole pointers.
        EXPECT_EQ(toldOf(findings), c.told.empty() ? "" : v + "/steps/0/" + c.told) << c.step;
        // A refused or corrected member never costs the step itself: being listed in the grid is
        // enough to switch it on.
        EXPECT_EQ(project.part.tracks[0].steps[0].on, 1) << c.step;
        EXPECT_EQ(c.field(project.part.tracks[0].steps[0]), c.expected) << c.step;
    }
}

// A value cut at 40 bytes is never cut inside a character.
TEST(AuditionReaderTest, AToldValueIsCutWholeCharactersFirst) {
    Diagnostics findings;
    // The value is told with its quotes: the opening quote and 38 letters fill 39 bytes, and the
    // first accented letter would take bytes 40 and 41. A cut at 40 would split it, so the text
    // ends after 39 bytes and the ellipsis follows without a closing quote.
    const std::string long_ = std::string(38, 'x') + "\u00e9\u00e9";
    readGrid(std::string(R"({"voices":{"v-0":{"steps":{"0":{"note":")") + long_ + "\"}}}}}", findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].message,
              "Not a value this member takes (\"" + std::string(38, 'x') + "\u2026); kept, 60 used");
}

TEST(AuditionReaderTest, PartSettingsComeFromTheGrid) {
    Diagnostics findings;
    const Project accented = readGrid(R"({"length":12,"swing":61.5,"edited":true,
        "accent":{"amount":0.25,"every":0,"curve":0.75},"voices":{}})",
                                      findings);
    EXPECT_EQ(accented.part.length, 12);
    EXPECT_EQ(accented.part.swing, 61.5f);
    EXPECT_EQ(accented.part.grooveEdited, 1);
    EXPECT_EQ(accented.part.accentAmount, 0.25f);
    EXPECT_EQ(accented.part.accentEvery, 1);
    EXPECT_EQ(accented.part.accentCurve, 0.75f);
    EXPECT_EQ(toldOf(findings), "/audition/ext/com.tavimorra.steps~11/accent/every: Out of range (0); played and saved as 1");
    // Emptied so that the check at the end speaks for the second read alone.
    findings.clear();

    // This read bypasses readGrid because the project needs settings of its own beforehand. A grid
    // that is silent about them does not leave them be: swing returns to 50, and the edited flag
    // and the accent amount to 0.
    Project project{};
    project.part.accentAmount = 0.5f;
    project.part.accentEvery = 3;
    project.part.swing = 70.0f;
    project.part.grooveEdited = 1;
    readAudition(auditionWithGrid(R"({"voices":{}})"), project, &findings, "/audition");
    EXPECT_EQ(project.part.accentAmount, 0.0f);
    EXPECT_EQ(project.part.accentEvery, 3);  // kept without an accent object
    EXPECT_EQ(project.part.swing, 50.0f);
    EXPECT_EQ(project.part.grooveEdited, 0);
    EXPECT_EQ(project.part.length, 16);
    EXPECT_TRUE(findings.empty());
}

// Saves keep the steps of a grid's voice the kit lacks on either road, the notes' too (no note
// stands for them), so an open tells of them on either: the word the reopen of a save would.
TEST(AuditionReaderTest, AGridVoiceTheKitLacksIsToldWhereverItsStepsAreKept) {
    const std::string g = "/audition/ext/com.tavimorra.steps~11";
    const std::string lacks = " in this kit; its steps are kept but not played";
    const std::string edited = "info audition-notes-edited /audition/notes: The notes changed since the step grid "
                               "beside them was saved; the notes were placed on the grid";
    // The two strangers stand on either side of v-0, so the read has to pass over the voice the
    // kit does have and tell of the others in the order of the text.
    const std::string voices = R"({"v-nobody":{"length":16,"steps":{"2":{"velocity":100}}},"v-0":{"steps":{"1":{}}},
                                   "v-gone":3})";
    struct Case {
        const char* name;
        const char* fingerprint;
        std::string voices;
        std::vector<std::string> told;
        int stepOn;  // v-0's step 1: the grid's, or the (no) notes' placed in its stead
    };
    // Step 1 of v-0 shows which road was taken: on when the grid is read, off when the empty notes
    // are placed instead. v-gone holds a number and not an object, yet it is told like any other
    // stranger. A list in place of the voices has no names to tell, so only the edit remains.
    const Case cases[] = {
        {"notes unchanged: the grid is read",
         "09612b07b5ecb5a5",
         voices,
         {"unknown-voice " + g + "/voices/v-nobody: No voice v-nobody" + lacks,
          "unknown-voice " + g + "/voices/v-gone: No voice v-gone" + lacks},
         1},
        {"notes edited: the notes are placed",
         "0000000000000000",
         voices,
         {edited, "unknown-voice " + g + "/voices/v-nobody: No voice v-nobody" + lacks,
          "unknown-voice " + g + "/voices/v-gone: No voice v-gone" + lacks},
         0},
        {"notes edited beside voices of another kind, which no save keeps", "0000000000000000", "[]", {edited}, 0},
    };
    for (const Case& c : cases) {
        Project project{};
        project.part = partWithTracks(2);
        Diagnostics findings;
        // Put together here and not by auditionWithGrid, which has the matching fingerprint built
        // in.
        readAudition(parsedJson(R"({"kind":"clip","spec":"1.0","length":4,"notes":[],"ext":{"com.tavimorra.steps/1":)"
                                R"({"notes":")" + std::string(c.fingerprint) + R"(","voices":)" + c.voices + "}}}"),
                     project, &findings, "/audition");
        EXPECT_EQ(describe(findings), c.told) << c.name;
        EXPECT_EQ(project.part.tracks[0].steps[1].on, c.stepOn) << c.name;
    }
}

TEST(AuditionReaderTest, UnreadableKeysVoicesAndParamsAreReported) {
    Diagnostics findings;
    // The keys 05, " 7" and +9 are read as 5, 7 and 9 without a word. 16 is one past the last
    // step, the 20-digit key fits no integer type, and "2" is a good key whose value is no object,
    // so step 2 stays off.
    const Project project = readGrid(R"({"voices":{"a/b~c":{},"v-0":{"steps":{
        "05":{}," 7":{},"+9":{},"16":{},"-1":{},"x":{},"3a":{},"":{},"2":[],"99999999999999999999":{}}},
        "v-1":{"steps":{"0":{"locks":{"exc1_type":"Sample","nope":1,"exc1_aux1":"smp-1","exc1_aux2":"smp-1",
                                      "exc1_tone":0.1,"exc1_decay":0.1,"res_tune":80,"res_decay":1,"res_tone":0.2,
                                      "res_level":0.3,"level":0.4,"bleed":0.5},
                             "rands":{"res_tune":"deep","res_decay":0.25,"nope":1}}}}}})",
                                     findings);
    const std::string v0 = "/audition/ext/com.tavimorra.steps~11/voices/v-0/steps/";
    const std::string lock = "/audition/ext/com.tavimorra.steps~11/voices/v-1/steps/0/locks/";
    const std::string rand = "/audition/ext/com.tavimorra.steps~11/voices/v-1/steps/0/rands/";
    const std::string unreadable = ": Not a step of the grid; kept but not played";
    // The pointer escapes the voice a/b~c as a~1b~0c, while the message shows the name as written.
    // A known param with an unusable value, such as "deep" for res_tune, gets the same words as an
    // unknown name.
    EXPECT_EQ(describe(findings),
              (std::vector<std::string>{
                  "unknown-voice /audition/ext/com.tavimorra.steps~11/voices/a~1b~0c: No voice a/b~c in this kit; "
                  "its steps are kept but not played",
                  "audition-step-unreadable " + v0 + "16" + unreadable,
                  "audition-step-unreadable " + v0 + "-1" + unreadable,
                  "audition-step-unreadable " + v0 + "x" + unreadable,
                  "audition-step-unreadable " + v0 + "3a" + unreadable,
                  "audition-step-unreadable " + v0 + unreadable,
                  "audition-step-unreadable " + v0 + "2" + unreadable,
                  "audition-step-unreadable " + v0 + "99999999999999999999" + unreadable,
                  "unknown-param " + lock + "exc1_type: Not a param or value this sound has; kept but not applied",
                  "unknown-param " + lock + "nope: Not a param or value this sound has; kept but not applied",
                  "unknown-param " + lock + "exc1_aux2: Not a param or value this sound has; kept but not applied",
                  "unknown-param " + rand + "res_tune: Not a param this sound has; kept but not applied",
                  "unknown-param " + rand + "nope: Not a param this sound has; kept but not applied",
              }));
    const auto& steps = project.part.tracks[0].steps;
    EXPECT_EQ(steps[5].on, 1);
    EXPECT_EQ(steps[7].on, 1);
    EXPECT_EQ(steps[9].on, 1);
    EXPECT_EQ(steps[2].on, 0);
    const Step& locked = project.part.tracks[1].steps[0];
    // Refused locks take up no place: exc1_aux1 comes first although two refused ones surround
    // exc1_type's place in the text, and level is the eighth. bleed is then dropped without a
    // finding.
    ASSERT_EQ(locked.lockCount, 8);  // the ninth readable lock has no room
    EXPECT_EQ(locked.locks[0].param, drumParam("exc1_aux1"));
    // The id smp-1 belongs to slot 1, and this knob spreads the slots over 0 to 1, hence 1/63.
    EXPECT_EQ(locked.locks[0].value, 1.0f / 63.0f);
    EXPECT_EQ(locked.locks[7].param, drumParam("level"));
    ASSERT_EQ(locked.randCount, 1);
    EXPECT_EQ(locked.rands[0].depth, 0.25f);
}

// A lock's number where the save writes a choice's token is told; one past the choice's end is
// left to the open's range pass, and a plain number is no name at all.
TEST(AuditionReaderTest, ALockGivenByNumberForAChoiceIsTold) {
    Diagnostics findings;
    const Project project = readGrid(R"({"voices":{"v-1":{"steps":{"0":{"locks":{"exc1_type":1e0,"res_tune":80}},
        "1":{"locks":{"exc1_type":1e6}}}}}})",
                                     findings);
    // One finding for three numeric locks: res_tune is no choice, and 1e6 is past the choice's
    // end. The number is quoted as the text spells it, 1e0 and not 1, and index 1 is the choice
    // called "click".
    EXPECT_EQ(describe(findings),
              std::vector<std::string>{
                  "number-for-name /audition/ext/com.tavimorra.steps~11/voices/v-1/steps/0/locks/exc1_type: "
                  "A number where a name is written (1e0); played and saved as \"click\""});
    EXPECT_EQ(project.part.tracks[1].steps[0].locks[0].value, 1.0f);
}

TEST(AuditionReaderTest, LaterKeysForOneStepWin) {
    Diagnostics findings;
    // "5" and "05" name the same step. The later one replaces the earlier instead of adding to it,
    // so the slide is gone along with the velocity of 10.
    const Project project =
        readGrid(R"({"voices":{"v-0":{"steps":{"5":{"velocity":10,"slide":true},"05":{"velocity":20}}}}})", findings);
    EXPECT_EQ(project.part.tracks[0].steps[5].velocity, 20);
    EXPECT_EQ(project.part.tracks[0].steps[5].slide, 0);
}

// [SECTION] The clip around the grid

TEST(AuditionReaderTest, NotAClipLeavesTheGrooveAsItWas) {
    for (const char* text : {R"({"kind":"instance"})", "[]", "null"}) {
        Project project = grooveOfEveryKind();
        // Taken before the read and covering all tracks and steps, so a read that gives up only
        // after changing something would show as well.
        const std::vector<std::string> before = describeGroove(project.part);
        Diagnostics findings;
        readAudition(parsedJson(text), project, &findings, "/audition");
        EXPECT_EQ(describe(findings), (std::vector<std::string>{
                                          "audition-unreadable /audition: The audition is not a clip; kept, and "
                                          "the groove starts empty"}))
            << text;
        EXPECT_EQ(describeGroove(project.part), before) << text;
    }
}

TEST(AuditionReaderTest, TempoAndSeedFromTheClip) {
    struct Case {
        const char* clip;
        float bpm;
        std::uint64_t seed;
    };
    // Tempo and seed treat a missing or unusable value differently. An entry without bpm, or no
    // tempo at all, leaves the project's 99, while an unreadable seed does not leave the 7 but
    // gives 0. A readable seed is hexadecimal, so ff at its end gives 255.
    const Case cases[] = {
        {R"({"kind":"clip","seed":"746176696d6fa5ed","tempo":[{"at":0,"bpm":133}]})", 133.0f, 0},
        {R"({"kind":"clip","seed":"00000000000000ff","tempo":[{"at":0}]})", 99.0f, 255},
        {R"({"kind":"clip","seed":"not a seed"})", 99.0f, 0},
    };
    for (const Case& c : cases) {
        Project project{};
        project.part.bpm = 99.0f;
        project.part.seed = 7;
        Diagnostics findings;
        readAudition(parsedJson(c.clip), project, &findings, "/audition");
        EXPECT_TRUE(findings.empty()) << c.clip;  // the clip reader's own findings stay out
        EXPECT_EQ(project.part.bpm, c.bpm) << c.clip;
        EXPECT_EQ(project.part.seed, c.seed) << c.clip;
    }
}

TEST(AuditionReaderTest, AStepsExtensionOfAnotherKindCountsAsEdited) {
    Project project{};
    project.part = partWithTracks(1);
    Diagnostics findings;
    // The extension is present but an empty list, so it holds no fingerprint that could match.
    // That counts as edited and is told, unlike a clip with no such extension, and the note is
    // still placed.
    readAudition(parsedJson(R"({"kind":"clip","notes":[{"at":0,"voice":"v-0"}],"ext":{"com.tavimorra.steps/1":[]}})"),
                 project, &findings, "/audition");
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].code, "audition-notes-edited");
    EXPECT_EQ(project.part.tracks[0].steps[0].on, 1);
}

}  // namespace
}  // namespace tavi::tm
