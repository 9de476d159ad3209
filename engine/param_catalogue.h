#pragma once

#include <cstdint>

#include "engine/dsp/core/param_info.h"
#include "engine/model/machine_kind.h"
#include "engine/model/sound.h"

namespace tavi::tm {

// One parameter catalogue per machine kind: the machine's own rows first,
// then the voice chain's rows, addressed by a sound's combined index. Any
// kind other than Sample, Va and Granular reads the drum machine's rows.

/// The machine's parameter count plus the chain's.
std::uint32_t paramCountForKind(MachineKind kind) noexcept;

/// A copy of combined row `index`, or an empty description when out of range.
ParamInfo paramInfoAt(MachineKind kind, int index) noexcept;

/// The combined index of the row whose id is exactly `id`, machine rows first; -1 when none.
int paramIndexById(MachineKind kind, const char* id) noexcept;

/// Sets the sound's machine and every parameter to that kind's defaults; the
/// rest of the sound is kept.
void resetSound(Sound& sound, MachineKind kind) noexcept;

}  // namespace tavi::tm
