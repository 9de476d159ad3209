#include "storage/zip/zip_reader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "storage/deflate/inflate.h"
#include "storage/key_hash.h"
#include "storage/zip/crc32.h"
#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_name.h"

namespace tavi::tm {
namespace {

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentLength = 0xFFFF;
constexpr std::size_t kCentralRecordSize = 46;
constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr std::uint16_t kZip64Count = 0xFFFF;
constexpr std::uint16_t kFlagEncrypted = 0x0001;

const char* const kUnreadable = "zip-unreadable";
const char* const kUnsupported = "zip-unsupported";
const char* const kTooLarge = "zip-too-large";
const char* const kDamagedEntry = "zip-damaged-entry";
const char* const kUnsafeName = "zip-unsafe-name";
const char* const kOverlapsAnother = "The entry overlaps another";
const char* const kRunsPastTheArchive = "The entry runs past the archive";
const char* const kUnpacksToMore = "The entry unpacks to more than allowed";
// The decoder's word for a stream that gives more than it may.
const char* const kInflatedTooMuch = "more data than declared";

ZipReadResult readFailed(Diagnostics* diagnostics, const char* code, std::string pointer, std::string message) {
    addError(diagnostics, code, std::move(pointer), std::move(message));
    return {};
}

// Whether a record's extra fields hold the Zip64 one (header id 1).
bool hasZip64Field(const std::uint8_t* extra, std::size_t length) {
    for (std::size_t at = 0; at + 4 <= length; at += 4 + readU16LE(extra, at + 2))
        if (readU16LE(extra, at) == 0x0001) return true;
    return false;
}

// The end record is looked for within the last 64 KiB and its own size, as other readers look. One
// whose comment runs exactly to the end of the buffer counts first, so the signature bytes inside a
// comment are not mistaken for it; failing that, the last one there, whose comment some tool cut
// short or appended bytes to. `trailing` is how many bytes follow its comment.
bool findEndRecord(const std::uint8_t* bytes, std::size_t n, std::size_t& at, std::size_t& trailing) {
    const std::size_t reach = kEndRecordSize + kMaxCommentLength + 1;
    const std::size_t lowest = n > reach ? n - reach : 0;
    std::optional<std::size_t> last;
    for (std::size_t p = n - kEndRecordSize;; --p) {
        if (readU32LE(bytes, p) == zip_signature::EndRecord) {
            if (p + kEndRecordSize + readU16LE(bytes, p + 20) == n) {
                at = p;
                trailing = 0;
                return true;
            }
            if (!last) last = p;
        }
        if (p == lowest) break;
    }
    if (!last) return false;
    at = *last;
    const std::size_t end = at + kEndRecordSize + readU16LE(bytes, at + 20);
    trailing = end < n ? n - end : 0;
    return true;
}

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

// Whether the local header the record points at is there and carries the record's own name: of
// the records that name one header, the one whose header it is.
bool ownsItsHeader(const std::uint8_t* bytes, std::size_t n, const CentralRecord& r) {
    if (r.localOffset + kZipLocalHeaderSize > n || readU32LE(bytes, std::size_t(r.localOffset)) != zip_signature::LocalHeader)
        return false;
    const std::uint64_t nameAt = r.localOffset + kZipLocalHeaderSize;
    const std::uint16_t length = readU16LE(bytes, std::size_t(r.localOffset + 26));
    return length == r.name.size() && nameAt + length <= n &&
           std::equal(r.name.begin(), r.name.end(), bytes + nameAt);
}

/// Where an entry lies in the archive: its local header through its compressed data.
struct ByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// The bytes covered by a set of ranges, kept as the disjoint ranges of their union.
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

// The ranges of the entries whose data has been read, whether it then passed its tests or not.
// Archives that ordinary tools write never overlap; a hostile one points many records at one
// small stream that unpacks to a gigabyte, and each further record would unpack it again. A
// range is claimed whether its size and checksum then hold or not, so records that share a
// damaged stream cannot make the reader unpack it again either. Claimed ranges never overlap.
using ClaimedRanges = CoveredBytes;

// Where the directory puts the entries' headers. An entry's bytes end where the next header
// begins: its stated sizes claim nothing past that, so a record whose sizes are wrong never
// costs the entry behind it. Only headers that are there bound an entry's data (a record whose
// offset points into the middle of another entry's data does not cut that entry short); every
// named header bounds the bytes a damaged entry keeps.
class HeaderPlaces {
public:
    HeaderPlaces(const std::uint8_t* bytes, std::size_t n, std::vector<std::uint64_t> named,
                 std::uint64_t directoryOffset)
        : named_(std::move(named)), directoryOffset_(directoryOffset), n_(n) {
        named_.push_back(directoryOffset);
        std::sort(named_.begin(), named_.end());
        named_.erase(std::unique(named_.begin(), named_.end()), named_.end());
        for (const std::uint64_t at : named_)
            if (at == directoryOffset || (at + kZipLocalHeaderSize <= n && readU32LE(bytes, at) == zip_signature::LocalHeader))
                present_.push_back(at);
    }

    // Where the data of the entry whose header is at `at` must end: the next header that is there,
    // or the directory.
    std::uint64_t dataBound(std::uint64_t at) const { return after(present_, at); }
    // Where the bytes of the entry whose header is at `at` end: the next header named, or the
    // directory.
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

// The CRC-32 of the archive's bytes up to each place where the data of a stored entry begins or
// ends, found in one pass over them the first time one is asked for. The checksum of any stored
// entry then comes without reading its bytes again, so stored data that reaches past the next
// header, and may lie under the data of many other records, is checked where it lies and copied
// only once it holds: however many records name the same bytes, none costs more than a look-up.
class StoredChecksums {
public:
    StoredChecksums(const std::uint8_t* bytes, std::vector<std::uint64_t> places)
        : bytes_(bytes), places_(std::move(places)) {}

    // The CRC-32 of the bytes from `begin` to `end`; both are places given, but any will do.
    std::uint32_t between(std::uint64_t begin, std::uint64_t end) {
        if (prefixes_.empty() && !places_.empty()) findPrefixes();
        const std::uint32_t* before = upTo(begin);
        const std::uint32_t* through = upTo(end);
        if (before == nullptr || through == nullptr) return crc32(bytes_ + begin, std::size_t(end - begin));
        return crc32Combine(*before, *through, std::size_t(end - begin));
    }

private:
    void findPrefixes() {
        std::sort(places_.begin(), places_.end());
        places_.erase(std::unique(places_.begin(), places_.end()), places_.end());
        prefixes_.reserve(places_.size());
        std::uint64_t at = 0;
        std::uint32_t crc = 0;
        for (const std::uint64_t place : places_) {
            crc = crc32Combine(crc, crc32(bytes_ + at, std::size_t(place - at)), std::size_t(place - at));
            at = place;
            prefixes_.emplace_back(place, crc);
        }
    }

    const std::uint32_t* upTo(std::uint64_t place) const {
        const auto found = std::lower_bound(prefixes_.begin(), prefixes_.end(), std::make_pair(place, std::uint32_t(0)));
        return found != prefixes_.end() && found->first == place ? &found->second : nullptr;
    }

    const std::uint8_t* bytes_;
    std::vector<std::uint64_t> places_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> prefixes_;  // place -> CRC-32 of the bytes before it
};

// Where the data of the entry whose local header is at `at` lies, when the header is there and its
// data within the bytes.
std::optional<ByteRange> localData(const std::uint8_t* bytes, std::size_t n, std::uint64_t at, std::uint64_t length) {
    if (at + kZipLocalHeaderSize > n || readU32LE(bytes, std::size_t(at)) != zip_signature::LocalHeader) return {};
    const std::uint64_t start = zipLocalDataStart(bytes, std::size_t(at));
    if (start > n || length > n - start) return {};
    return ByteRange{start, start + length};
}

// Deflated streams that fail are charged the input they read. A stream that reads past the next
// header that is there may run over the data of every entry behind it, and a hostile archive nests
// many such streams inside one another (each header in a stored block of the stream around it), so
// that each reads the rest of the file again. Once the streams that failed have read the archive
// twice over and a margin, a stream is read only up to the next header that is there: every byte
// is then read a few times at most, and no archive that is not built for it ever gets there.
constexpr std::uint64_t kFailedInputMargin = 1 << 20;

// The archive as the entries are tried one by one, in the order of their headers.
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
    bool failuresReadTheArchiveOver() const { return failedInput > 2 * std::uint64_t(n) + kFailedInputMargin; }
};

// Everything about one entry's bytes that can go wrong without spoiling the others. Returns the
// reason to skip it, or an empty text with `holds` telling whether its checksum holds, and `data`
// filled when it does. An entry whose own header and checksum hold is read whole, whatever headers
// its data happens to hold: the entries are tried in the order of their headers, so a record
// pointing into the data of one read before it finds those bytes claimed. Its sizes may be wrong,
// as one field of a record can be: stored data is read by whichever of its two sizes gives the
// bytes its checksum holds for, and a deflated stream ends where it ends, whatever either size
// states. The entry's bytes are located as soon as they are found within the archive's entries and
// clear of every claimed range; the caller claims them.
std::string readEntryData(TryingEntries& archive, const CentralRecord& r, ZipRecord& record,
                          std::vector<std::uint8_t>& data, bool& holds) {
    const std::uint8_t* bytes = archive.bytes;
    const std::uint64_t n = archive.n;
    if (r.localOffset + kZipLocalHeaderSize > n ||
        readU32LE(bytes, std::size_t(r.localOffset)) != zip_signature::LocalHeader)
        return "The entry's header is damaged";
    const std::uint64_t start = zipLocalDataStart(bytes, std::size_t(r.localOffset));
    const std::uint64_t statedEnd = start + r.compressedSize;
    const HeaderPlaces& places = archive.places;
    const std::uint64_t bound = places.dataBound(r.localOffset);
    // Data reaching into the directory runs past the entries as surely as past the buffer.
    const auto pastTheEntries = [&]() -> std::string {
        return bound == places.directoryOffset() ? kRunsPastTheArchive : kOverlapsAnother;
    };
    const bool deflated = r.method != zip_method::Stored;
    if (start > n) return kRunsPastTheArchive;
    const bool overlaps = archive.claimed.overlaps({r.localOffset, start + 1});
    const std::uint8_t* payload = bytes + start;
    // Stored data whose two sizes disagree is read by whichever gives, within the entry's own place,
    // the bytes its checksum holds for. Failing that it fails as a whole, whatever bytes either
    // size reaches, so that it fails alike wherever a save puts it.
    if (!deflated && r.size != r.compressedSize && !overlaps) {
        for (const std::uint64_t length : {r.compressedSize, r.size}) {
            if (start + length > bound || length > archive.limits.maxEntryBytes ||
                crc32(payload, std::size_t(length)) != r.crc)
                continue;
            if (length > archive.limits.maxTotalBytes - archive.unpacked) {
                archive.overTotal = true;
                return {};
            }
            record.dataOffset = start;
            record.dataLength = length;
            record.located = true;
            archive.unpacked += length;
            data.assign(payload, payload + length);
            holds = true;
            return {};
        }
    }
    // Stored data as long as both sizes state, past what one entry may unpack to, is refused as
    // such, wherever it lies.
    if (!deflated && r.size == r.compressedSize && r.size > archive.limits.maxEntryBytes) return kUnpacksToMore;
    // A deflated stream ends where it ends, whatever size the directory states; stored data is
    // as long as its stored size states.
    if (!deflated && statedEnd > n) return kRunsPastTheArchive;
    if (!deflated && statedEnd > places.directoryOffset()) return pastTheEntries();
    // Every range claimed so far begins at or before this header (the entries are tried in the
    // order of their headers), so one that reaches this header is the only kind that overlaps it.
    if (overlaps) return kOverlapsAnother;
    record.dataOffset = start;
    record.dataLength = r.compressedSize;
    record.located = true;
    if (!deflated) {
        if (r.compressedSize != r.size) return "Stored sizes disagree";
        archive.checkedEnd = statedEnd;
        // Stored data past the bound is checked where it lies, and copied only once it holds.
        const bool pastBound = statedEnd > bound;
        if (pastBound && archive.storedChecksums.between(start, statedEnd) != r.crc) return {};
        if (!pastBound && crc32(payload, std::size_t(r.compressedSize)) != r.crc) return {};
        if (r.compressedSize > archive.limits.maxTotalBytes - archive.unpacked) {
            archive.overTotal = true;
            return {};
        }
        archive.unpacked += r.compressedSize;
        data.assign(payload, payload + r.compressedSize);
        holds = true;
        return {};
    }
    // The stream may read up to its stated end or the end of the file, whichever comes first; an
    // entry whose stated size is too large keeps only the bytes its stream used, so the entry
    // behind it is not the cost of a wrong field. It may unpack to no more than the limits leave.
    std::string reason;
    std::size_t used = 0;
    std::uint64_t produced = 0;
    std::uint64_t end = std::min(statedEnd, n);
    const bool cut = archive.failuresReadTheArchiveOver();
    if (cut) end = std::min(end, std::max(bound, start));
    const std::uint64_t room = archive.room();
    const bool inflated = inflateData(payload, std::size_t(end - start), room, data, reason, &used, &produced);
    archive.unpacked += produced;
    if (!inflated) {
        archive.failedInput += used;
        if (reason == kInflatedTooMuch) {
            if (room < archive.limits.maxEntryBytes) {
                archive.overTotal = true;
                return {};
            }
            return kUnpacksToMore;
        }
        if (statedEnd > n) return kRunsPastTheArchive;
        if (statedEnd > places.directoryOffset()) return pastTheEntries();
        if (!cut) archive.checkedEnd = statedEnd;
        return "Cannot decompress: " + reason;
    }
    if (start + used > places.directoryOffset()) return pastTheEntries();
    if (!cut) archive.checkedEnd = statedEnd;
    record.dataLength = used;
    holds = crc32(data.data(), data.size()) == r.crc;
    if (!holds) archive.failedInput += used;
    return {};
}

// Claims the bytes of an entry whose data was found. One that was read claims them all. One that
// failed claims its place, from its header up to the next header named, and keeps those bytes from
// its header on, like an entry whose data could not be found: its own header, the bytes behind
// data stated short, and the bytes of a damaged header that lies within its stated data stay with
// it. Written back whole, it is found again, fails again and keeps the same bytes, whatever made
// it fail the first time. Either way no other record at its place unpacks it again.
//
// Stated data that runs on over other entries was checked against their bytes, and written back
// it would run over whatever comes after it there, which a checksum may have been made to match.
// Such an entry also keeps its stated data through to its end (without claiming it: the entries
// it runs over are tried and kept as ever), so at every save it is checked against the same bytes
// and fails as it did. Only an entry whose header lies whole in its place, and whose data lay
// whole within the entries and was all there to be checked, keeps it so (one whose header runs on
// has its data elsewhere wherever it goes), and no more of it in all than twice the archive and a
// margin: past that, an entry keeps its own bytes alone.
void claimLocated(ZipRecord& record, bool read, TryingEntries& archive) {
    if (read) {
        archive.claimed.add({record.headerOffset, record.dataOffset + record.dataLength});
        return;
    }
    const std::uint64_t next = archive.places.nextNamed(record.headerOffset);
    archive.claimed.add({record.headerOffset, next});
    record.located = false;
    record.headerSpan = next - record.headerOffset;
    const std::uint64_t end = archive.checkedEnd;
    if (record.dataOffset > next || end <= next || end > archive.places.directoryOffset()) return;
    if (archive.claimsKept + (end - next) > 2 * std::uint64_t(archive.n) + kFailedInputMargin) return;
    archive.claimsKept += end - next;
    record.claimSpan = end - record.headerOffset;
}

// Gives each record whose data could not be found the bytes from its header up to the next header
// the directory names (or the directory itself), where those bytes are no other entry's: written
// back whole, they fail to read as they did. Such spans are claimed like data, so the bytes kept
// for the records never add up to more than the archive.
void spanUnlocatedRecords(std::vector<ZipRecord>& records, const HeaderPlaces& places, ClaimedRanges& claimed) {
    for (ZipRecord& record : records) {
        if (record.located || record.headerSpan > 0 || record.headerOffset >= places.directoryOffset()) continue;
        const ByteRange span{record.headerOffset, places.nextNamed(record.headerOffset)};
        if (claimed.overlaps(span)) continue;
        claimed.add(span);
        record.headerSpan = span.end - span.begin;
    }
}

// Why an entry is skipped: the warning's code and the reason, or no code when it was read.
struct Skip {
    const char* code = nullptr;
    std::string reason;
};

// What can be said of a record before its bytes are looked at: its name and the flags and method
// the directory gives.
Skip refuseByRecord(const CentralRecord& r) {
    if (!isSafeZipName(r.readName())) return {kUnsafeName, "The entry name leaves the archive"};
    if (r.readName().back() == '/')
        return {"zip-folder-with-data", "The name ends in a separator, as a folder's does, yet the entry holds data"};
    if (r.flags & kFlagEncrypted) return {"zip-encrypted", "Encrypted entries are not supported"};
    if (r.method != zip_method::Stored && r.method != zip_method::Deflated)
        return {"zip-method", "Entries are stored or deflated"};
    return {};
}

// Tries the bytes of one record: read whole, or why not.
Skip tryEntry(TryingEntries& archive, const CentralRecord& r, ZipRecord& record, std::vector<std::uint8_t>& data) {
    bool holds = false;
    archive.checkedEnd = 0;
    std::string damage = readEntryData(archive, r, record, data, holds);
    const bool read = damage.empty() && holds;
    if (record.located) claimLocated(record, read, archive);
    if (read) return {};
    data = {};
    // Data that fails and runs over the header of another record reaches into that entry's place,
    // and is said to. Kept from its header on, it fails again wherever it is written back, and
    // keeps the same bytes. One that keeps its stated data whole fails as it did at every save,
    // and is said to fail so from the first.
    if (damage != kRunsPastTheArchive && record.headerSpan > 0 && record.claimSpan == 0 &&
        record.headerOffset + record.headerSpan < record.dataOffset + record.dataLength)
        return {kDamagedEntry, kOverlapsAnother};
    if (damage == kUnpacksToMore) return {kTooLarge, std::move(damage)};
    if (!damage.empty()) return {kDamagedEntry, std::move(damage)};
    return {"zip-checksum", "Checksum mismatch"};
}

// The records of one name as read, and the one of them whose entry is read: the first that reads
// of those stored under that very name, else the first that reads.
struct NameChoice {
    std::optional<std::size_t> read;
    bool readExactly = false;
    bool failedBefore = false;  // a record of the name before the one read failed to read
};

// A kept header that spells the name otherwise than it is read (backslashes, a leading "./") is
// given the name it is read by, which its directory record carries: readers that compare the two
// refuse an entry whose names differ. Its data starts as far after the name as before, so it reads,
// or fails, as it did. A header whose name is another name altogether is damaged, and kept so.
void nameTheKeptHeader(std::vector<std::uint8_t>& kept, const std::string& name) {
    if (kept.size() < kZipLocalHeaderSize || readU32LE(kept.data(), 0) != zip_signature::LocalHeader) return;
    const std::size_t length = readU16LE(kept.data(), 26);
    if (kZipLocalHeaderSize + length > kept.size()) return;
    const std::string_view stored(reinterpret_cast<const char*>(kept.data()) + kZipLocalHeaderSize, length);
    if (stored == name || zipNameAsRead(stored).name != name) return;
    std::vector<std::uint8_t> renamed(kept.begin(), kept.begin() + kZipLocalHeaderSize - 4);
    appendU16LE(renamed, std::uint16_t(name.size()));
    renamed.insert(renamed.end(), kept.begin() + 28, kept.begin() + kZipLocalHeaderSize);
    renamed.insert(renamed.end(), name.begin(), name.end());
    renamed.insert(renamed.end(), kept.begin() + std::ptrdiff_t(kZipLocalHeaderSize + length), kept.end());
    kept = std::move(renamed);
}

}  // namespace

bool isZipMagic(const std::uint8_t* bytes, std::size_t length) {
    if (length < 4) return false;
    const std::uint32_t magic = readU32LE(bytes, 0);
    return magic == zip_signature::LocalHeader || magic == zip_signature::EndRecord;
}

ZipReadResult readZip(const std::uint8_t* bytes, std::size_t n, Diagnostics* diagnostics, const ZipLimits& limits) {
    if (n < kEndRecordSize) return readFailed(diagnostics, kUnreadable, "", "Too short to be a zip archive");
    std::size_t p = 0, trailing = 0;
    if (!findEndRecord(bytes, n, p, trailing)) return readFailed(diagnostics, kUnreadable, "", "No end-of-archive record");

    const std::uint16_t entriesHere = readU16LE(bytes, p + 8);
    const std::uint16_t entryCount = readU16LE(bytes, p + 10);
    if (readU16LE(bytes, p + 4) != 0 || readU16LE(bytes, p + 6) != 0 || entriesHere != entryCount)
        return readFailed(diagnostics, kUnsupported, "", "Archives split over several files are not supported");
    const std::uint32_t directorySize = readU32LE(bytes, p + 12);
    const std::uint32_t directoryOffset = readU32LE(bytes, p + 16);
    if (entryCount == kZip64Count || directorySize == kZip64Marker || directoryOffset == kZip64Marker)
        return readFailed(diagnostics, kUnsupported, "", "Zip64 archives are not supported");
    if (entryCount > limits.maxEntries)
        return readFailed(diagnostics, kTooLarge, "", "More entries than allowed (" + std::to_string(limits.maxEntries) + ")");
    const std::uint64_t directoryEnd = std::uint64_t(directoryOffset) + directorySize;
    if (directoryEnd > p) return readFailed(diagnostics, kUnreadable, "", "Central directory out of bounds");

    // The whole directory first: every entry's data is bounded by the headers that follow it.
    std::vector<CentralRecord> directory;
    directory.reserve(entryCount);
    std::vector<std::uint64_t> headers;  // where the directory puts every entry's header
    headers.reserve(entryCount);
    std::uint64_t q = directoryOffset;
    for (std::uint32_t i = 0; i < entryCount; ++i) {
        if (q + kCentralRecordSize > directoryEnd || readU32LE(bytes, q) != zip_signature::CentralRecord ||
            q + kCentralRecordSize + readU16LE(bytes, q + 28) > directoryEnd)
            return readFailed(diagnostics, kUnreadable, "", "Damaged central directory");
        CentralRecord& r = directory.emplace_back();
        r.flags = readU16LE(bytes, q + 8);
        r.method = readU16LE(bytes, q + 10);
        r.crc = readU32LE(bytes, q + 16);
        const std::uint32_t compressedSize = readU32LE(bytes, q + 20);
        const std::uint32_t size = readU32LE(bytes, q + 24);
        const std::uint16_t nameLength = readU16LE(bytes, q + 28);
        const std::uint16_t extraLength = readU16LE(bytes, q + 30);
        const std::uint16_t commentLength = readU16LE(bytes, q + 32);
        const std::uint32_t localOffset = readU32LE(bytes, q + 42);
        r.compressedSize = compressedSize;
        r.size = size;
        r.localOffset = localOffset;
        r.name = std::string_view(reinterpret_cast<const char*>(bytes + q + kCentralRecordSize), nameLength);
        q += kCentralRecordSize + nameLength + extraLength + commentLength;
        r.asRead = zipNameAsRead(r.name);

        // A marker is Zip64 only beside the Zip64 field that holds the real value; without one, the
        // field is wrong, and costs only its own entry. Only extra fields within the directory count.
        const std::uint64_t extraAt = q - extraLength - commentLength;
        const std::size_t extraHere = std::size_t(std::min<std::uint64_t>(
            extraLength, directoryEnd > extraAt ? directoryEnd - extraAt : 0));
        if ((compressedSize == kZip64Marker || size == kZip64Marker || localOffset == kZip64Marker) &&
            hasZip64Field(bytes + extraAt, extraHere))
            return readFailed(diagnostics, kUnsupported, "/" + std::string(r.name), "Zip64 entries are not supported");
        headers.push_back(localOffset);
    }
    const HeaderPlaces places(bytes, n, std::move(headers), directoryOffset);

    ZipReadResult result;
    result.records.reserve(entryCount);
    std::vector<const CentralRecord*> of;  // each record's entry in the directory
    of.reserve(entryCount);
    std::vector<Skip> skips;
    skips.reserve(entryCount);
    for (const CentralRecord& r : directory) {
        const std::string_view name = r.readName();
        // A folder holds nothing to read; one that holds data all the same is told.
        if (!name.empty() && name.back() == '/' && !r.holdsBytes()) continue;
        ZipRecord& record = result.records.emplace_back();
        record.name = name;
        record.method = r.method;
        record.crc = r.crc;
        record.size = std::uint32_t(r.size);
        record.flags = r.flags;
        record.compressedSize = std::uint32_t(r.compressedSize);
        record.headerOffset = r.localOffset;
        of.push_back(&r);
        skips.push_back(refuseByRecord(r));
    }

    // Every record's bytes, in the order of their headers: an entry is tried before any record
    // that points into its data, so an intact one is read whole whatever lies inside it, and a
    // stream many records point at is unpacked once.
    std::vector<std::size_t> byPlace;
    byPlace.reserve(result.records.size());
    for (std::size_t i = 0; i < result.records.size(); ++i)
        if (skips[i].code == nullptr) byPlace.push_back(i);
    // Of records naming one header, the one whose header it is goes first: a record whose offset
    // alone is wrong then costs no entry but its own.
    std::vector<bool> owner(result.records.size());
    for (const std::size_t i : byPlace) owner[i] = ownsItsHeader(bytes, n, *of[i]);
    std::stable_sort(byPlace.begin(), byPlace.end(), [&](std::size_t a, std::size_t b) {
        const std::uint64_t atA = result.records[a].headerOffset, atB = result.records[b].headerOffset;
        return atA != atB ? atA < atB : owner[a] > owner[b];
    });
    // Where stored data begins and ends, for the checksums of one pass over the entries.
    std::vector<std::uint64_t> storedPlaces;
    for (const std::size_t i : byPlace) {
        if (of[i]->method != zip_method::Stored) continue;
        if (const std::optional<ByteRange> stored = localData(bytes, n, of[i]->localOffset, of[i]->compressedSize)) {
            storedPlaces.push_back(stored->begin);
            storedPlaces.push_back(stored->end);
        }
    }
    StoredChecksums storedChecksums(bytes, std::move(storedPlaces));
    std::vector<std::vector<std::uint8_t>> data(result.records.size());
    TryingEntries archive{bytes, n, places, storedChecksums, limits, {}};
    for (const std::size_t i : byPlace) {
        skips[i] = tryEntry(archive, *of[i], result.records[i], data[i]);
        if (archive.overTotal)
            return readFailed(diagnostics, kTooLarge, "/" + std::string(of[i]->name), "The archive unpacks to more than allowed");
    }
    spanUnlocatedRecords(result.records, places, archive.claimed);

    // Of the records of one name, the first whose entry was read whole is the one read, unless a
    // later one that reads is stored under that very name.
    std::unordered_map<std::string_view, NameChoice, KeyHasher> names;
    names.reserve(result.records.size());
    for (std::size_t i = 0; i < result.records.size(); ++i) {
        if (skips[i].code == kUnsafeName) continue;
        NameChoice& choice = names[of[i]->readName()];
        if (skips[i].code != nullptr || choice.readExactly) continue;
        if (!choice.read || of[i]->namedExactly()) choice.read = i;
        choice.readExactly = of[i]->namedExactly();
    }

    result.entries.reserve(names.size());
    for (std::size_t i = 0; i < result.records.size(); ++i) {
        ZipRecord& record = result.records[i];
        const std::string pointer = "/" + record.name;
        if (of[i]->asRead.backslashes)
            addWarning(diagnostics, "zip-name-separator", "/" + std::string(of[i]->name),
                       "The name separates its folders with backslashes, as some Windows tools write; read with slashes");
        if (of[i]->asRead.fromTop)
            addWarning(diagnostics, "zip-name-top", "/" + std::string(of[i]->name),
                       "The name begins with ./, as some tools write; read from the archive's top");
        const auto found = names.find(of[i]->readName());
        NameChoice* choice = found != names.end() ? &found->second : nullptr;
        if (choice != nullptr && choice->read == i) {
            if (choice->failedBefore)
                addWarning(diagnostics, "zip-duplicate-name", pointer,
                           "An earlier entry of the same name is damaged; this one is read");
            result.entries.push_back({record.name, std::move(data[i]), of[i]->method == zip_method::Deflated});
            continue;
        }
        Skip skip = std::move(skips[i]);
        if (choice != nullptr && skip.code != nullptr) choice->failedBefore = true;
        // One that reads is left out for its name alone where another of the name is read: after
        // it, or before it where the other is stored under that very name and this one is not.
        if (choice != nullptr && choice->read && (*choice->read < i || skip.code == nullptr)) {
            // Left out for its name alone: its data, when it was read whole, stays at hand for a
            // caller that finds the first of the name unusable.
            skip = {"zip-duplicate-name", std::string(kZipSecondOfAName)};
            record.unpacked = std::move(data[i]);
        }
        record.skipped = std::move(skip.reason);
        addWarning(diagnostics, skip.code, pointer, record.skipped + "; skipped");
    }
    if (trailing > 0)
        addWarning(diagnostics, "zip-trailing-bytes", "",
                   "Bytes follow the end of the archive; they are not read");
    result.ok = true;
    return result;
}

const ZipRecord* findZipRecord(const std::vector<ZipRecord>& records, std::string_view name) {
    const ZipRecord* first = nullptr;
    for (const ZipRecord& record : records) {
        if (record.name != name) continue;
        if (record.skipped.empty()) return &record;
        if (first == nullptr) first = &record;
    }
    return first;
}

ZipStoredEntry storedEntryOf(const std::uint8_t* bytes, const ZipRecord& record) {
    ZipStoredEntry entry{record.name, record.method, record.crc, record.size, {}};
    if (record.located) {
        entry.stored.assign(bytes + record.dataOffset, bytes + record.dataOffset + record.dataLength);
        return entry;
    }
    entry.withHeader = true;
    // A name marked as UTF-8 that is not would make readers that trust the mark refuse the whole
    // archive it is written back into; this reader reads names as bytes either way.
    entry.flags = isUtf8ZipName(record.name) ? record.flags : std::uint16_t(record.flags & ~kZipFlagUtf8);
    entry.compressedSize = record.compressedSize;
    entry.headerAt = record.headerOffset;
    entry.stored.assign(bytes + record.headerOffset,
                        bytes + record.headerOffset + std::max(record.headerSpan, record.claimSpan));
    nameTheKeptHeader(entry.stored, record.name);
    return entry;
}

}  // namespace tavi::tm
