// The zip reader on any bytes, with the bounds of a project open. An entry whose own header,
// sizes and checksum hold, sharing no byte with an entry read, is read unless an earlier record of
// its name was; duplicates are looked at like every other record. An archive it reads is
// written back as a save would (the entries read, then those it skipped but could find, as they
// were stored) and read again: every entry read or kept as stored the first time is read or kept
// again with the same bytes, and writing the second reading gives the same archive. Every buffer
// the read hands over holds about its own bytes and no more.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "documents/project/project_loader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/zip_field_mutator.h"
#include "storage/deflate/inflate.h"
#include "storage/zip/crc32.h"
#include "storage/zip/zip_name.h"
#include "storage/zip/zip_reader.h"
#include "storage/zip/zip_writer.h"

namespace tavi::tm::fuzz {
namespace {

// What a save keeps of the records it skipped: each whose bytes were found, under a safe name no
// other entry has, exactly as it was stored.
std::vector<ZipStoredEntry> keptAsStored(const ZipReadResult& read, const std::uint8_t* bytes) {
    std::set<std::string> names;
    for (const ZipEntry& entry : read.entries) names.insert(entry.name);
    std::vector<ZipStoredEntry> stored;
    for (const ZipRecord& record : read.records) {
        if (record.skipped.empty() || !(record.located || record.headerSpan > 0)) continue;
        if (!isSafeZipName(record.name) || !names.insert(record.name).second) continue;
        stored.push_back(storedEntryOf(bytes, record));
    }
    return stored;
}

bool sameStored(const ZipStoredEntry& a, const ZipStoredEntry& b) {
    return a.name == b.name && a.method == b.method && a.crc == b.crc && a.size == b.size && a.stored == b.stored &&
           a.withHeader == b.withHeader && a.flags == b.flags && a.compressedSize == b.compressedSize;
}

std::uint32_t le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// Where the entry of a record lies when it holds by itself: its local header is whole and names
// it, and its bytes inside the archive hold the checksum given: stored, as many as stated, whose
// sizes agree; deflated, a stream that ends within the archive, whatever compressed size is
// stated, and unpacks to the size given. Nothing otherwise.
std::optional<std::pair<std::uint64_t, std::uint64_t>> intactEntry(const std::uint8_t* bytes, std::size_t size,
                                                                   std::uint64_t directory, const ZipRecord& record) {
    if ((record.flags & 0x1) != 0 || (record.method != 0 && record.method != 8)) return {};
    const std::uint64_t at = record.headerOffset;
    if (at + 30 > size || le32(bytes + at) != 0x04034B50) return {};
    const std::uint8_t* header = bytes + at;
    const std::uint64_t begin = at + 30 + le16(header + 26) + le16(header + 28);
    if (begin > size || std::string(reinterpret_cast<const char*>(header + 30), le16(header + 26)) != record.name)
        return {};
    if (record.method == 0) {
        const std::uint64_t end = begin + record.compressedSize;
        if (record.compressedSize != record.size || end > directory) return {};
        if (crc32(bytes + begin, record.compressedSize) != record.crc) return {};
        return std::make_pair(at, end);
    }
    std::vector<std::uint8_t> data;
    std::string message;
    std::size_t used = 0;
    const std::uint64_t available = std::min<std::uint64_t>(begin + record.compressedSize, size) - begin;
    if (!inflateData(bytes + begin, std::size_t(available), record.size, data, message, &used)) return {};
    if (data.size() != record.size || begin + used > directory || crc32(data.data(), data.size()) != record.crc)
        return {};
    return std::make_pair(at, begin + used);
}

// A record skipped although its entry holds by itself, shares no byte with an entry read and has
// a safe name costs an entry that another reader reads whole, unless an earlier record of its name
// was read: of the records of one name, the first that holds is read.
void requireIntactEntriesRead(const ZipReadResult& read, const std::uint8_t* bytes, std::size_t size) {
    // Where the directory begins, as the end record says: the one whose comment ends the bytes,
    // else the last one, with bytes after it.
    std::size_t end = size - 22, last = 0;
    bool found = false;
    for (std::size_t at = size - 22;; --at) {
        if (le32(bytes + at) == 0x06054B50) {
            if (at + 22 + le16(bytes + at + 20) == size) {
                end = at;
                found = true;
                break;
            }
            if (last == 0) last = at;
        }
        if (at == 0) break;
    }
    if (!found) end = last;
    const std::uint64_t directory = le32(bytes + end + 16);
    std::map<std::string, std::size_t> readAt;  // the index of the record read of each name
    for (std::size_t i = 0; i < read.records.size(); ++i)
        if (read.records[i].skipped.empty()) readAt.emplace(read.records[i].name, i);
    for (std::size_t i = 0; i < read.records.size(); ++i) {
        const ZipRecord& record = read.records[i];
        if (record.skipped.empty() || !isSafeZipName(record.name)) continue;
        const auto named = readAt.find(record.name);
        if (named != readAt.end() && named->second < i) continue;
        const auto range = intactEntry(bytes, size, directory, record);
        if (!range) continue;
        const bool sharesBytes = std::any_of(read.records.begin(), read.records.end(), [&](const ZipRecord& other) {
            return other.skipped.empty() && other.headerOffset < range->second &&
                   range->first < other.dataOffset + other.dataLength;
        });
        require(sharesBytes, "an intact entry is skipped", record.name + ": " + record.skipped);
    }
}

// Every name is written back once at most, whatever number of records the archive gave it.
void requireOneRecordOfEachName(const ZipReadResult& read) {
    std::set<std::string> names;
    for (const ZipRecord& record : read.records)
        require(names.insert(record.name).second, "a name is written back twice", record.name);
}

// What a save writes of an archive it read: the entries read, then those kept as stored.
std::vector<std::uint8_t> writeBack(const ZipReadResult& read, const std::uint8_t* bytes) {
    Diagnostics said;
    const ZipWriteResult written = writeZip(read.entries, keptAsStored(read, bytes), &said);
    require(written.ok, "an archive read cannot be written back",
            said.empty() ? std::string() : said.front().message);
    return written.bytes;
}

// Every buffer handed over holds at most twice its bytes and a few more, so that many small
// entries hold what they unpack to and no more.
void requireBuffersHoldTheirBytes(const ZipReadResult& read) {
    const auto holdsItsBytes = [](const std::vector<std::uint8_t>& buffer) {
        return buffer.capacity() <= 2 * buffer.size() + 64;
    };
    for (const ZipEntry& entry : read.entries)
        require(holdsItsBytes(entry.data), "an entry's buffer holds more than twice its bytes", entry.name);
    for (const ZipRecord& record : read.records)
        require(holdsItsBytes(record.unpacked), "a record's buffer holds more than twice its bytes", record.name);
}

std::string entryNames(const std::vector<ZipEntry>& entries) {
    std::string names;
    for (const ZipEntry& entry : entries) names += entry.name + " ";
    return names;
}

void check(const std::uint8_t* data, std::size_t size) {
    Diagnostics said;
    const ZipReadResult read = readZip(data, size, &said, kProjectZipLimits);
    if (!read.ok) return;
    requireBuffersHoldTheirBytes(read);
    requireIntactEntriesRead(read, data, size);
    const std::vector<std::uint8_t> saved = writeBack(read, data);
    const ZipReadResult again = readZip(saved.data(), saved.size(), &said, kProjectZipLimits);
    require(again.ok, "an archive written back cannot be read");
    requireOneRecordOfEachName(again);
    for (const ZipEntry& entry : read.entries) {
        const auto found = std::find_if(again.entries.begin(), again.entries.end(),
                                        [&](const ZipEntry& e) { return e.name == entry.name; });
        require(found != again.entries.end(), "an entry read is lost by writing the archive back",
                entry.name + " (read again: " + entryNames(again.entries) + ")");
        require(found->data == entry.data, "an entry read changes by writing the archive back", entry.name);
    }
    const std::vector<ZipStoredEntry> kept = keptAsStored(read, data), keptAgain = keptAsStored(again, saved.data());
    for (const ZipStoredEntry& entry : kept) {
        const auto found = std::find_if(keptAgain.begin(), keptAgain.end(),
                                        [&](const ZipStoredEntry& e) { return e.name == entry.name; });
        require(found != keptAgain.end(), "an entry kept as stored is lost by writing the archive back", entry.name);
        require(sameStored(entry, *found), "an entry kept as stored changes by writing the archive back", entry.name);
    }
    require(writeBack(again, saved.data()) == saved, "writing the archive back twice gives two archives");
}

}  // namespace
}  // namespace tavi::tm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavi::tm::fuzz::check(data, size);
    return 0;
}

#ifdef TAVI_FUZZING
TAVI_ZIP_FIELD_MUTATOR
#endif
