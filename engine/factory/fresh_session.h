#pragma once

#include <cstdint>
#include <string>

#include "engine/model/project.h"
#include "engine/model/sample_pool.h"

namespace tavi::tm {

/// The project seed of a fresh start from two random draws: `a` in the upper
/// and `b` in the lower 32 bits; 1 when both are 0, so a fresh project never
/// has seed 0.
std::uint64_t freshSeed(std::uint32_t a, std::uint32_t b) noexcept;

/// A fresh start: `project` becomes the demo project with a newly drawn seed,
/// `pool` an empty pool and `documentPath` empty.
void startFreshSession(Project& project, SamplePool& pool, std::wstring& documentPath);

}  // namespace tavi::tm
