#pragma once

#include "engine/dsp/core/machine.h"
#include "engine/model/machine_kind.h"

namespace tavi::tm {

// The process-wide machine that describes the parameters of `kind` (any kind
// other than Sample, Va and Granular gives the drum machine). Catalogue
// machines are only asked for their tables, never prepared or rendered; they
// are created on first use, from any thread, and live until exit.
const Machine& machineCatalogue(MachineKind kind) noexcept;

}  // namespace tavi::tm
