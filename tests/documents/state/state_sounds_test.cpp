/*
 * Checks how a sound written as JSON becomes a sound record, and how the record is written back.
 * Most tests parse one sound's text, read it under the fixed id "snd" and compare both the record
 * and the diagnostics, whose pointers lead to the members concerned. Sample names are looked up in
 * slots the test fills beforehand, so a slot's position decides the index expected in the record.
 * Numbers standing for names are followed through a whole document read and a save, and the last
 * two tests cover the sounds section and the writer.
 */
#include "documents/state/json_pointer.h"
#include "documents/state/state_sounds.h"

#include <gtest/gtest.h>

#include "documents/project/kept_document.h"
#include "engine/param_catalogue.h"
#include "storage/json/json_writer.h"
#include "tests/documents/state_test_support.h"

namespace tavi::tm {
namespace {

using testing::describe;

// Keeps the record and the diagnostics even when ok is false, so a test can check what a refused
// read left behind.
struct SoundRead {
    bool ok = false;
    Sound sound;
    Diagnostics diagnostics;
};

// The id and base pointer are fixed here, so the pointers expected by the tests using this helper
// start with /state/sounds/snd. With no slots passed, a sample name has nothing to match.
SoundRead readSound(const char* text, std::span<const SampleSlot> slots = {}) {
    SoundRead read;
    read.ok = readStateSounds("snd", parsedJson(text), read.sound, slots, &read.diagnostics, "/state/sounds/snd");
    return read;
}

// The expected params come from resetSound and not from copied numbers, so a changed default needs
// no change here. The id comes from the key given to the reader, while the name stays empty
// because the text has none.
TEST(StateSounds, DrumWithNothingElseTakesTheMachineDefaults) {
    const SoundRead read = readSound(R"({"machine": "drum"})");
    ASSERT_TRUE(read.ok);
    Sound expected;
    resetSound(expected, MachineKind::Drum);
    EXPECT_EQ(read.sound.params, expected.params);
    EXPECT_STREQ(read.sound.id, "snd");
    EXPECT_STREQ(read.sound.name, "");
    EXPECT_EQ(read.sound.velDestCount, 0);
    EXPECT_EQ(read.sound.layers.zoneCount, 0);
    EXPECT_TRUE(read.diagnostics.empty());
}

TEST(StateSounds, UnknownMachineLeavesTheRecordAlone) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"machine": "modal"})",
         "No machine \"modal\" in this build: Modal is a Drum resonator: res_type = Modal.; the sound is kept but "
         "not loaded"},
        {R"({"machine": "theremin"})", "No machine \"theremin\" in this build; the sound is kept but not loaded"},
        {R"({})", "No machine \"\" in this build; the sound is kept but not loaded"},
    };
    // A missing machine is handled like an unknown one with an empty name, and its pointer still
    // ends in /machine though the text has no such member.
    for (const auto& c : cases) {
        const SoundRead read = readSound(c.text);
        EXPECT_FALSE(read.ok);
        // A sound that loads gets the id "snd", so an empty id shows that the refused read did not
        // fill it in.
        EXPECT_STREQ(read.sound.id, "");
        ASSERT_EQ(read.diagnostics.size(), 1u);
        EXPECT_EQ(read.diagnostics[0].severity, Severity::Error);
        EXPECT_EQ(read.diagnostics[0].pointer, "/state/sounds/snd/machine");
        EXPECT_EQ(read.diagnostics[0].message, c.message);
    }
}

// Whether a knob takes a sample name depends on the stage type, which may come later.
TEST(StateSounds, SampleNameReadsWhenTheTypeComesLater) {
    SampleSlot slots[11] = {};
    copyToField(slots[10].id, "snare");
    // Here exc1_aux1 stands before exc1_type, so a reader taking the params once in file order
    // would meet "snare" before knowing that the type is "sample".
    const SoundRead read = readSound(R"({"machine": "drum", "params": {"exc1_aux1": "snare", "exc1_type": "sample"}})",
                                     slots);
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.diagnostics.empty()) << ::testing::PrintToString(describe(read.diagnostics));
    // The name resolves to slot index 10, which is stored as the fraction 10/63, about 0.159. The
    // type is held as the plain index 4.
    EXPECT_FLOAT_EQ(read.sound.params[4], 10.0f / 63.0f);
    EXPECT_EQ(read.sound.params[0], 4.0f);
}

TEST(StateSounds, RoutesAndZones) {
    SampleSlot slots[3] = {};
    copyToField(slots[2].id, "hat");
    // Traced by file index: zone 0 names slot 70 and is skipped, zones 1 to 4 are taken, zone 5
    // names no slot and is skipped, and "stop" at 6 is no zone, which ends the list. Zone 7 is
    // therefore not read, although its sample 0 would be valid. That leaves four zones.
    const SoundRead read = readSound(R"({"machine": "va", "velocity": {"level": 3.5, "nope": 1, "tune": "x"},
        "layers": {"mode": "round-robin", "zones": [
            {"sample": 70}, {"sample": "hat", "velMax": 200}, {"sample": 1, "velMax": -3},
            {"sample": 2, "velMax": 63.5}, {"sample": 2}, {"sample": "ghost"}, "stop", {"sample": 0}]}})",
                                     slots);
    ASSERT_TRUE(read.ok);
    // Only level becomes a route. An unknown param and a known one with a text value are both left
    // out, with the same message.
    ASSERT_EQ(read.sound.velDestCount, 1);
    EXPECT_EQ(read.sound.velDests[0].depth, 3.5f);
    EXPECT_EQ(read.sound.layers.mode, 1);
    ASSERT_EQ(read.sound.layers.zoneCount, 4);
    // Record zones are packed, so record zone 0 is file zone 1, whose "hat" is slot 2. The
    // diagnostics below count by file index instead.
    EXPECT_EQ(read.sound.layers.slot[0], 2);
    EXPECT_EQ(read.sound.layers.velMax[0], 127);
    EXPECT_EQ(read.sound.layers.velMax[1], 0);
    // A fractional velMax is rounded, 63.5 to 64, unlike a fractional sample index, which is cut.
    EXPECT_EQ(read.sound.layers.velMax[2], 64);
    // A zone that gives no velMax gets the full 127, with no diagnostic.
    EXPECT_EQ(read.sound.layers.velMax[3], 127);
    EXPECT_EQ(describe(read.diagnostics),
              (std::vector<std::string>{
                  "unknown-param /state/sounds/snd/velocity/nope: Not a velocity route this sound can take; kept but not applied",
                  "unknown-param /state/sounds/snd/velocity/tune: Not a velocity route this sound can take; kept but not applied",
                  "unknown-sample /state/sounds/snd/layers/zones/0: The zone names no sample in the pool; kept but not played",
                  "out-of-range /state/sounds/snd/layers/zones/1/velMax: Out of range (200); played and saved as 127",
                  "out-of-range /state/sounds/snd/layers/zones/2/velMax: Out of range (-3); played and saved as 0",
                  "out-of-range /state/sounds/snd/layers/zones/3/velMax: Not a whole number (63.5); played and saved as 64",
                  "unknown-sample /state/sounds/snd/layers/zones/5: The zone names no sample in the pool; kept but not played",
                  "wrong-type /state/sounds/snd/layers/zones/6: Not a value this member takes (\"stop\"); kept, the zones "
                  "before it used"}));
}

// Each value the record cannot take as written is told at its member: kept as read when of
// another kind, moved to what plays when a number.
TEST(StateSounds, ValuesReplacedOrMovedAreTold) {
    SampleSlot slots[3] = {};
    copyToField(slots[2].id, "hat");
    // A member of the wrong kind does not refuse the sound: the read still succeeds and each such
    // member falls back on its own.
    const SoundRead read = readSound(R"({"machine": "va", "name": 7, "params": [1], "velocity": "hard",
        "layers": {"mode": "shuffle", "zones": [{"sample": 2.7, "velMax": "loud"}, {"sample": 1.5, "velMax": -nan}]}})",
                                     slots);
    ASSERT_TRUE(read.ok);
    EXPECT_STREQ(read.sound.name, "");
    EXPECT_EQ(read.sound.layers.mode, 0);
    ASSERT_EQ(read.sound.layers.zoneCount, 2);
    // The fraction is cut, not rounded: 2.7 gives slot 2, told as "hat", and 1.5 gives slot 1,
    // told as the number 1 because that slot was given no id.
    EXPECT_EQ(read.sound.layers.slot[0], 2);
    EXPECT_EQ(read.sound.layers.velMax[0], 127);
    EXPECT_EQ(read.sound.layers.slot[1], 1);
    // Both the text "loud" and a NaN end at 127, but the NaN counts as a number and is told as
    // out-of-range, not as wrong-type.
    EXPECT_EQ(read.sound.layers.velMax[1], 127);
    EXPECT_EQ(describe(read.diagnostics),
              (std::vector<std::string>{
                  "wrong-type /state/sounds/snd/name: Not a value this member takes (7); kept, \"\" used",
                  "wrong-type /state/sounds/snd/params: Not a value this member takes ([1]); kept, the defaults used",
                  "wrong-type /state/sounds/snd/velocity: Not a value this member takes (\"hard\"); kept, no routes used",
                  "wrong-type /state/sounds/snd/layers/mode: Not a value this member takes (\"shuffle\"); kept, "
                  "\"velocity\" used",
                  "out-of-range /state/sounds/snd/layers/zones/0/sample: Not a whole number (2.7); played and saved as \"hat\"",
                  "wrong-type /state/sounds/snd/layers/zones/0/velMax: Not a value this member takes (\"loud\"); kept, 127 used",
                  "out-of-range /state/sounds/snd/layers/zones/1/sample: Not a whole number (1.5); played and saved as 1",
                  "out-of-range /state/sounds/snd/layers/zones/1/velMax: Not a number (-nan); played and saved as 127"}));

    std::string nine;
    // Builds nine equal zones, with a comma before each but the first. The record takes eight, so
    // the ninth, at index 8, is the one told.
    for (int z = 0; z < 9; ++z) nine += std::string(z ? "," : "") + R"({"sample": 0})";
    // No slots are passed, yet the zones are taken: a numeric sample needs no matching name in the
    // slots.
    const SoundRead full = readSound((R"({"machine": "va", "layers": {"zones": [)" + nine + "]}}").c_str());
    EXPECT_EQ(full.sound.layers.zoneCount, 8);
    ASSERT_EQ(full.diagnostics.size(), 1u);
    EXPECT_EQ(full.diagnostics[0].pointer, "/state/sounds/snd/layers/zones/8");
}

// A number where the file writes a name (a choice's token, a division, a sample's id) is taken
// as an index and saved as that name, told at its member with the number as the file spelled it.
// A number past the choice's range is left to the open's range pass, and a zone list holding a
// zone kept as read is saved as read, so neither is told here.
TEST(StateSounds, NumbersSavedAsNamesAreTold) {
    const struct {
        const char* label;
        // Where the value is put in the base document. When the value is an object or a list, the
        // pointer goes deeper than this path, down to the number itself.
        std::initializer_list<std::string> path;
        // Kept as JSON text because the spelling matters: 1e0, -0 and 01 must come back in the
        // message as written, while they act as the indexes 1, 0 and 1.
        const char* value;
        const char* pointer;
        const char* asRead;
        const char* saved;  // the warning's "saved as", and what the save holds; null for no warning
    } cases[] = {
        {"choice", {"state", "sounds", "kick", "params", "exc1_type"}, "1e0", "/state/sounds/kick/params/exc1_type",
         "1e0", R"("click")"},
        {"slot", {"state", "sounds", "smp", "params", "slot"}, "-0", "/state/sounds/smp/params/slot", "-0",
         R"("hat")"},
        {"division", {"state", "voices", "v1", "lfos", "lfo1"},
         R"({"dest": "res_tune", "sync": true, "division": 1e0})", "/state/voices/v1/lfos/lfo1/division", "1e0",
         R"("1-16t")"},
        {"zone sample", {"state", "sounds", "kick", "layers", "zones"}, R"([{"sample": 0, "velMax": 90}])",
         "/state/sounds/kick/layers/zones/0/sample", "0", R"("hat")"},
        {"macro target", {"state", "macros", "macro1", "dests", "v1:exc1_type"},
         R"({"voice": "v1", "param": "exc1_type", "target": 01})", "/state/macros/macro1/dests/v1:exc1_type/target",
         "01", R"("click")"},
        {"choice past its end", {"state", "sounds", "kick", "params", "exc1_type"}, "1e6", "", "", nullptr},
        {"zone list kept as read", {"state", "sounds", "kick", "layers", "zones"},
         R"([{"sample": 0}, {"sample": 70}])", "", "", nullptr},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh base document, so no change carries over to the next.
        JsonValue document = testing::baseDocument();
        testing::setAt(document, c.path, parsedJson(c.value));
        const testing::StateRead read = testing::readState(document);
        ASSERT_TRUE(read.ok) << c.label;
        const Diagnostic* told = testing::findCode(read.diagnostics, "number-for-name");
        if (c.saved == nullptr) {
            // The message is streamed only when the check fails, which is when told is not null.
            EXPECT_EQ(told, nullptr) << c.label << ": " << told->message;
            continue;
        }
        ASSERT_NE(told, nullptr) << c.label;
        EXPECT_EQ(told->pointer, c.pointer) << c.label;
        EXPECT_EQ(told->message,
                  std::string("A number where a name is written (") + c.asRead + "); played and saved as " + c.saved)
            << c.label;
        // Saving the project that was just read checks the message against the real output: the
        // name it promises must be found at the same pointer.
        const JsonValue saved = writeProjectState(*read.project, read.refs, StateKind::Project, "0.0.6", "");
        const JsonValue* at = valueAtPointer(saved, c.pointer);
        ASSERT_NE(at, nullptr) << c.label;
        // The saved text is compared with its quotes, so an index written back as a bare number
        // would fail.
        EXPECT_EQ(writeJson(*at), c.saved) << c.label;
    }
}

// Eleven sounds go in. "old" fails on its machine and takes up no record, so s0 lands in record 0
// and s0 to s7 fill the eight places. The first diagnostic is for "old", the other two for s8 and
// s9, which found no room.
TEST(StateSounds, SectionLoadsEightAndAFailedMachineFreesItsRecord) {
    JsonValue sounds = makeJsonObject();
    setJsonMember(sounds, "old", parsedJson(R"({"machine": "slice"})"));
    for (int i = 0; i < 10; ++i) setJsonMember(sounds, "s" + std::to_string(i), parsedJson(R"({"machine": "va"})"));
    std::unique_ptr<Project> project = makeProjectRecord();
    Diagnostics diagnostics;
    EXPECT_EQ(readSoundsSection(&sounds, project->part, {}, &diagnostics), 8);
    EXPECT_STREQ(project->part.sounds[0].id, "s0");
    ASSERT_EQ(diagnostics.size(), 3u);
    EXPECT_EQ(diagnostics[1].pointer, "/state/sounds/s8");
    EXPECT_EQ(diagnostics[2].pointer, "/state/sounds/s9");
}

// Params are written even when they still hold their defaults, while velocity and layers are left
// out when they have no entries. The count is taken from the catalogue, so the test follows it
// when params are added.
TEST(StateSounds, WrittenParamsListTheWholeCatalogue) {
    Sound sound;
    resetSound(sound, MachineKind::Granular);
    const JsonValue written = writeStateSounds(sound, {});
    EXPECT_EQ(findJsonMember(written, "params")->members.size(), paramCountForKind(MachineKind::Granular));
    EXPECT_EQ(findJsonMember(written, "velocity"), nullptr);
    EXPECT_EQ(findJsonMember(written, "layers"), nullptr);
    EXPECT_EQ(jsonStringOr(written, "machine", ""), "granular");
}

}  // namespace
}  // namespace tavi::tm
