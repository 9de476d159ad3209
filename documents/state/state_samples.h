#pragma once

#include <string>
#include <vector>

#include "engine/model/project.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// Reads the state's "samples" entries (may be null) into the pool from its slot count on, in
/// "order" order. The key of every loaded entry is appended, whole, to `keys`.
void readStateSamples(const JsonValue* samples, Project& project, std::vector<std::string>& keys,
                      Diagnostics* sink);

/// Returns the "samples" object of the pool: one entry per slot in use that has an id.
JsonValue writeStateSamples(const Project& project);

/// Resolves the "assets" reference of every loaded slot into `sampleRefs` (one per slot).
void linkSampleAssets(const std::vector<JsonMember>& assets, const std::vector<std::string>& keys,
                      Project& project, std::vector<std::string>& sampleRefs, Diagnostics* sink);

/// Sets "assets" entries for every slot with an id and a non-empty reference.
void writeSampleAssets(const Project& project, const std::vector<std::string>& sampleRefs,
                       std::vector<JsonMember>& assets);

}  // namespace tavi::tm
