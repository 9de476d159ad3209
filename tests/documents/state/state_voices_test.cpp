/*
 * Checks how voices written as JSON become tracks, and how tracks are written back. Most tests put
 * one voice into track 0 of a project that already holds a sound, because the params a voice names
 * are resolved against its sound. They then compare the stored fields with the diagnostics, which
 * tell what was moved, replaced or not applied. The write tests compare exact JSON text, so the
 * order of members counts too, and the last test reads a section of several voices.
 */
#include "documents/state/state_voices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "storage/json/json_writer.h"
#include "tests/documents/state_test_support.h"

namespace tavi::tm {
namespace {

using testing::describe;

// A project with one va sound "s" and the voice object read into track 0.
struct VoiceRead {
    std::unique_ptr<Project> project = makeProjectRecord();
    Diagnostics diagnostics;
    // The reference points into project, so it is valid only as long as this VoiceRead lives.
    const Track& track() const { return project->part.tracks[0]; }
};

// The sound is set up before the section is read, since a voice finds it by the id "s". The 1
// passed to the reader matches that single sound.
VoiceRead readVoice(const char* voice) {
    VoiceRead read;
    resetSound(read.project->part.sounds[0], MachineKind::Va);
    copyToField(read.project->part.sounds[0].id, "s");
    JsonValue voices = makeJsonObject();
    setJsonMember(voices, "v", parsedJson(voice));
    // A helper that returns a value cannot use ASSERT_TRUE, so a failed read is recorded here and
    // the test goes on with what was read.
    EXPECT_TRUE(readVoicesSection(&voices, *read.project, 1, &read.diagnostics));
    return read;
}

// The range is judged on the number as written, before the fraction is cut. So 3.9 gives 3, but
// 7.5 does not become 7 and -0.5 does not become 0: both give 255, as do a quoted number and a
// huge one.
TEST(StateVoices, ChokeGroups) {
    const struct {
        const char* choke;
        int group;
    } cases[] = {{"7", 7}, {"7.5", 255}, {"-0.5", 255}, {"3.9", 3}, {"\"2\"", 255}, {"1e308", 255}};
    for (const auto& c : cases) {
        const VoiceRead read = readVoice((std::string(R"({"sound": "s", "choke": )") + c.choke + "}").c_str());
        EXPECT_EQ(read.track().chokeGroup, c.group) << c.choke;
    }
}

// A number is rounded and held to the ends of the table: 4.5 gives 5, 12 gives 9 and -3 gives 0.
// Tokens must match in case, so "1-8D" gives the fallback 3, as null does.
TEST(StateVoices, DivisionValues) {
    const struct {
        const char* value;
        int index;
    } cases[] = {{"12", 9}, {"-3", 0}, {"4.5", 5}, {"\"1-8d\"", 6}, {"\"1-8D\"", 3}, {"null", 3}, {"-1e308", 0}};
    for (const auto& c : cases) {
        const JsonValue value = parsedJson(c.value);
        EXPECT_EQ(readDivisionValue(&value, 3), c.index) << c.value;
    }
    EXPECT_EQ(readDivisionValue(nullptr, 4), 4);
    // NaN compares false with both ends of the range, so clamping cannot turn it into an index;
    // the fallback is returned instead.
    JsonValue nan = makeJsonNumber(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(readDivisionValue(&nan, 4), 4);
    // An index past the table is written as the last token, the one index 9 stands for.
    EXPECT_EQ(writeJson(writeDivisionValue(200)), R"("1-1")");
}

// Numbers are stored as written (the open brings them into range afterwards); a value of another
// kind is told and its member's default used.
TEST(StateVoices, MembersAreStoredAsWrittenAndOtherKindsTold) {
    const VoiceRead read = readVoice(R"({"sound": "s", "gain": 3.0, "pan": -1e308, "rate": "1-32t", "muted": true,
        "chromatic": 1, "lfos": {"lfo1": {"dest": "cutoff", "rate": 500, "depth": -4, "shape": "square",
                                          "trig": "half", "division": "1-4"}},
        "modEnvs": {"env2": {"dest": "reso", "sync": true, "decay": 2, "attackDivision": 0}},
        "breathe": {"tune": 0.1, "reso": "x", "nope": 1}})");
    const Track& t = read.track();
    EXPECT_EQ(t.gain, 3.0f);
    EXPECT_EQ(t.pan, -std::numeric_limits<float>::max());  // past any float; the open brings it into range
    // Rates and divisions are numbered separately: "1-16" is rate 1 but division 2, so an index
    // from one must not be used for the other.
    EXPECT_EQ(t.rate, 5);
    EXPECT_EQ(t.chromatic, 0);
    // Muting is not stored on the track but as a bit in the part's mask; track 0 is bit 0.
    EXPECT_EQ(read.project->part.muteMask, 1);
    // An entry whose dest resolves is switched on, and its name fixes its place: lfo1 is index 0
    // and env2 is index 1. The untouched lfo2 stays off.
    EXPECT_EQ(t.lfos[0].on, 1);
    EXPECT_EQ(t.lfos[0].rate, 500.0f);
    EXPECT_EQ(t.lfos[0].depth, -4.0f);
    EXPECT_EQ(t.lfos[0].shape, 4);
    EXPECT_EQ(t.lfos[0].trig, 4);
    // The division is stored even though this LFO is not synced.
    EXPECT_EQ(t.lfos[0].rateDiv, 7);
    EXPECT_EQ(t.lfos[1].on, 0);
    EXPECT_EQ(t.modEnvs[1].on, 1);
    EXPECT_EQ(t.modEnvs[1].decay, 2.0f);
    EXPECT_EQ(t.modEnvs[1].atkDiv, 0);
    // No decayDivision is given, so the default 5, "1-8", stays and nothing is told.
    EXPECT_EQ(t.modEnvs[1].decDiv, 5);
    // Of the three breathe entries only tune counts: reso has a text value and nope is no param of
    // this sound.
    ASSERT_EQ(t.trackRandCount, 1);
    EXPECT_EQ(describe(read.diagnostics),
              (std::vector<std::string>{
                  "wrong-type /state/voices/v/chromatic: Not a value this member takes (1); kept, false used",
                  "number-for-name /state/voices/v/modEnvs/env2/attackDivision: A number where a name is written (0); "
                  "played and saved as \"1-32\"",
                  "wrong-type /state/voices/v/breathe/reso: Not a value this member takes (\"x\"); kept, none used",
                  "unknown-param /state/voices/v/breathe/nope: Not a param of this voice's sound; kept but not applied"}));

    // Shows the default behind each member. A null is treated as a value of the wrong kind and
    // told, not as a member left out.
    const VoiceRead other = readVoice(R"({"sound": "s", "gain": "x", "pan": "left", "swing": null, "rate": "1-64",
        "choke": 3.5, "lfos": {"lfo1": {"dest": "cutoff", "rate": "fast", "shape": "blob"}}})");
    EXPECT_EQ(other.track().gain, 1.0f);
    EXPECT_EQ(other.track().pan, 0.0f);
    EXPECT_EQ(other.track().swing, -1.0f);
    EXPECT_EQ(other.track().rate, 1);
    // The choke fraction is cut, so 3.5 gives 3, whereas a division of 4.5 is rounded up to 5.
    EXPECT_EQ(other.track().chokeGroup, 3);
    EXPECT_EQ(other.track().lfos[0].rate, 1.0f);
    EXPECT_EQ(describe(other.diagnostics),
              (std::vector<std::string>{
                  "wrong-type /state/voices/v/gain: Not a value this member takes (\"x\"); kept, 1 used",
                  "wrong-type /state/voices/v/pan: Not a value this member takes (\"left\"); kept, 0 used",
                  "wrong-type /state/voices/v/swing: Not a value this member takes (null); kept, -1 used",
                  "wrong-type /state/voices/v/rate: Not a value this member takes (\"1-64\"); kept, \"1-16\" used",
                  "out-of-range /state/voices/v/choke: Not a whole number (3.5); played and saved as 3",
                  "wrong-type /state/voices/v/lfos/lfo1/rate: Not a value this member takes (\"fast\"); kept, 1 used",
                  "wrong-type /state/voices/v/lfos/lfo1/shape: Not a value this member takes (\"blob\"); kept, \"sine\" used"}));
}

// A division the record takes otherwise is told: a synced entry plays and saves the index it
// was moved to, or a whole index's token, an unsynced one saves what the file held.
TEST(StateVoices, DivisionsNotTakenAsWrittenAreTold) {
    const VoiceRead read = readVoice(R"({"sound": "s",
        "lfos": {"lfo1": {"dest": "tune", "sync": true, "division": 12},
                 "lfo2": {"dest": "tune", "division": 4.5}},
        "modEnvs": {"env1": {"dest": "tune", "sync": true, "attackDivision": "1-8D", "decayDivision": 2.5},
                    "env2": {"dest": "tune", "sync": true, "attackDivision": 0, "decayDivision": "1-4"}}})");
    const Track& t = read.track();
    EXPECT_EQ(t.lfos[0].rateDiv, 9);
    // The unsynced 4.5 also rounds to index 5, "1-8", but is told as wrong-type because the save
    // keeps the file's own value.
    EXPECT_EQ(t.lfos[1].rateDiv, 5);
    EXPECT_EQ(t.modEnvs[0].atkDiv, 2);
    // 2.5 is rounded up to 3, which is "1-16d".
    EXPECT_EQ(t.modEnvs[0].decDiv, 3);
    EXPECT_EQ(t.modEnvs[1].atkDiv, 0);
    // "1-4" is a token taken as written, so six divisions give only five diagnostics.
    EXPECT_EQ(t.modEnvs[1].decDiv, 7);
    EXPECT_EQ(describe(read.diagnostics),
              (std::vector<std::string>{
                  "out-of-range /state/voices/v/lfos/lfo1/division: Out of range (12); played and saved as \"1-1\"",
                  "wrong-type /state/voices/v/lfos/lfo2/division: Not a value this member takes (4.5); kept, \"1-8\" used",
                  "wrong-type /state/voices/v/modEnvs/env1/attackDivision: Not a value this member takes (\"1-8D\"); "
                  "kept, \"1-16\" used",
                  "out-of-range /state/voices/v/modEnvs/env1/decayDivision: Not a whole number (2.5); played and saved "
                  "as \"1-16d\"",
                  "number-for-name /state/voices/v/modEnvs/env2/attackDivision: A number where a name is written (0); "
                  "played and saved as \"1-32\""}));
}

// A voice with no sound still loads, with soundIndex -1, and its dest names are looked up among
// the drum's params, where res_tune is 16. The second LFO has no dest, so it stays off and the
// diagnostic points at the dest member the text lacks.
TEST(StateVoices, VoiceWithoutSoundResolvesAgainstTheDrum) {
    const VoiceRead read = readVoice(R"({"lfos": {"lfo1": {"dest": "res_tune"}, "lfo2": {"rate": 3}}})");
    EXPECT_EQ(read.track().soundIndex, -1);
    EXPECT_EQ(read.track().lfos[0].dest, 16);
    EXPECT_EQ(read.track().lfos[1].on, 0);
    EXPECT_EQ(describe(read.diagnostics),
              std::vector<std::string>{
                  "unknown-param /state/voices/v/lfos/lfo2/dest: Not a param of this voice's sound; kept but not applied"});
}

TEST(StateVoices, BreatheKeepsTheFirstEightAndTellsTheRest) {
    std::string breathe;
    // Order matters here: tune to decay are the first eight and are applied, while level and
    // flt_reso come ninth and tenth and are told.
    for (const char* id : {"tune", "detune", "cutoff", "reso", "env_amt", "pitch_env", "attack", "decay", "level", "flt_reso"})
        breathe += std::string(breathe.empty() ? "" : ",") + "\"" + id + "\": 0.5";
    const VoiceRead read = readVoice((R"({"sound": "s", "breathe": {)" + breathe + "}}").c_str());
    EXPECT_EQ(read.track().trackRandCount, 8);
    ASSERT_EQ(read.diagnostics.size(), 2u);
    for (const Diagnostic& d : read.diagnostics) EXPECT_EQ(d.code, "too-many-breathe");
    EXPECT_EQ(read.diagnostics[0].pointer, "/state/voices/v/breathe/level");
    EXPECT_EQ(read.diagnostics[1].message, "A voice breathes on 8 params; kept but not applied");
}

// Gain and pan are written even at their defaults 1 and 0; the other members are left out while
// they hold theirs.
TEST(StateVoices, PlainTrackWritesOnlyOrderSoundGainAndPan) {
    const VoiceRead read = readVoice(R"({"sound": "s"})");
    EXPECT_EQ(writeJson(writeStateVoices(*read.project, 0)), R"({"order":0,"sound":"s","gain":1,"pan":0})");
}

TEST(StateVoices, LfoWritesItsDivisionOnlyWhenSynced) {
    VoiceRead read = readVoice(R"({"sound": "s", "lfos": {"lfo2": {"dest": "tune", "division": "1-2"}}})");
    Track& track = read.project->part.tracks[0];
    EXPECT_EQ(writeJson(*findJsonMember(writeStateVoices(*read.project, 0), "lfos")),
              R"({"lfo2":{"dest":"tune","rate":1,"shape":"sine","depth":0,"trig":"free"}})");
    // Only the sync flag changes between the two writes, so the "1-2" that now appears shows that
    // the record had kept the division while it was not being written.
    track.lfos[1].sync = 1;
    EXPECT_EQ(writeJson(*findJsonMember(writeStateVoices(*read.project, 0), "lfos")),
              R"({"lfo2":{"dest":"tune","rate":1,"shape":"sine","depth":0,"trig":"free","sync":true,"division":"1-2"}})");
}

TEST(StateVoices, SectionOrderAndVoicesThatDoNotLoad) {
    std::unique_ptr<Project> project = makeProjectRecord();
    copyToField(project->part.sounds[0].id, "s");
    // By order the voices come out as b (0), e (1) and a (2). Both c, whose sound does not exist,
    // and d, whose sound is a number, are dropped with one diagnostic each; b names no sound and
    // still loads.
    const JsonValue voices = parsedJson(R"({"a": {"order": 2, "sound": "s"}, "b": {"order": 0},
        "c": {"order": 1, "sound": "gone"}, "d": {"sound": 5}, "e": {"order": 1}})");
    Diagnostics diagnostics;
    ASSERT_TRUE(readVoicesSection(&voices, *project, 1, &diagnostics));
    ASSERT_EQ(project->part.numTracks, 3);
    EXPECT_STREQ(project->part.tracks[0].id, "b");
    EXPECT_STREQ(project->part.tracks[1].id, "e");
    EXPECT_STREQ(project->part.tracks[2].id, "a");
    EXPECT_EQ(diagnostics.size(), 2u);

    std::unique_ptr<Project> empty = makeProjectRecord();
    const JsonValue missing = parsedJson(R"({"x": {"sound": "gone"}})");
    diagnostics.clear();
    // When no voice loads, the section itself fails. Its error comes last, after the word about
    // the voice, hence the check on back().
    EXPECT_FALSE(readVoicesSection(&missing, *empty, 0, &diagnostics));
    EXPECT_EQ(describe(diagnostics).back(), "error no-voices /state/voices: The document has no voice this build can load");
}

}  // namespace
}  // namespace tavi::tm
