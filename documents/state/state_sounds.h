#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/model/part.h"
#include "engine/model/sample_slot.h"
#include "engine/model/sound.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// Reads one entry of "sounds" into the record. False, with the record untouched, when the
/// machine is not one of this build's. `slots` are the pool slots in use.
bool readStateSounds(std::string_view key, const JsonValue& value, Sound& sound,
                     std::span<const SampleSlot> slots, Diagnostics* sink,
                     const std::string& pointer);

/// Returns the document object of one sound; `slots` are the pool slots in use.
JsonValue writeStateSounds(const Sound& sound, std::span<const SampleSlot> slots);

/// Reads the "sounds" section (may be null) into the part's sound records from index 0 on;
/// returns how many loaded.
int readSoundsSection(const JsonValue* sounds, Part& part, std::span<const SampleSlot> slots,
                      Diagnostics* sink);

/// Returns the "sounds" section: each sound a track in use plays, in the tracks' first-use order.
JsonValue writeSoundsSection(const Part& part, std::span<const SampleSlot> slots);

}  // namespace tavi::tm
