#pragma once

#include <cstdint>

#include "engine/model/project.h"
#include "engine/model/sample_pool.h"
#include "engine/model/sample_slot.h"

namespace tavi::tm {

/// The slot record of a factory row's whole sample (layer 0), hit (1) or body (2); empty past the table.
SampleSlot factorySlotDefaults(std::uint32_t row, std::uint32_t layer);

/// First run: fills a project without slots and an empty pool with the complete
/// factory samples in slots 0..32. Returns how many loaded; 0 when anything was there.
std::int32_t loadFactorySamples(Project& project, SamplePool& pool);

/// Puts the hit or body layer of a layered row into a free slot of 33..63, or
/// finds it already there. Returns the slot, or -1.
std::int32_t loadFactoryLayer(Project& project, SamplePool& pool, std::int32_t row, bool body);

}  // namespace tavi::tm
