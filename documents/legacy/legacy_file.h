#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "documents/state/opened_slots.h"
#include "engine/model/project.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"
#include "storage/zip/zip_entry.h"

namespace tavi::tm {

// A project file of the older format, plain JSON or a zip holding "project.json" and its audio
// under "samples/", read into a fresh project. The open takes the file's bytes apart and decides
// its format; these read what it hands them. Either way the seed is the FNV-1a hash of the file's
// bytes, and nothing of the file is kept for the next save.

/// Reads the document parsed from the file's text. A document that names a kind is of the newer
/// family and is refused, as is one that holds neither patterns nor samples. Such a file holds no
/// audio: each slot plays silent, told as an archive's slot without its audio is.
bool readLegacyText(JsonValue& root, std::span<const std::uint8_t> bytes, Project& project, OpenedSlots& slots,
                    Diagnostics* sink, std::string& error);

/// Reads the archive's "project.json" and says where each slot's audio is: the entry named after
/// the slot under "samples/", a slot without one told that it plays silent.
bool readLegacyArchive(const std::vector<ZipEntry>& entries, std::span<const std::uint8_t> bytes, Project& project,
                       OpenedSlots& slots, Diagnostics* sink, std::string& error);

}  // namespace tavi::tm
