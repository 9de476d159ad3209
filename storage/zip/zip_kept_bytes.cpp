// What an entry that was not read keeps of the archive's bytes, so that written back whole it
// fails as it did.
#include "storage/zip/zip_reading.h"

namespace tavi::tm {
namespace zip_reading {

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
    if (archive.pastTwiceTheArchive(archive.claimsKept + (end - next))) return;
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

}  // namespace zip_reading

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
