#pragma once

#include <cstdint>
#include <string>

#include "engine/model/machine_kind.h"
#include "engine/model/project.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// Reads the members of one voice object into track t, whose id and sound are already set.
void readStateVoices(const JsonValue& value, Project& project, int t, Diagnostics* sink,
                     const std::string& pointer);

/// Returns the voice object of track t.
JsonValue writeStateVoices(const Project& project, int t);

/// Reads the "voices" section (may be null), appending tracks to the part in "order" order;
/// `soundCount` sounds were loaded. Adds "no-voices" and returns false when none loaded.
bool readVoicesSection(const JsonValue* voices, Project& project, int soundCount, Diagnostics* sink);

/// Returns the "voices" section: one member per track in use, keyed by the track's id.
JsonValue writeVoicesSection(const Project& project);

/// Reads a tempo division: a token or a number index; the default when absent or unreadable.
std::uint8_t readDivisionValue(const JsonValue* value, std::uint8_t defaultIndex);

/// Returns the token of a tempo division, the index clamped to 0..9.
JsonValue writeDivisionValue(std::uint8_t index);

/// Resolves the "dest" of an LFO or envelope to a combined index; -1 (and a warning) when it is
/// missing or names no parameter of the machine.
int readParamDest(MachineKind kind, Diagnostics* sink, const JsonValue* value,
                  const std::string& pointer);

/// The LFO shape index of a token, else the fallback.
std::uint8_t lfoShapeFromToken(std::string_view text, std::uint8_t fallback);

/// The LFO trigger-mode index of a token, else the fallback.
std::uint8_t lfoTrigModeFromToken(std::string_view text, std::uint8_t fallback);

/// The sound the track plays, or null when its index read as unsigned is above 7.
const Sound* soundOfTrack(const Part& part, int t);

}  // namespace tavi::tm
