#pragma once

#include <cstdint>
#include <string>

#include "engine/model/project.h"
#include "engine/model/sample_pool.h"
#include "engine/model/sample_slot.h"

namespace tavi::tm {

// Cutting a slot's sample into its attack ("hit") and its tail ("body"), each
// a new user sample in a new slot, so that a sound can layer or replace them
// separately. User-interface thread only.

// Where the two halves of a split went.
struct SplitResult {
  std::int32_t hitSlot = -1;   // slot and pool index of the hit half; -1 on failure
  std::int32_t bodySlot = -1;  // slot and pool index of the body half; -1 on failure
  std::int32_t bodyStart = 0;  // frame of the source at which the body begins; 0 on failure
};

/// Splits the sample of `slot` into two new slots; {-1, -1, 0} with `error`
/// (when given) saying why. The source slot and sample stay as they are.
SplitResult splitSlot(SamplePool& pool, Project& project, std::int32_t slot,
                      std::string* error = nullptr);

/// Writes the slot record of one half ("hit" or "body") of `source` at `index`.
void makeDerivedSlot(const std::string& baseName, const SampleSlot& source, Project& project,
                     std::int32_t index, const char* role);

}  // namespace tavi::tm
