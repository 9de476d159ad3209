#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "documents/state_kind.h"
#include "engine/model/project.h"
#include "engine/model/sample_pool.h"
#include "storage/diagnostics.h"
#include "storage/json_value.h"
#include "storage/preserved_field.h"
#include "storage/zip_entry.h"

namespace tavi::tm {

/// Bounds of every archive a project open reads.
inline constexpr ZipLimits kProjectZipLimits{10000, 0x40000000, 0x80000000};

/// Opens the project file at `path`. Only on success are the project and the whole pool record
/// replaced; on failure both stay as they were and `error` (when given) says why: also when the
/// file's audio would exceed the open's budget (kAudioTooLargeError) or memory runs out ("not
/// enough memory to open " and the path). The file is read once, each archive entry unpacked once.
bool loadProjectFile(const std::string& path, Project& project, SamplePool& pool, std::string* error = nullptr,
                     Diagnostics* diagnostics = nullptr);

/// As loadProjectFile, from the file's bytes; out of memory it names them "the project".
bool loadProjectBytes(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool,
                      std::string* error = nullptr, Diagnostics* diagnostics = nullptr);

/// True for the current format: a zip whose directory names "instance.json" (even one too damaged
/// to read), or JSON of kind "instance".
bool isInstanceDocument(std::span<const std::uint8_t> bytes);

/// Loads a package of the current format into a fresh project and pool. `replacedSeed` is the
/// seed of the project being replaced, taken when the document has none.
bool loadInstanceProject(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool,
                         std::uint64_t replacedSeed, Diagnostics* diagnostics, std::string& error);

/// Appends every member of `read` that `rewritten` lacks, with its path and the key before it.
void collectUnknownFields(std::vector<PreservedField>& out, const JsonValue& read, const JsonValue& rewritten,
                          const std::vector<std::string>& path);

/// Project when the document's "state" has a "project" member, else Kit.
StateKind stateKindOf(const JsonValue& document);

/// Marks slots of a factory collection whose audio is byte for byte that factory sample as it
/// again, so the next save names it instead of storing it.
void fillFactorySampleNames(std::span<SampleSlot> slots, std::size_t slotCount, const SamplePool& pool);

}  // namespace tavi::tm
