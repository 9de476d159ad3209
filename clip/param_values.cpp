/*
 * Converts between a sound parameter's float and its document value. Both directions try a
 * choice's tokens before slot ids, and both ask paramSampleRefKind whether the parameter picks a
 * slot. For a drum that answer depends on the stage types already in the sound's params, so these
 * must be in place before a knob is converted. Track step rates have a token table of their own.
 */
#include "clip/param_values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "clip/fixed_text.h"
#include "clip/told_values.h"
#include "engine/dsp/core/param_info.h"
#include "engine/param_catalogue.h"
#include "storage/json/json_number_text.h"
#include "storage/json/json_writer.h"

namespace tavi::tm {

namespace {

// The drum machine's stage type whose first auxiliary knob picks a sample slot.
constexpr int kSampleStageType = 4;
// The highest slot a scaled knob reaches: 0..1 spans slots 0..63.
constexpr int kHighestSlot = static_cast<int>(kSampleSlotCount) - 1;

// A drum stage: its type parameter and the knob that picks its slot.
struct DrumSampleStage {
    int typeParam;
    int knobParam;
};

// Exciters first, then the body: the first stage whose knob matches decides.
constexpr std::array<DrumSampleStage, 3> kDrumSampleStages{{
    {0, 4},    // exciter 1: "exc1_type", "exc1_aux1"
    {7, 11},   // exciter 2: "exc2_type", "exc2_aux1"
    {15, 20},  // body: "res_type", "res_aux1"
}};

// A token's position is its rate number, so reordering the table would change the rate that a
// saved token reads as.
constexpr std::array<const char*, 6> kStepRateTokens{"1-8", "1-16", "1-32", "1-8t", "1-16t", "1-32t"};
constexpr std::uint8_t kDefaultStepRate = 1;

// The choice's token count, or 0 when the parameter writes no tokens.
int tokenCount(const ParamInfo& info) {
    // Zero makes both the reader and the writer skip the token step.
    if (info.kind != paramChoice || info.tokens == nullptr) return 0;
    return std::max(0, choiceCount(info));
}

}  // namespace

int paramSampleRefKind(const Sound& sound, int param) {
    switch (sound.machine) {
    case MachineKind::Sample:
    case MachineKind::Granular: return param == 0 ? kSlotIndexRef : kNoSampleRef;
    case MachineKind::Drum:
        for (const DrumSampleStage& stage : kDrumSampleStages) {
            // The same knob picks a slot only while its stage is of the sample type: parameter 4
            // counts when parameter 0 holds type 4, and otherwise stays a plain number.
            if (param == stage.knobParam &&
                choiceIndex(sound.params[static_cast<std::size_t>(stage.typeParam)]) == kSampleStageType)
                return kScaledSlotRef;
        }
        return kNoSampleRef;
    default: return kNoSampleRef;
    }
}

bool readParamValue(const Sound& sound, int param, const JsonValue& value,
                    std::span<const SampleSlot> slots, float& out) {
    if (value.kind == JsonKind::Number) {
        // A NaN is not understood, so out keeps what the caller had in it.
        if (std::isnan(value.number)) return false;
        out = documentFloat(value.number, 0.0f);  // the open brings it into the parameter's range
        return true;
    }
    if (value.kind != JsonKind::String) return false;

    const ParamInfo info = paramInfoAt(sound.machine, param);
    const int tokens = tokenCount(info);
    for (int i = 0; i < tokens; ++i) {
        // Gaps in the token table are skipped; comparing text with a null pointer would be
        // undefined.
        if (info.tokens[i] != nullptr && value.text == info.tokens[i]) {
            // Tokens count up from the parameter's minimum: with a minimum of 1, the third token
            // (i = 2) gives 3.
            out = info.minValue + static_cast<float>(i);
            return true;
        }
    }

    // Slot ids come second, so a text that is both a token and an id is read as the token.
    const int form = paramSampleRefKind(sound, param);
    if (form == kNoSampleRef) return false;
    const std::size_t count = std::min(slots.size(), kSampleSlotCount);
    for (std::size_t i = 0; i < count; ++i) {
        // The first slot with a matching id wins should two share one.
        if (fixedText(slots[i].id) != value.text) continue;
        // For a scaled knob slot 21 becomes 21 / 63, about 0.333; writeParamValue multiplies by 63
        // again and rounds back to 21.
        out = form == kSlotIndexRef ? static_cast<float>(i)
                                    : static_cast<float>(i) / static_cast<float>(kHighestSlot);
        return true;
    }
    return false;
}

JsonValue writeParamValue(const Sound& sound, int param, float value,
                          std::span<const SampleSlot> slots) {
    const ParamInfo info = paramInfoAt(sound.machine, param);
    const float offset = value - info.minValue;
    const int tokens = tokenCount(info);
    // A fraction or a NaN fails this test and falls through to the later forms. With six tokens,
    // an offset of 9 is clamped to index 5 and one of -2 to index 0.
    if (tokens > 0 && offset == std::floor(offset)) {
        // A whole value past either end names the nearest end's choice.
        const int i = static_cast<int>(std::clamp(offset, 0.0f, static_cast<float>(tokens - 1)));
        if (info.tokens[i] != nullptr) return makeJsonStringCopy(info.tokens[i]);
    }

    const int form = paramSampleRefKind(sound, param);
    if (form != kNoSampleRef) {
        // choiceIndex rounds to the nearest slot and keeps NaN and huge values defined.
        const int slot = form == kSlotIndexRef
                             ? choiceIndex(value)
                             : std::min(choiceIndex(std::clamp(value, 0.0f, 1.0f) *
                                                    static_cast<float>(kHighestSlot)),
                                        kHighestSlot);
        // Only slots in the given span can be named; an index past them is written as a number.
        const std::size_t count = std::min(slots.size(), kSampleSlotCount);
        if (slot >= 0 && static_cast<std::size_t>(slot) < count) {
            const std::string_view id = fixedText(slots[static_cast<std::size_t>(slot)].id);
            // A slot without an id has no name to save, so the number is written instead.
            if (!id.empty()) return makeJsonStringCopy(id);
        }
    }
    return makeJsonFloat(value);
}

void tellParamNumberAsName(const Sound& sound, int param, const JsonValue& read, float taken,
                           std::span<const SampleSlot> slots, Diagnostics* sink, const std::string& pointer) {
    if (read.kind != JsonKind::Number) return;
    const ParamInfo info = paramInfoAt(sound.machine, param);
    // Written as a negated range test so that a NaN also returns here.
    if (!(taken >= info.minValue && taken <= info.maxValue)) return;
    const JsonValue saved = writeParamValue(sound, param, taken, slots);
    // The finding quotes the output of the writer itself, so the name it tells is the one that a
    // save of the same value gives.
    if (saved.kind == JsonKind::String) tellNumberForName(sink, pointer, read, writeJson(saved));
}

std::uint8_t stepRateFromToken(std::string_view text) {
    for (std::size_t rate = 0; rate < kStepRateTokens.size(); ++rate) {
        if (text == kStepRateTokens[rate]) return static_cast<std::uint8_t>(rate);
    }
    return kDefaultStepRate;
}

const char* stepRateToken(std::uint8_t rate) {
    // Indexes with kDefaultStepRate unchecked, so that constant must stay within the table.
    return rate < kStepRateTokens.size() ? kStepRateTokens[rate] : kStepRateTokens[kDefaultStepRate];
}

std::span<const SampleSlot> slotsInUse(const Project& project) {
    const std::size_t count = std::min<std::size_t>(project.slotCount, project.slots.size());
    return std::span<const SampleSlot>(project.slots.data(), count);
}

}  // namespace tavi::tm
