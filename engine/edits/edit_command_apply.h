#pragma once

#include <cstdint>

#include "engine/model/edit_command.h"
#include "engine/model/project.h"
#include "engine/model/step.h"

namespace tavi::tm {

// The one applier of edit commands. The editor and the audio thread both run
// it, each on its own project, so the two copies stay equal as long as they
// see the same commands in the same order. A command that does not fit
// changes nothing; nothing here allocates, locks or calls the system.

/// Applies one command to the project.
void applyEditCommand(Project& project, const EditCommand& cmd) noexcept;

/// Adds or updates the step's lock of parameter `param` (0..63); a full list stays as it is.
void setStepLock(Step& step, std::uint32_t param, float value) noexcept;

/// Sets the depth of a randomisation entry (0..63), removing it when depth <= 0.
void setRandDepth(ParamRand* list, std::uint8_t& count, std::uint32_t param, float depth) noexcept;

/// Sets one step field selected by a StepFieldKind, clamped into its range.
void setStepField(Step& step, std::uint8_t subKind, float value) noexcept;

}  // namespace tavi::tm
