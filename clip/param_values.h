#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/model/project.h"
#include "engine/model/sample_slot.h"
#include "engine/model/sound.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

// A sound parameter's value in a document is a plain number, the token of a choice, or, for
// a parameter that picks a sample slot, that slot's id. Slot ids survive a reordering of the
// pool and tokens a reordering of a choice list, which bare numbers would not.

/// How a parameter's float names a sample slot (results of paramSampleRefKind).
inline constexpr int kNoSampleRef = 0;      ///< the parameter selects no sample
inline constexpr int kSlotIndexRef = 1;     ///< the float is the slot index
inline constexpr int kScaledSlotRef = 2;    ///< the float is the slot index / 63

/// Reads a document value for the sound's parameter at the combined index into `out`. True
/// when the value was understood; `out` is written only then. `slots` are the slots in use.
bool readParamValue(const Sound& sound, int param, const JsonValue& value,
                    std::span<const SampleSlot> slots, float& out);

/// Returns the document value of the float: a choice token, a slot id or a number.
JsonValue writeParamValue(const Sound& sound, int param, float value,
                          std::span<const SampleSlot> slots);

/// Tells, at `pointer`, a number `read` for the parameter and taken as `taken` when the save
/// writes it as a name: a choice's token or a slot's id. A number outside the parameter's range
/// is left to the open's range pass, which tells where it moves and what it saves as.
void tellParamNumberAsName(const Sound& sound, int param, const JsonValue& read, float taken,
                           std::span<const SampleSlot> slots, Diagnostics* sink, const std::string& pointer);

/// Returns kNoSampleRef, kSlotIndexRef or kScaledSlotRef for the parameter of this sound.
int paramSampleRefKind(const Sound& sound, int param);

/// Returns the track step rate 0..5 of a token; any other text gives 1 ("1-16").
std::uint8_t stepRateFromToken(std::string_view text);

/// Returns the token of a track step rate; a rate past the table gives "1-16".
const char* stepRateToken(std::uint8_t rate);

/// Returns the project's slots in use: the first slotCount of them, at most 64.
std::span<const SampleSlot> slotsInUse(const Project& project);

}  // namespace tavi::tm
