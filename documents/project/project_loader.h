#pragma once

// documents/project: the project file: its package (plain JSON or a zip with the audio as
// assets), the one open that takes a file apart once, decides its format and finishes every
// road, the save, and what an opened file held that saves write back. It uses legacy/, told/ and
// state/; nothing in documents/ uses it.

#include <cstdint>
#include <span>
#include <string>

#include "engine/model/project.h"
#include "engine/model/sample_pool.h"
#include "storage/diagnostics.h"
#include "storage/zip/zip_entry.h"

namespace tavi::tm {

/// Bounds of every archive a project open reads: as many entries as an archive without Zip64 can
/// list, so that the open reads every package a save writes, and what they unpack to bounded in
/// bytes.
inline constexpr ZipLimits kProjectZipLimits{0xFFFF, 0x40000000, 0x80000000};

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

/// Opens a project of the older format, plain JSON or a zip holding "project.json" and its audio
/// under "samples/", into a fresh project and pool, whatever the bytes hold. The seed is the
/// FNV-1a hash of the bytes and nothing of the file is kept for the next save. On failure `error`
/// says why.
bool loadLegacyProject(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool,
                       Diagnostics* diagnostics, std::string& error);

/// Loads a package of the current format into a fresh project and pool, whatever the bytes hold.
/// `replacedSeed` is the seed of the project being replaced, taken when the document has none.
bool loadInstanceProject(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool,
                         std::uint64_t replacedSeed, Diagnostics* diagnostics, std::string& error);

/// Marks slots of a factory collection whose audio is byte for byte that factory sample as it
/// again, so the next save names it instead of storing it.
void fillFactorySampleNames(std::span<SampleSlot> slots, std::size_t slotCount, const SamplePool& pool);

}  // namespace tavi::tm
