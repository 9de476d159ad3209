#pragma once

#include <span>
#include <string>
#include <string_view>

#include "documents/state/instance_document.h"
#include "engine/model/part.h"
#include "engine/model/sample_slot.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// The key of macro i in "params" and "state"."macros": "macro1" to "macro4".
std::string macroName(int index);

/// Reads the macro values from "params" and the names and destinations from "state"."macros".
/// Destinations name tracks by id, so the voices must be read first.
void readStateMacros(const InstanceDocument& instance, Part& part,
                     std::span<const SampleSlot> slots, Diagnostics* sink);

/// The key a save gives a destination: its voice's id, ":" and its parameter's id. Empty for a
/// destination no save writes (a track not in use or without a sound).
std::string macroDestKey(const Part& part, const MacroDest& dest);

/// What a destination whose key names another voice or param than its members is told with:
/// the members decide, and a save writes the key they make.
inline constexpr std::string_view kMacroDestKeyCode = "macro-dest-key";
inline constexpr std::string_view kSavedUnderKey = "; a save writes the key ";

/// Returns the "macros" object: every macro with a name or a destination.
JsonValue writeStateMacros(const Part& part, std::span<const SampleSlot> slots);

/// Sets the four macro values in the instance parameters.
void writeMacroValues(const Part& part, std::vector<JsonMember>& params);

}  // namespace tavi::tm
