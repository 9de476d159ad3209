#pragma once

// storage/zip: the zip archive: its reader (whose steps zip_reading.h lists)
// and writer, the entry they hand over, entry names, the record bytes and
// CRC-32. It uses deflate and the top of storage/ (key hashes, diagnostics).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/diagnostics.h"
#include "storage/zip/zip_entry.h"

namespace tavi::tm {

/// One file named by the central directory, whether its entry was read or skipped.
struct ZipRecord {
    std::string name;               ///< as read: backslashes between folders made slashes
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;         ///< the unpacked size the directory gives
    std::uint16_t flags = 0;
    std::uint32_t compressedSize = 0;  ///< the stored size the directory gives
    std::uint64_t dataOffset = 0;   ///< where its stored bytes begin, when `located`
    std::uint64_t dataLength = 0;   ///< of a deflated entry read, the bytes its stream used
    bool located = false;           ///< it was read: its stored bytes lie whole in its place
    /// When not located: where the directory puts its header, and how many bytes from there to the
    /// next entry or the directory are its own (shared with no other entry); 0 when none are.
    std::uint64_t headerOffset = 0;
    std::uint64_t headerSpan = 0;
    /// Of one whose header lay whole in its place and whose stated data lay whole within the
    /// entries, past `headerSpan`, and failed when checked there: the bytes from its header to the end of that data, kept with it (though
    /// shared with the entries they run over) so that wherever it is written back it is checked
    /// against the same bytes and fails again; 0 otherwise.
    std::uint64_t claimSpan = 0;
    std::string skipped;            ///< why its entry was skipped ("Checksum mismatch"); empty when read
    /// A record skipped only because an earlier record of its name was read, whose own entry was
    /// read whole all the same: its data, for a caller that cannot use the first of the name.
    std::vector<std::uint8_t> unpacked;
};

/// Why a record is skipped whose name an earlier record that was read holds.
inline constexpr std::string_view kZipSecondOfAName = "A second entry of the same name";

/// What readZip found: the entries read and every file record, both in central-directory order;
/// nothing when `ok` is false.
struct ZipReadResult {
    bool ok = false;
    std::vector<ZipEntry> entries;
    std::vector<ZipRecord> records;
};

/// True when the bytes begin like a zip archive (a local header, or the end record of an empty one).
bool isZipMagic(const std::uint8_t* bytes, std::size_t length);

/// Reads every usable entry of a single-file archive without Zip64. An entry whose own header and
/// checksum hold is read whole, whatever headers its data happens to hold and whatever its sizes
/// state; a record that points into it is skipped. A deflated entry's data ends where its stream
/// ends, within the file, whatever either size states, so a size stated too large costs no other
/// entry; stored data whose sizes disagree is read by the one that gives, within its own place,
/// the bytes its checksum holds for. One that fails and whose stated sizes reach past the next
/// header the directory names is skipped, and the entry behind it read all the same, even where a
/// record points into that entry's data. A name whose folders are separated by backslashes, or that
/// begins with "./", is read with slashes and from the top, told, where it is otherwise safe. Of
/// the records of one name the first whose entry reads is read (told, when records of the name
/// before it were not), unless a later one that reads is stored under that very name; every other
/// is skipped. An entry that is unsafe, encrypted, damaged, named as a folder yet holding data,
/// more than one entry may unpack to, shares the bytes of an entry tried before it (even one then
/// skipped for its size or checksum, so no stream is unpacked twice) or fails its checksum is
/// skipped with a Warning. An archive that is unreadable, unsupported, or that holds more entries
/// or unpacks to more bytes in all than the limits allow (what is unpacked counts, not what the
/// sizes state) fails with an Error. Bytes after the end record are told and not read.
ZipReadResult readZip(const std::uint8_t* bytes, std::size_t length, Diagnostics* diagnostics,
                      const ZipLimits& limits);

/// The record of that name whose entry was read, else the first of that name, or null.
const ZipRecord* findZipRecord(const std::vector<ZipRecord>& records, std::string_view name);

/// The entry of a record as it lies in the archive `bytes` it was read from: the stored bytes of
/// one that was read, or else the bytes from its header on that are its own (perhaps none), or
/// through its stated data where that was checked and failed.
ZipStoredEntry storedEntryOf(const std::uint8_t* bytes, const ZipRecord& record);

}  // namespace tavi::tm
