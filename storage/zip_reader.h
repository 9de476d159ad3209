#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/diagnostics.h"
#include "storage/zip_entry.h"

namespace tavi::tm {

/// What readZip found: the entries in central-directory order, or nothing when `ok` is false.
struct ZipReadResult {
    bool ok = false;
    std::vector<ZipEntry> entries;
};

/// True when the bytes begin like a zip archive (a local header, or the end record of an empty one).
bool isZipMagic(const std::uint8_t* bytes, std::size_t length);

/// Reads every usable entry of a single-file archive without Zip64. An entry that is unsafe,
/// duplicated, encrypted, damaged, overlaps the bytes of an entry read before it (even one then
/// skipped for its size or checksum, so no stream is unpacked twice) or fails its checksum is
/// skipped with a Warning; an archive that is unreadable, unsupported or larger than the limits
/// fails with an Error.
ZipReadResult readZip(const std::uint8_t* bytes, std::size_t length, Diagnostics* diagnostics,
                      const ZipLimits& limits);

}  // namespace tavi::tm
