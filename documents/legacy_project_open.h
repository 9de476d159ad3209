#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/model/project.h"
#include "engine/model/sample_pool.h"
#include "storage/diagnostics.h"
#include "storage/zip_entry.h"

namespace tavi::tm {

/// Opens a project of the older format, plain JSON or a zip holding "project.json" and its audio
/// under "samples/", into a fresh project and pool. The seed is the FNV-1a hash of the bytes and
/// nothing of the file is kept for the next save. On failure `error` says why.
bool loadLegacyProject(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool,
                       Diagnostics* diagnostics, std::string& error);

/// As loadLegacyProject, for an archive the caller has already read from `bytes` (which give
/// the seed), so no entry is unpacked twice.
bool loadLegacyArchive(const std::vector<ZipEntry>& entries, std::span<const std::uint8_t> bytes, Project& project,
                       SamplePool& pool, Diagnostics* diagnostics, std::string& error);

}  // namespace tavi::tm
