#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "documents/project/package.h"
#include "engine/model/project.h"
#include "engine/model/sample_pool.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"
#include "storage/json/preserved_field.h"

namespace tavi::tm {

/// The version text this build writes into documents.
inline constexpr const char* kPluginVersion = "0.0.6";

/// The bytes of the project file; empty when no package could be built. Leaves the project and
/// the pool's document extras as they are.
std::vector<std::uint8_t> serialiseProjectPackage(const Project& project, const SamplePool& pool);

/// The document a save of the project writes; the audio it names is added to `package`.
JsonValue projectSaveDocument(const Project& project, const SamplePool& pool, Package& package);

/// Saves the project to `path`. On failure the file there is left as it was and `error` (when
/// given) says why.
bool writeProjectFile(const std::string& path, const Project& project, const SamplePool& pool,
                      std::string* error = nullptr);

}  // namespace tavi::tm
