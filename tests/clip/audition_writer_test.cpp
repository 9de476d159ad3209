/*
 * Builds small parts in memory and checks the clip document made from them: notes, swing, voice
 * names and the steps extension that stores the grid itself. Notes hold what is heard, with mutes,
 * accents, retrigs and pattern loops already worked out, while the extension keeps the raw step
 * fields. Parts are filled with the shared helpers, then either one track goes through gridToNotes
 * or the whole part through writeAudition. A sixteenth step is a quarter of a beat, so the default
 * 16 steps make a clip of 4 beats.
 */
#include "clip/audition_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clip/clip_document.h"
#include "clip/hex64.h"
#include "clip/named_values.h"
#include "clip/notes_fingerprint.h"
#include "engine/sequencer/step_timing.h"
#include "storage/json/json_writer.h"
#include "tests/clip/audition_test_support.h"

namespace tavi::tm {
namespace {

using testing::at;
using testing::drumParam;
using testing::partWithTracks;
using testing::playStep;

// Converts one track alone, so the result is not merged with the notes of other tracks. The clip
// end is passed in beats: 16 * 0.25 = 4.0.
std::vector<ClipNote> notesOf(const Part& part, int track) {
    std::vector<ClipNote> notes;
    gridToNotes(part, track, {}, part.length * 0.25, notes);
    return notes;
}

std::vector<double> timesOf(const std::vector<ClipNote>& notes) {
    std::vector<double> times;
    for (const ClipNote& n : notes) times.push_back(n.at);
    return times;
}

// Keeps the object's own member order, so a comparison checks order and count as well as names.
std::vector<std::string> keysOf(const JsonValue& object) {
    std::vector<std::string> keys;
    for (const JsonMember& m : object.members) keys.push_back(m.key);
    return keys;
}

// Tempo, meter and the steps extension are written even for an empty part. `id` and `swing` are
// left out rather than written empty.
TEST(AuditionWriterTest, EmptyPartGivesAnEmptyClipWithItsGrid) {
    const JsonValue audition = writeAudition(Part{}, {});
    EXPECT_EQ(findJsonMember(audition, "id"), nullptr);
    EXPECT_EQ(at(audition, {"plugin"}).text, "tavimorra");
    EXPECT_EQ(at(audition, {"formatVersion"}).number, 1.0);
    EXPECT_EQ(at(audition, {"seed"}).text, hex64(kDefaultPartSeed));
    EXPECT_EQ(at(audition, {"length"}).number, 4.0);
    EXPECT_EQ(at(audition, {"grid"}).text, "1/16");
    EXPECT_EQ(writeJson(at(audition, {"tempo"})), R"([{"at":0,"bpm":120}])");
    EXPECT_EQ(at(audition, {"meter"}).items.size(), 1u);
    EXPECT_EQ(findJsonMember(audition, "swing"), nullptr);
    EXPECT_EQ(writeJson(at(audition, {"notes"})), "[]");
    EXPECT_EQ(writeJson(at(audition, {"extensions"})), R"(["com.tavimorra.steps/1"])");
    EXPECT_EQ(audition.members.back().key, "ext");

    const JsonValue& ext = at(audition, {"ext"});
    ASSERT_EQ(keysOf(ext), std::vector<std::string>{stepsExtensionId()});
    // The `notes` value is the fingerprint of an empty note list; the next test relies on the same
    // constant.
    EXPECT_EQ(writeJson(ext.members[0].value),
              R"({"notes":"09612b07b5ecb5a5","length":16,"swing":50,"edited":false,"voices":{}})");
}

// The fingerprint is computed again from the notes array of the finished document, so the stored
// one must cover the notes exactly as written.
TEST(AuditionWriterTest, FingerprintMatchesTheWrittenNotes) {
    Part part = partWithTracks(2);
    playStep(part, 0, 0).micro = 5;
    playStep(part, 1, 3).randTime = 0.3f;
    const JsonValue audition = writeAudition(part, {});
    ASSERT_EQ(at(audition, {"notes"}).items.size(), 2u);
    EXPECT_EQ(at(audition, {"ext", "com.tavimorra.steps/1", "notes"}).text,
              notesFingerprint(at(audition, {"notes"})));
    // Rules out a fingerprint taken before the notes were filled in, which would equal that of an
    // empty part.
    EXPECT_NE(at(audition, {"ext", "com.tavimorra.steps/1", "notes"}).text, "09612b07b5ecb5a5");
}

TEST(AuditionWriterTest, SwingEntriesForThePartAndForTracksThatNeedTheirOwn) {
    struct Case {
        const char* label;
        float partSwing;
        // Index of the track's step size: 1 is 1/16 and 3 is 1/12. An index past the table, such
        // as 9, is written as 1/16 but still gets an entry for its voice.
        std::uint8_t rate;
        // Negative means the track has no swing of its own and follows the part.
        float override;
        // nullptr expects no `swing` member at all, not an empty array.
        const char* expected;
    };
    const Case cases[] = {
        {"straight", 50.0f, 1, -1.0f, nullptr},
        {"part swing", 56.0f, 1, -1.0f, R"([{"bar":0,"grid":"1/16","amount":0.53}])"},
        {"triplet track follows the part", 50.0f, 3, -1.0f,
         R"([{"bar":0,"grid":"1/12","voice":"v-0","amount":0.5}])"},
        {"override", 56.0f, 1, 80.0f,
         R"([{"bar":0,"grid":"1/16","amount":0.53},{"bar":0,"grid":"1/16","voice":"v-0","amount":0.65}])"},
        {"rate past the table", 50.0f, 9, -1.0f,
         R"([{"bar":0,"grid":"1/16","voice":"v-0","amount":0.5}])"},
    };
    for (const Case& c : cases) {
        Part part = partWithTracks(1);
        part.swing = c.partSwing;
        part.tracks[0].rate = c.rate;
        part.tracks[0].swing = c.override;
        const JsonValue audition = writeAudition(part, {});
        const JsonValue* swing = findJsonMember(audition, "swing");
        if (c.expected == nullptr) {
            EXPECT_EQ(swing, nullptr) << c.label;
        } else {
            ASSERT_NE(swing, nullptr) << c.label;
            EXPECT_EQ(writeJson(*swing), c.expected) << c.label;
        }
    }
}

// A step is silenced by velocity 0, by its own mute or by the track's mute. The note is dropped in
// each case, but the step stays in the extension so the grid is not lost.
TEST(AuditionWriterTest, SilentStepsAreInTheGridButGiveNoNotes) {
    Part part = partWithTracks(2);
    playStep(part, 0, 0, 0);
    playStep(part, 0, 1).muted = 1;
    playStep(part, 1, 2);
    // Bit t mutes track t, so 0b10 silences track 1. The mask does not reach the step objects: the
    // step of v-1 below has no `muted`.
    part.muteMask = 0b10;
    const JsonValue audition = writeAudition(part, {});
    EXPECT_EQ(writeJson(at(audition, {"notes"})), "[]");
    const JsonValue& voices = at(audition, {"ext", "com.tavimorra.steps/1", "voices"});
    EXPECT_EQ(writeJson(voices),
              R"({"v-0":{"length":16,"steps":{"0":{"velocity":0},"1":{"velocity":100,"muted":true}}},)"
              R"("v-1":{"length":16,"steps":{"2":{"velocity":100}}}})");
    EXPECT_EQ(writeJson(at(audition, {"voices"})), R"({"v-0":"Drum 0","v-1":"Drum 1"})");
}

TEST(AuditionWriterTest, AccentRaisesEveryNthStepAndLowersTheRest) {
    Part part = partWithTracks(1);
    for (int s = 0; s < 16; ++s) playStep(part, 0, s, 100);
    part.accentAmount = 1.0f;
    part.accentEvery = 4;
    part.accentCurve = 0.5f;
    const std::vector<ClipNote> notes = notesOf(part, 0);
    ASSERT_EQ(notes.size(), 16u);
    for (int s = 0; s < 16; ++s) {
        // Steps 0, 4, 8 and 12 rise to full velocity. The others are scaled by 0.5: 100/127 is
        // about 0.787 and becomes about 0.394.
        const double expected = s % 4 == 0 ? 1.0 : 100.0 / 127.0 * 0.5;
        EXPECT_DOUBLE_EQ(notes[static_cast<std::size_t>(s)].vel, expected) << s;
    }
}

// The ramp spans the full retrigCount even when the clip end cuts hits off. From step 15, three
// hits 12 ticks (0.125 beat) apart fall at 3.75, 3.875 and 4.0. The last lies on the clip end and
// is dropped, yet the second keeps 0.75, the middle gain of three.
TEST(AuditionWriterTest, RetrigRepeatsRampAndStopAtTheClipEnd) {
    Part part = partWithTracks(1);
    Step& step = playStep(part, 0, 15, 127);
    step.retrigCount = 3;
    step.rateTicks = 12;
    step.velCurve = 64;
    EXPECT_EQ(timesOf(notesOf(part, 0)), (std::vector<double>{3.75, 3.875}));
    EXPECT_DOUBLE_EQ(notesOf(part, 0)[1].vel, 0.75);

    part.tracks[0].steps[15] = Step{};
    Step& early = playStep(part, 0, 0, 127);
    early.retrigCount = 3;
    early.rateTicks = 12;
    // The sign of the curve sets the direction: 64 rises from half to full, -64 falls from full to
    // half. Velocity 127 counts as 1.0, so each note's velocity equals its gain.
    for (const auto& [curve, gains] : {std::pair{64, std::vector<double>{0.5, 0.75, 1.0}},
                                       std::pair{-64, std::vector<double>{1.0, 0.75, 0.5}},
                                       std::pair{0, std::vector<double>{1.0, 1.0, 1.0}}}) {
        early.velCurve = static_cast<std::int8_t>(curve);
        const std::vector<ClipNote> notes = notesOf(part, 0);
        ASSERT_EQ(notes.size(), 3u);
        EXPECT_EQ(timesOf(notes), (std::vector<double>{0.0, 0.125, 0.25}));
        for (std::size_t j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(notes[j].vel, gains[j]) << curve << " " << j;
    }
}

TEST(AuditionWriterTest, NoteFieldsFromTheStep) {
    Part part = partWithTracks(2);
    part.tracks[0].chromatic = 1;
    for (int t = 0; t < 2; ++t) {
        Step& s = playStep(part, t, 1);
        // Gives a tune of 62 - 60 = 2 on the chromatic track and none on the other; the step
        // object stores 62 itself.
        s.note = 62;
        // Micro timing counts in 1/512 beat: 32 gives a nudge of 0.0625 and -64 gives -0.125. The
        // note's `at` stays on the grid.
        s.micro = 32;
        s.slide = 1;
        s.panLocked = 1;
        s.panValue = -0.5f;
        // The note carries half of this amount, 0.2, while the step object keeps 0.4.
        s.rands[0] = ParamRand{drumParam("res_decay"), 0.4f};
        s.randCount = 1;
        s.locks[0] = StepLock{drumParam("res_tune"), 72.0f};
        // A parameter with named choices is written by name: value 3 becomes "bp-noise".
        s.locks[1] = StepLock{drumParam("exc1_type"), 3.0f};
        s.locks[2] = StepLock{kNoParam, 1.0f};  // names no parameter: left out
        s.lockCount = 3;
    }
    part.tracks[1].steps[1].micro = -64;

    const std::vector<ClipNote> chromatic = notesOf(part, 0);
    ASSERT_EQ(chromatic.size(), 1u);
    const ClipNote& n = chromatic[0];
    EXPECT_EQ(n.voice, "v-0");
    EXPECT_DOUBLE_EQ(n.at, 0.25);
    EXPECT_DOUBLE_EQ(n.nudge, 0.0625);
    EXPECT_EQ(n.tune, 2.0);
    EXPECT_TRUE(n.slide);
    EXPECT_EQ(writeJson(writeNamedValues(n.set)), R"({"res_tune":72,"exc1_type":"bp-noise"})");
    ASSERT_EQ(n.expr.size(), 1u);
    EXPECT_EQ(n.expr[0].name, "pan");
    EXPECT_EQ(n.expr[0].expression.value, -0.5);
    ASSERT_TRUE(n.rand.has_value());
    EXPECT_EQ(writeJson(writeNamedValues(n.rand->params)), R"({"res_decay":0.2})");
    // Random pan and length were not set on the step, so both stay absent instead of holding zero.
    EXPECT_FALSE(n.rand->pan.has_value());
    EXPECT_FALSE(n.len.has_value());

    const std::vector<ClipNote> plain = notesOf(part, 1);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_FALSE(plain[0].tune.has_value());
    EXPECT_DOUBLE_EQ(plain[0].nudge, -0.125);

    EXPECT_EQ(writeJson(writeStep(part.tracks[0].steps[1], part.sounds[0], {})),
              R"({"velocity":100,"note":62,"micro":32,"slide":true,)"
              R"("locks":{"res_tune":72,"exc1_type":"bp-noise"},"rands":{"res_decay":0.4},"pan":-0.5})");
}

// Fields left at their defaults, here note, micro, slide, locks, rands and pan, get no member. The
// three retrig fields are grouped in one object.
TEST(AuditionWriterTest, StepObjectCarriesEveryFieldInOrder) {
    // The part is a temporary that ends with this statement, so this relies on its track having no
    // sound and the shared default drum being returned.
    const Sound& sound = trackSoundOrDefault(Part{}, 0);
    Step s{};
    s.on = 1;
    s.velocity = 90;
    s.lengthTicks = 6;
    s.muted = 1;
    s.randVel = 0.1f;
    s.randTime = 0.2f;
    s.randPan = 0.3f;
    s.retrigCount = 4;
    s.rateTicks = 6;
    s.velCurve = -50;
    EXPECT_EQ(writeJson(writeStep(s, sound, {})),
              R"({"velocity":90,"length":6,"muted":true,"randVel":0.1,"randTime":0.2,"randPan":0.3,)"
              R"("retrig":{"count":4,"rate":6,"curve":-50}})");
}

// A pattern lasts its length times the step size and restarts until the 4-beat clip is full.
// Sixteen thirty-seconds last 2 beats and play twice; sixteen eighths would last 8, so half of
// them fit.
TEST(AuditionWriterTest, TrackPatternsRepeatOverTheClip) {
    struct Case {
        const char* label;
        std::uint16_t trackLength;
        std::uint8_t rate;
        std::vector<double> times;
    };
    const Case cases[] = {
        {"4-step track plays four times", 4, 1, {0.0, 1.0, 2.0, 3.0}},
        {"eighths cover steps 0..7", 16, 0, {0.0}},
        {"thirty-seconds cover the steps twice", 16, 2, {0.0, 2.0}},
        // The 16 stored steps loop; nothing past them is read.
        {"length past the stored steps", 40, 1, {0.0}},
        {"length 0 plays nothing", 0, 1, {}},
    };
    for (const Case& c : cases) {
        Part part = partWithTracks(1);
        part.tracks[0].length = c.trackLength;
        part.tracks[0].rate = c.rate;
        playStep(part, 0, 0);
        EXPECT_EQ(timesOf(notesOf(part, 0)), c.times) << c.label;
    }
}

// Notes are ordered by time and, where times are equal, by track number, whatever order the steps
// were set in.
TEST(AuditionWriterTest, NotesOfTracksThatMeetKeepTrackOrder) {
    Part part = partWithTracks(3);
    playStep(part, 2, 0);
    playStep(part, 1, 0);
    playStep(part, 0, 1);
    part.tracks[0].rate = 0;  // step 1 at half a beat
    playStep(part, 2, 2);     // also at half a beat
    auto clip = readClip(writeAudition(part, {}), nullptr);
    ASSERT_TRUE(clip.has_value());
    std::vector<std::string> order;
    for (const ClipNote& n : clip->notes) order.push_back(n.voice + "@" + std::to_string(n.at));
    EXPECT_EQ(order, (std::vector<std::string>{"v-1@0.000000", "v-2@0.000000", "v-0@0.500000",
                                               "v-2@0.500000"}));
}

TEST(AuditionWriterTest, TrackWithoutASoundPlaysTheDefaultDrum) {
    Part part = partWithTracks(1);
    part.tracks[0].soundIndex = -1;
    const Sound& sound = trackSoundOrDefault(part, 0);
    EXPECT_EQ(sound.machine, MachineKind::Drum);
    EXPECT_EQ(sound.name[0], '\0');
    EXPECT_EQ(sound.params[drumParam("bleed")], 1.0f);
    // The same address for another part and track: one default sound is shared, not copied into
    // each part.
    EXPECT_EQ(&sound, &trackSoundOrDefault(Part{}, 3));
    part.tracks[0].soundIndex = 0;
    EXPECT_EQ(&trackSoundOrDefault(part, 0), &part.sounds[0]);
}

// Halves the distance from 50 percent: 80 is 30 above, so the amount is 0.5 + 0.15 = 0.65.
TEST(AuditionWriterTest, SwingAmountFromPercent) {
    EXPECT_DOUBLE_EQ(swingAmountFromPercent(50.0), 0.5);
    EXPECT_DOUBLE_EQ(swingAmountFromPercent(56.0), 0.53);
    EXPECT_DOUBLE_EQ(swingAmountFromPercent(80.0), 0.65);
}

}  // namespace
}  // namespace tavi::tm
