/*
 * Checks the conversion between a sound's float parameters and their JSON form, which is a choice
 * token, a slot id or a plain number. The form depends on the machine and, for drums, on the type
 * of the stage a knob belongs to, so the helpers build sounds in a chosen state. Reading accepts
 * numbers as well as names; writing prefers a name and falls back to a number. The last test
 * covers the separate tokens for step rates.
 */
#include "clip/param_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/model/copy_bounded.h"
#include "engine/param_catalogue.h"
#include "storage/json/json_value.h"

namespace tavi::tm {
namespace {

// A project whose first `count` slots are in use, slot i carrying the id "smp-i".
Project projectWithSlots(int count) {
    Project project{};
    project.slotCount = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        const std::string id = "smp-" + std::to_string(i);
        // The id is a fixed-size field, so the copy is bounded by its capacity.
        copyBounded(project.slots[static_cast<std::size_t>(i)].id, id.c_str(), kShortTextBytes);
    }
    return project;
}

Sound soundOf(MachineKind kind) {
    Sound sound{};
    resetSound(sound, kind);
    return sound;
}

// Looks the id up for the sound's own machine. The check is an EXPECT because a gtest ASSERT
// cannot be used in a function that returns a value.
int param(const Sound& sound, const char* id) {
    const int index = paramIndexById(sound.machine, id);
    EXPECT_GE(index, 0) << id;
    return index;
}

// Type 4 is the sample exciter, which turns exc1_aux1 into a slot choice; under noise type 3 the
// same knob is a plain number.
Sound drumWithExciter1(float type) {
    Sound sound = soundOf(MachineKind::Drum);
    sound.params[static_cast<std::size_t>(param(sound, "exc1_type"))] = type;
    return sound;
}

TEST(ParamValuesTest, ReadsNumbersTokensAndSlotIds) {
    const Project project = projectWithSlots(64);
    const auto slots = slotsInUse(project);
    const Sound drum = drumWithExciter1(4.0f);
    const Sound sampler = soundOf(MachineKind::Sample);
    struct Case {
        const char* label;
        // A reference, so the sounds must outlive the table.
        const Sound& sound;
        const char* id;
        JsonValue value;
        bool understood;
        // Ignored when the value is not understood.
        float expected;
    };
    // A slot id reads differently by parameter: on "slot" it gives the index itself, on a sample
    // knob the index scaled to 0..1. Hence "smp-5" becomes 5 and "smp-10" becomes 10/63.
    const Case cases[] = {
        {"choice as its number", drum, "exc1_type", makeJsonNumber(2.0), true, 2.0f},
        {"choice as its token", drum, "exc1_type", makeJsonStringCopy("bp-noise"), true, 3.0f},
        {"tokens are case-sensitive", drum, "exc1_type", makeJsonStringCopy("Sample"), false, 0.0f},
        {"numbers are not range-checked", drum, "exc1_tone", makeJsonNumber(7.5), true, 7.5f},
        {"slot id on a slot parameter", sampler, "slot", makeJsonStringCopy("smp-5"), true, 5.0f},
        {"slot id on a sample knob", drum, "exc1_aux1", makeJsonStringCopy("smp-10"), true, 10.0f / 63.0f},
        {"slot id on a knob that picks no sample", drum, "exc1_aux2", makeJsonStringCopy("smp-10"), false, 0.0f},
        {"unknown slot id", sampler, "slot", makeJsonStringCopy("smp-99"), false, 0.0f},
        {"string for a plain parameter", sampler, "tune", makeJsonStringCopy("smp-1"), false, 0.0f},
        {"null", drum, "exc1_type", JsonValue{}, false, 0.0f},
        {"bool", drum, "exc1_type", makeJsonBool(true), false, 0.0f},
        {"array", drum, "exc1_type", makeJsonArray(), false, 0.0f},
        {"object", drum, "exc1_type", makeJsonObject(), false, 0.0f},
    };
    for (const Case& c : cases) {
        // A marker no case expects as a result, to show that a failed read leaves the output
        // untouched.
        float out = -123.0f;
        EXPECT_EQ(readParamValue(c.sound, param(c.sound, c.id), c.value, slots, out), c.understood) << c.label;
        EXPECT_FLOAT_EQ(out, c.understood ? c.expected : -123.0f) << c.label;
    }
}

TEST(ParamValuesTest, SlotIdsOnlyNameSlotsInUseAndTheFirstOfTwinsWins) {
    Project project = projectWithSlots(4);
    // Slots 1 and 3 now share an id, and the lookup below must give 1.
    copyBounded(project.slots[3].id, "smp-1", kShortTextBytes);
    copyBounded(project.slots[10].id, "beyond", kShortTextBytes);  // not in use
    const Sound sampler = soundOf(MachineKind::Sample);
    float out = 0.0f;
    ASSERT_TRUE(readParamValue(sampler, 0, makeJsonStringCopy("smp-1"), slotsInUse(project), out));
    EXPECT_EQ(out, 1.0f);
    EXPECT_FALSE(readParamValue(sampler, 0, makeJsonStringCopy("beyond"), slotsInUse(project), out));
    // An id that was found above fails once no slot is in use.
    EXPECT_FALSE(readParamValue(sampler, 0, makeJsonStringCopy("smp-1"), slotsInUse(Project{}), out));
}

TEST(ParamValuesTest, WritesTokensSlotIdsOrNumbers) {
    const Project all = projectWithSlots(64);
    const Project five = projectWithSlots(5);
    Project unnamed = projectWithSlots(6);
    // Slot 5 stays within the count but has no id. In `five` it lies beyond the count; the two
    // cases fall back to a number for different reasons.
    unnamed.slots[5].id[0] = '\0';
    const Sound va = soundOf(MachineKind::Va);
    const Sound sampler = soundOf(MachineKind::Sample);
    const Sound sampleHit = drumWithExciter1(4.0f);
    const Sound noiseHit = drumWithExciter1(3.0f);
    Sound sampleBody = soundOf(MachineKind::Drum);
    sampleBody.params[static_cast<std::size_t>(param(sampleBody, "res_type"))] = 4.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* label;
        const Sound& sound;
        const char* id;
        float value;
        const Project& project;
        const char* token;  // null: a number is expected
    };
    // A fractional choice such as 1.5 stays a number, but values beyond either end take the
    // nearest choice. Slots are rounded: 4.6 gives slot 5, and a knob at 0.5 gives 0.5 * 63 =
    // 31.5, so slot 32. A knob at 3.0 is limited to the last slot, 63.
    const Case cases[] = {
        {"whole choice value", va, "wave1", 1.0f, all, "pulse"},
        {"fractional choice value", va, "wave1", 1.5f, all, nullptr},
        {"above the last choice", noiseHit, "exc1_type", 9.0f, all, "hp-noise"},
        {"below the first choice", noiseHit, "exc1_type", -1.0f, all, "none"},
        {"slot with an id", sampler, "slot", 5.0f, all, "smp-5"},
        {"slot rounds to the nearest", sampler, "slot", 4.6f, all, "smp-5"},
        {"slot without an id", sampler, "slot", 5.0f, unnamed, nullptr},
        {"slot not in use", sampler, "slot", 5.0f, five, nullptr},
        {"slot not a number", sampler, "slot", nan, all, nullptr},
        {"sample knob", sampleHit, "exc1_aux1", 10.0f / 63.0f, all, "smp-10"},
        {"sample knob rounds to the nearest slot", sampleHit, "exc1_aux1", 0.5f, all, "smp-32"},
        {"sample knob past the top", sampleHit, "exc1_aux1", 3.0f, all, "smp-63"},
        {"knob of another exciter type", noiseHit, "exc1_aux1", 10.0f / 63.0f, all, nullptr},
        {"body knob of a sample body", sampleBody, "res_aux1", 1.0f, all, "smp-63"},
        {"second body knob never picks a sample", sampleBody, "res_aux2", 1.0f, all, nullptr},
        {"a NaN on a choice", va, "wave1", nan, all, nullptr},
    };
    for (const Case& c : cases) {
        const JsonValue v = writeParamValue(c.sound, param(c.sound, c.id), c.value, slotsInUse(c.project));
        if (c.token != nullptr) {
            // Asserted first, because the text means nothing for a value of another kind.
            ASSERT_EQ(v.kind, JsonKind::String) << c.label;
            EXPECT_EQ(v.text, c.token) << c.label;
        } else {
            ASSERT_EQ(v.kind, JsonKind::Number) << c.label;
            // NaN is unequal to itself, so for those cases the kind alone is checked.
            if (!std::isnan(c.value)) {
                EXPECT_EQ(v.number, static_cast<double>(c.value)) << c.label;
            }
        }
    }
}

TEST(ParamValuesTest, NumbersCarryTheFloatsShortestText) {
    const Sound drum = soundOf(MachineKind::Drum);
    // No slots are needed for a parameter that does not refer to a sample.
    const JsonValue v = writeParamValue(drum, param(drum, "exc1_tone"), 0.3f, {});
    // Widened to double, 0.3f is about 0.3000000119; the stored text spares the document those
    // extra digits.
    EXPECT_EQ(v.numberText, "0.3");
}

TEST(ParamValuesTest, WrittenSlotIdsReadBackAsTheSlot) {
    const Project project = projectWithSlots(64);
    const auto slots = slotsInUse(project);
    const Sound hit = drumWithExciter1(4.0f);
    const int knob = param(hit, "exc1_aux1");
    for (int slot = 0; slot < 64; ++slot) {
        // The exact comparison below works because reading an id must arrive at this same float
        // quotient; a different order of calculation could miss by a rounding step.
        const float value = static_cast<float>(slot) / 63.0f;
        float back = -1.0f;
        ASSERT_TRUE(readParamValue(hit, knob, writeParamValue(hit, knob, value, slots), slots, back));
        EXPECT_EQ(back, value) << slot;
    }
}

TEST(ParamValuesTest, SampleFormFollowsMachineAndStageType) {
    Sound drum = soundOf(MachineKind::Drum);
    drum.params[0] = 4.4f;   // exciter 1 rounds to "sample"
    drum.params[7] = 3.6f;   // exciter 2 rounds to "sample"
    drum.params[15] = 4.5f;  // body rounds to 5, "metal"
    // Parameters 4 and 11 are knobs of the two exciters and 20 is one of the body, so each answer
    // follows its own stage's type.
    EXPECT_EQ(paramSampleRefKind(drum, 4), kScaledSlotRef);
    EXPECT_EQ(paramSampleRefKind(drum, 11), kScaledSlotRef);
    EXPECT_EQ(paramSampleRefKind(drum, 20), kNoSampleRef);
    // The parameter that selects the sample type is not itself a sample reference.
    EXPECT_EQ(paramSampleRefKind(drum, 0), kNoSampleRef);
    EXPECT_EQ(paramSampleRefKind(soundOf(MachineKind::Sample), 0), kSlotIndexRef);
    EXPECT_EQ(paramSampleRefKind(soundOf(MachineKind::Granular), 0), kSlotIndexRef);
    EXPECT_EQ(paramSampleRefKind(soundOf(MachineKind::Granular), 1), kNoSampleRef);
    EXPECT_EQ(paramSampleRefKind(soundOf(MachineKind::Va), 0), kNoSampleRef);
    Sound unknown = soundOf(MachineKind::Sample);
    // Parameter 0 was a slot index on the Sample machine; an unknown machine number must give no
    // reference instead.
    unknown.machine = static_cast<MachineKind>(9);
    EXPECT_EQ(paramSampleRefKind(unknown, 0), kNoSampleRef);
}

TEST(ParamValuesTest, StepRateTokens) {
    // Listed by rate number, so the position in the array is the expected value.
    const char* tokens[] = {"1-8", "1-16", "1-32", "1-8t", "1-16t", "1-32t"};
    for (std::uint8_t rate = 0; rate < 6; ++rate) {
        EXPECT_STREQ(stepRateToken(rate), tokens[rate]);
        EXPECT_EQ(stepRateFromToken(tokens[rate]), rate);
    }
    // Rates past the last token fall back to "1-16", which is rate 1, the same default that
    // unknown tokens give below.
    EXPECT_STREQ(stepRateToken(7), "1-16");
    EXPECT_STREQ(stepRateToken(255), "1-16");
    for (const char* other : {"1-16T", "", "1-8 ", "1/16"}) EXPECT_EQ(stepRateFromToken(other), 1) << other;
    // The view includes the terminating zero, so its length is 4. A comparison that stopped at the
    // zero would match "1-8" and return 0.
    EXPECT_EQ(stepRateFromToken(std::string_view("1-8\0", 4)), 1);
}

}  // namespace
}  // namespace tavi::tm
