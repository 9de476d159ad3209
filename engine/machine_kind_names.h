#pragma once

#include "engine/model/machine_kind.h"

namespace tavi::tm {

/// Reads a machine name as written to files ("drum", "sample", "va",
/// "granular", exact); false leaves `kind` unchanged.
bool machineKindFromName(const char* name, MachineKind& kind);

/// The file name of a kind: "sample", "va", "granular", anything else "drum".
const char* machineKindName(MachineKind kind) noexcept;

/// How to rebuild a sound of a machine that earlier formats had, or null.
const char* retiredMachineNote(const char* name) noexcept;

}  // namespace tavi::tm
