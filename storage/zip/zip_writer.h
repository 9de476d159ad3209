#pragma once

#include <cstdint>
#include <vector>

#include "storage/diagnostics.h"
#include "storage/zip/zip_entry.h"

namespace tavi::tm {

/// What writeZip produced: the archive bytes, or nothing when `ok` is false.
struct ZipWriteResult {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
};

/// Writes the entries in order as a single-file archive without Zip64. Nothing varies but the
/// entries (no times, comments or extra fields), so equal entries give byte-equal archives. Fails
/// with an Error for a name the reader would refuse, a repeated name, or a size that needs Zip64.
ZipWriteResult writeZip(const std::vector<ZipEntry>& entries, Diagnostics* diagnostics);

/// As above, with the stored entries after the others, each written exactly as it was read: its
/// method, checksum, unpacked size and stored bytes as they are, right or wrong. The directory
/// lists every entry in the order given. Among the data, those kept with the bytes from their
/// header on come last, and of them those whose sizes claim more than their bytes at the very end,
/// where what their sizes claim holds no entry that reads.
ZipWriteResult writeZip(const std::vector<ZipEntry>& entries, const std::vector<ZipStoredEntry>& storedEntries,
                        Diagnostics* diagnostics);

}  // namespace tavi::tm
