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

/// An entry exactly as an archive stores it, kept without being unpacked or checked: written back,
/// it reads (or fails to read) as it did.
struct ZipStoredEntry {
    std::string name;
    std::uint16_t method = 0;          ///< as the archive gives it: 0 stored, 8 deflated
    std::uint32_t crc = 0;             ///< the checksum the archive gives, right or wrong
    std::uint32_t size = 0;            ///< the unpacked size the archive gives
    std::vector<std::uint8_t> stored;  ///< the entry's bytes as they lie in the archive
    /// An entry that could not be read (its header damaged, its data running past the archive,
    /// encrypted, of another method, its data failing): `stored` then holds the archive's bytes
    /// from where its header should be up to the next entry or the directory, written back whole in
    /// place of a fresh header, and the directory gives `flags` and `compressedSize` as the archive
    /// did. With no bytes, the directory points at no header at all.
    bool withHeader = false;
    std::uint16_t flags = 0;
    std::uint32_t compressedSize = 0;
    /// Where its header lay in the archive it was read from. Of the entries kept from their header
    /// whose stated data runs past their bytes, those that lay first are written back first.
    std::uint64_t headerAt = 0;
};

/// Bounds a reader applies before unpacking anything, so a hostile archive cannot exhaust memory.
struct ZipLimits {
    std::uint64_t maxEntries = 10000;
    std::uint64_t maxEntryBytes = 0x40000000;  ///< 1 GiB
    std::uint64_t maxTotalBytes = 0x80000000;  ///< 2 GiB
};

}  // namespace tavi::tm
