#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavi::tm {

/// One file inside a zip archive, uncompressed.
struct ZipEntry {
    std::string name;                ///< path inside the archive, bytes as stored
    std::vector<std::uint8_t> data;  ///< uncompressed contents
    bool deflate = false;            ///< read: the entry was deflated; write: try to deflate it
};

/// Bounds a reader applies before unpacking anything, so a hostile archive cannot exhaust memory.
struct ZipLimits {
    std::uint64_t maxEntries = 10000;
    std::uint64_t maxEntryBytes = 0x40000000;  ///< 1 GiB
    std::uint64_t maxTotalBytes = 0x80000000;  ///< 2 GiB
};

}  // namespace tavi::tm
