// Each entry's data: found in its place, checked, copied or unpacked, and why it was not.
#include <string>

#include "storage/deflate/inflate.h"
#include "storage/zip/crc32.h"
#include "storage/zip/zip_reading.h"

namespace tavi::tm::zip_reading {
namespace {

const char* const kDamagedEntry = "zip-damaged-entry";
const char* const kOverlapsAnother = "The entry overlaps another";
const char* const kRunsPastTheArchive = "The entry runs past the archive";
const char* const kUnpacksToMore = "The entry unpacks to more than allowed";
// The decoder's word for a stream that gives more than it may.
const char* const kInflatedTooMuch = "more data than declared";

// Where one entry's data lies, as its header and the directory put it.
struct EntryPlace {
    std::uint64_t start = 0;      // where its data begins, after its header
    std::uint64_t statedEnd = 0;  // where its stored size says it ends
    std::uint64_t bound = 0;      // the next header that is there, or the directory
};

// Data reaching into the directory runs past the entries as surely as past the buffer.
const char* pastTheEntries(const TryingEntries& archive, const EntryPlace& place) {
    return place.bound == archive.places.directoryOffset() ? kRunsPastTheArchive : kOverlapsAnother;
}

// Copies stored data whose checksum holds, where what is left of the archive's limit has room for it.
void copyStored(TryingEntries& archive, std::uint64_t start, std::uint64_t length, std::vector<std::uint8_t>& data,
                bool& holds) {
    if (length > archive.limits.maxTotalBytes - archive.unpacked) {
        archive.overTotal = true;
        return;
    }
    archive.unpacked += length;
    data.assign(archive.bytes + start, archive.bytes + start + length);
    holds = true;
}

// Stored data whose two sizes disagree is read by whichever gives, within the entry's own place,
// the bytes its checksum holds for. Failing that it fails as a whole, whatever bytes either
// size reaches, so that it fails alike wherever a save puts it. True when one size did. A try
// that fails claims nothing, so each size's checksum comes from the stored checksums: however many
// records name the place, its bytes are read once.
bool readByEitherSize(TryingEntries& archive, const CentralRecord& r, ZipRecord& record, const EntryPlace& place,
                      std::vector<std::uint8_t>& data, bool& holds) {
    for (const std::uint64_t length : {r.compressedSize, r.size}) {
        if (place.start + length > place.bound || length > archive.limits.maxEntryBytes ||
            archive.storedChecksums.between(place.start, place.start + length) != r.crc)
            continue;
        copyStored(archive, place.start, length, data, holds);
        if (holds) {
            record.dataOffset = place.start;
            record.dataLength = length;
            record.located = true;
        }
        return true;
    }
    return false;
}

// Stored data as long as both sizes state, located clear of every claimed range.
std::string readStored(TryingEntries& archive, const CentralRecord& r, const EntryPlace& place,
                       std::vector<std::uint8_t>& data, bool& holds) {
    if (r.compressedSize != r.size) return "Stored sizes disagree";
    archive.checkedEnd = place.statedEnd;
    // Stored data past the bound is checked where it lies, and copied only once it holds.
    const bool pastBound = place.statedEnd > place.bound;
    if (pastBound && archive.storedChecksums.between(place.start, place.statedEnd) != r.crc) return {};
    if (!pastBound && crc32(archive.bytes + place.start, std::size_t(r.compressedSize)) != r.crc) return {};
    copyStored(archive, place.start, r.compressedSize, data, holds);
    return {};
}

// The stream may read up to its stated end or the end of the file, whichever comes first; an
// entry whose stated size is too large keeps only the bytes its stream used, so the entry
// behind it is not the cost of a wrong field. It may unpack to no more than the limits leave.
std::string inflateEntry(TryingEntries& archive, const CentralRecord& r, ZipRecord& record, const EntryPlace& place,
                         std::vector<std::uint8_t>& data, bool& holds) {
    std::string reason;
    std::size_t used = 0;
    std::uint64_t produced = 0;
    std::uint64_t end = std::min<std::uint64_t>(place.statedEnd, archive.n);
    const bool cut = archive.failuresReadTheArchiveOver();
    if (cut) end = std::min(end, std::max(place.bound, place.start));
    const std::uint64_t room = archive.room();
    // Room for the output follows the stated size, which the stream may still pass within the limits.
    const bool inflated = inflateData(archive.bytes + place.start, std::size_t(end - place.start), room, data, reason,
                                      &used, &produced, r.size);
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
        if (place.statedEnd > archive.n) return kRunsPastTheArchive;
        if (place.statedEnd > archive.places.directoryOffset()) return pastTheEntries(archive, place);
        if (!cut) archive.checkedEnd = place.statedEnd;
        return "Cannot decompress: " + reason;
    }
    if (place.start + used > archive.places.directoryOffset()) return pastTheEntries(archive, place);
    if (!cut) archive.checkedEnd = place.statedEnd;
    record.dataLength = used;
    holds = crc32(data.data(), data.size()) == r.crc;
    if (!holds) archive.failedInput += used;
    return {};
}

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
    const std::uint64_t n = archive.n;
    if (r.localOffset + kZipLocalHeaderSize > n ||
        readU32LE(archive.bytes, std::size_t(r.localOffset)) != zip_signature::LocalHeader)
        return "The entry's header is damaged";
    const std::uint64_t start = zipLocalDataStart(archive.bytes, std::size_t(r.localOffset));
    const EntryPlace place{start, start + r.compressedSize, archive.places.dataBound(r.localOffset)};
    const bool deflated = r.method != zip_method::Stored;
    if (start > n) return kRunsPastTheArchive;
    const bool overlaps = archive.claimed.overlaps({r.localOffset, start + 1});
    if (!deflated && r.size != r.compressedSize && !overlaps &&
        readByEitherSize(archive, r, record, place, data, holds))
        return {};
    // Stored data as long as both sizes state, past what one entry may unpack to, is refused as
    // such, wherever it lies.
    if (!deflated && r.size == r.compressedSize && r.size > archive.limits.maxEntryBytes) return kUnpacksToMore;
    // A deflated stream ends where it ends, whatever size the directory states; stored data is
    // as long as its stored size states.
    if (!deflated && place.statedEnd > n) return kRunsPastTheArchive;
    if (!deflated && place.statedEnd > archive.places.directoryOffset()) return pastTheEntries(archive, place);
    // Every range claimed so far begins at or before this header (the entries are tried in the
    // order of their headers), so one that reaches this header is the only kind that overlaps it.
    if (overlaps) return kOverlapsAnother;
    record.dataOffset = start;
    record.dataLength = r.compressedSize;
    record.located = true;
    return deflated ? inflateEntry(archive, r, record, place, data, holds) : readStored(archive, r, place, data, holds);
}

}  // namespace

StoredChecksums::StoredChecksums(const std::uint8_t* bytes, std::size_t n, const FileRecords& files,
                                 const std::vector<std::size_t>& order)
    : bytes_(bytes) {
    // Where stored data begins and ends, by either size, for the checksums of one pass over the entries.
    for (const std::size_t i : order) {
        const CentralRecord& r = *files.of[i];
        if (r.method != zip_method::Stored) continue;
        for (const std::uint64_t length : {r.compressedSize, r.size}) {
            if (const std::optional<ByteRange> stored = localData(bytes, n, r.localOffset, length)) {
                places_.push_back(stored->begin);
                places_.push_back(stored->end);
            }
        }
    }
}

std::uint32_t StoredChecksums::between(std::uint64_t begin, std::uint64_t end) {
    if (prefixes_.empty() && !places_.empty()) findPrefixes();
    const std::uint32_t* before = upTo(begin);
    const std::uint32_t* through = upTo(end);
    if (before == nullptr || through == nullptr) return crc32(bytes_ + begin, std::size_t(end - begin));
    return crc32Combine(*before, *through, std::size_t(end - begin));
}

void StoredChecksums::findPrefixes() {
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

const std::uint32_t* StoredChecksums::upTo(std::uint64_t place) const {
    const auto found = std::lower_bound(prefixes_.begin(), prefixes_.end(), std::make_pair(place, std::uint32_t(0)));
    return found != prefixes_.end() && found->first == place ? &found->second : nullptr;
}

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

}  // namespace tavi::tm::zip_reading
