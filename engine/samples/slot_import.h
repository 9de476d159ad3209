#pragma once

#include <cstdint>
#include <string>

#include "engine/model/project.h"
#include "engine/model/sample_pool.h"

namespace tavi::tm {

// Importing the user's WAV files into sample slots. User-interface thread
// only; the new audio reaches the machines with the next published table.

/// Reads a WAV file (UTF-8 path) into a new pool sample and gives it a fresh
/// slot named after the file; the slot, or -1 with `error` (when given) saying why. A file too
/// big for memory is refused like a bad one, and leaves the pool and the project as they were.
std::int32_t importWavToSlot(SamplePool& pool, Project& project, const std::string& utf8Path,
                             std::string* error = nullptr);

}  // namespace tavi::tm
