#pragma once

#include <cstdint>
#include <string_view>

#include "engine/model/machine_kind.h"

namespace tavi {

// What the editor tells the user about one parameter: its display name, the
// section it belongs to, a sentence of help, whether the macros strip offers
// it as a destination, and how much "Add life" varies it.
struct ParamHelp {
  const char* id;       // the parameter id as the catalogue names it
  const char* label;
  const char* group;
  const char* help;
  std::uint8_t macro;   // 1 when a macro may drive it; 0 for types, switches, choices and reverses
  float lifeDepth;      // randomisation depth "Add life" gives the track; 0 none
  float lifeVelocity;   // velocity-route amount "Add life" adds; 0 none
};

/// The help row of a parameter id: the machine's own table first, then the
/// voice chain's. A kind other than the four has only the chain's rows.
/// Null when neither table names the id.
const ParamHelp* findParamHelp(tm::MachineKind kind, std::string_view id) noexcept;

}  // namespace tavi
