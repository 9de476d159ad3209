#pragma once

#include <array>

#include "engine/model/model_limits.h"
#include "engine/model/sample_pool.h"
#include "engine/model/sample_slot.h"
#include "engine/model/sample_table.h"

namespace tavi::tm {

/// Rebuilds `table` from the pool and the project's 64 slots, copying each
/// slot's slice positions into its sample (so the pool changes too) and into
/// the table's own slice storage, which is what the entries point at.
void buildSampleTable(SamplePool& pool, SampleTable& table,
                      const std::array<SampleSlot, kSampleSlotCount>& slots);

}  // namespace tavi::tm
