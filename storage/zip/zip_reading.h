#pragma once

// What readZip's steps hand one another, in the order it takes them (zip_reader.cpp): the end
// record (zip_end_record.cpp); the directory and what a record alone says of its entry
// (zip_directory.cpp); where each entry's header puts it and the order the entries are tried in
// (zip_entry_place.cpp); each entry's data, checked, copied or unpacked within the failed-stream
// bound (zip_entry_data.cpp); and the bytes an entry that was not read claims and keeps
// (zip_kept_bytes.cpp). Names as read, and their rewrites, are in zip_name.cpp. Private to the
// reader.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/diagnostics.h"
#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_name.h"
#include "storage/zip/zip_reader.h"

namespace tavi::tm::zip_reading {

inline constexpr const char* kUnreadable = "zip-unreadable";
inline constexpr const char* kUnsupported = "zip-unsupported";
inline constexpr const char* kTooLarge = "zip-too-large";
inline constexpr const char* kUnsafeName = "zip-unsafe-name";

/// A size or offset that stands for the real value in a Zip64 field.
inline constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;

/// Adds the Error that ends the read; there is then nothing to hand on.
inline std::nullopt_t readFails(Diagnostics* diagnostics, const char* code, std::string pointer, std::string message) {
    addError(diagnostics, code, std::move(pointer), std::move(message));
    return std::nullopt;
}

// ---- The end record ----

/// What the end record says of the directory.
struct EndRecord {
    std::uint16_t entryCount = 0;
    std::uint32_t directorySize = 0;
    std::uint32_t directoryOffset = 0;
    std::size_t trailing = 0;  ///< the bytes that follow its comment
};

/// The end record of an archive whose directory it can be read by, or nothing, told with an Error.
std::optional<EndRecord> readEndRecord(const std::uint8_t* bytes, std::size_t n, Diagnostics* diagnostics,
                                       const ZipLimits& limits);

// ---- The directory ----

/// One central-directory record, with the offset where its entry's data would start.
struct CentralRecord {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0;
    std::string_view name;  ///< within the archive's bytes
    /// A name spelled as some other tools spell it (backslashes between folders, a leading "./") and
    /// otherwise safe: the name it is read by.
    ZipNameAsRead asRead;

    std::string_view readName() const { return asRead.name.empty() ? name : std::string_view(asRead.name); }
    bool namedExactly() const { return asRead.name.empty(); }
    // The directory gives it data of its own, whatever its name says.
    bool holdsBytes() const { return compressedSize != 0 || size != 0; }
};

/// The whole directory, and where it puts every entry's header.
struct Directory {
    std::vector<CentralRecord> records;
    std::vector<std::uint64_t> headers;
};

/// Every record of the directory the end record names, or nothing, told with an Error.
std::optional<Directory> readDirectory(const std::uint8_t* bytes, const EndRecord& end, Diagnostics* diagnostics);

/// Why an entry is skipped: the warning's code and the reason, or no code when it was read.
struct Skip {
    const char* code = nullptr;
    std::string reason;
};

/// The records that name a file, each beside its entry in the directory and what stands against
/// reading it so far.
struct FileRecords {
    std::vector<const CentralRecord*> of;
    std::vector<Skip> skips;
};

/// Lists into `records` every record that names a file (a folder holds nothing to read), with
/// what the record alone says against reading its entry: its name, flags and method.
FileRecords listFileRecords(const Directory& directory, std::vector<ZipRecord>& records);

// ---- Where entries lie ----

/// Where an entry lies in the archive: its local header through its compressed data.
struct ByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

/// The bytes covered by a set of ranges, kept as the disjoint ranges of their union.
class CoveredBytes {
public:
    bool overlaps(const ByteRange& range) const {
        const auto next = ends_.upper_bound(range.begin);  // the first range ending after it begins
        return next != ends_.end() && next->second < range.end;
    }
    // Adds a range, merged with every range it overlaps.
    void add(const ByteRange& range) {
        ByteRange merged = range;
        auto next = ends_.upper_bound(range.begin);
        while (next != ends_.end() && next->second < range.end) {
            merged.begin = std::min(merged.begin, next->second);
            merged.end = std::max(merged.end, next->first);
            next = ends_.erase(next);
        }
        ends_.emplace(merged.end, merged.begin);
    }

private:
    std::map<std::uint64_t, std::uint64_t> ends_;  // end -> begin
};

/// The ranges of the entries whose data has been read, whether it then passed its tests or not.
/// Archives that ordinary tools write never overlap; a hostile one points many records at one
/// small stream that unpacks to a gigabyte, and each further record would unpack it again. A
/// range is claimed whether its size and checksum then hold or not, so records that share a
/// damaged stream cannot make the reader unpack it again either. Claimed ranges never overlap.
using ClaimedRanges = CoveredBytes;

/// Where the directory puts the entries' headers. An entry's bytes end where the next header
/// begins: its stated sizes claim nothing past that, so a record whose sizes are wrong never
/// costs the entry behind it. Only headers that are there bound an entry's data (a record whose
/// offset points into the middle of another entry's data does not cut that entry short); every
/// named header bounds the bytes a damaged entry keeps.
class HeaderPlaces {
public:
    HeaderPlaces(const std::uint8_t* bytes, std::size_t n, std::vector<std::uint64_t> named,
                 std::uint64_t directoryOffset);

    /// Where the data of the entry whose header is at `at` must end: the next header that is there,
    /// or the directory.
    std::uint64_t dataBound(std::uint64_t at) const { return after(present_, at); }
    /// Where the bytes of the entry whose header is at `at` end: the next header named, or the
    /// directory.
    std::uint64_t nextNamed(std::uint64_t at) const { return after(named_, at); }
    std::uint64_t directoryOffset() const { return directoryOffset_; }

private:
    std::uint64_t after(const std::vector<std::uint64_t>& places, std::uint64_t at) const {
        const auto next = std::upper_bound(places.begin(), places.end(), at);
        return next != places.end() ? *next : n_;
    }

    std::vector<std::uint64_t> named_;    // every header offset, and the directory
    std::vector<std::uint64_t> present_;  // those of them where a header is, and the directory
    std::uint64_t directoryOffset_;
    std::uint64_t n_;
};

/// Where the data of the entry whose local header is at `at` lies, when the header is there and
/// its data within the bytes.
std::optional<ByteRange> localData(const std::uint8_t* bytes, std::size_t n, std::uint64_t at, std::uint64_t length);

/// The file records still to be tried, in the order of their headers: an entry is tried before any
/// record that points into its data, so an intact one is read whole whatever lies inside it, and
/// a stream many records point at is unpacked once.
std::vector<std::size_t> tryingOrder(const std::uint8_t* bytes, std::size_t n, const FileRecords& files,
                                     const std::vector<ZipRecord>& records);

// ---- Each entry's data ----

/// The CRC-32 of the archive's bytes up to each place where the data of a stored entry begins or
/// ends (by either of its sizes, where they disagree), found in one pass over them the first time
/// one is asked for. The checksum of any stored entry then comes without reading its bytes again,
/// so stored data that reaches past the next header, and may lie under the data of many other
/// records, is checked where it lies and copied only once it holds: however many records name the
/// same bytes, none costs more than a look-up.
class StoredChecksums {
public:
    /// Over the stored entries of the records, tried in `order`.
    StoredChecksums(const std::uint8_t* bytes, std::size_t n, const FileRecords& files,
                    const std::vector<std::size_t>& order);

    /// The CRC-32 of the bytes from `begin` to `end`; both are places given, but any will do.
    std::uint32_t between(std::uint64_t begin, std::uint64_t end);

private:
    void findPrefixes();
    const std::uint32_t* upTo(std::uint64_t place) const;

    const std::uint8_t* bytes_;
    std::vector<std::uint64_t> places_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> prefixes_;  // place -> CRC-32 of the bytes before it
};

/// Deflated streams that fail are charged the input they read. A stream that reads past the next
/// header that is there may run over the data of every entry behind it, and a hostile archive nests
/// many such streams inside one another (each header in a stored block of the stream around it), so
/// that each reads the rest of the file again. Once the streams that failed have read the archive
/// twice over and a margin, a stream is read only up to the next header that is there: every byte
/// is then read a few times at most, and no archive that is not built for it ever gets there. The
/// same bound caps the bytes that failed entries keep past their own.
inline constexpr std::uint64_t kFailedInputMargin = 1 << 20;

/// The archive as the entries are tried one by one, in the order of their headers.
struct TryingEntries {
    const std::uint8_t* bytes;
    std::size_t n;
    const HeaderPlaces& places;
    StoredChecksums& storedChecksums;
    const ZipLimits& limits;
    ClaimedRanges claimed;
    std::uint64_t failedInput = 0;  // what the deflated streams that failed have read
    // Where the stated data of the entry last tried ends, when all of it was there to be checked;
    // 0 otherwise.
    std::uint64_t checkedEnd = 0;
    std::uint64_t claimsKept = 0;  // the bytes entries that failed keep past their own
    // What the archive unpacks to: every byte read or unpacked so far, whether its entry then held
    // or not. Past the limit on the whole, the read fails.
    std::uint64_t unpacked = 0;
    bool overTotal = false;

    // How much the next entry may unpack to: its own limit, or what is left of the archive's.
    std::uint64_t room() const { return std::min(limits.maxEntryBytes, limits.maxTotalBytes - unpacked); }
    // Past twice the archive and a margin, whether read by failed streams or kept by failed entries.
    bool pastTwiceTheArchive(std::uint64_t count) const { return count > 2 * std::uint64_t(n) + kFailedInputMargin; }
    bool failuresReadTheArchiveOver() const { return pastTwiceTheArchive(failedInput); }
};

/// Tries the bytes of one record: read whole into `data` (and its bytes claimed), or why not.
Skip tryEntry(TryingEntries& archive, const CentralRecord& r, ZipRecord& record, std::vector<std::uint8_t>& data);

// ---- What skipped entries keep ----

/// Claims the bytes of an entry whose data was found, read or not; one that failed keeps them.
void claimLocated(ZipRecord& record, bool read, TryingEntries& archive);

/// Gives each record whose data could not be found the bytes from its header on that are no other
/// entry's.
void spanUnlocatedRecords(std::vector<ZipRecord>& records, const HeaderPlaces& places, ClaimedRanges& claimed);

}  // namespace tavi::tm::zip_reading
