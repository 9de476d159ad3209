// The central directory: its records, and what each says of its entry before its bytes are
// looked at.
#include <string>

#include "storage/zip/zip_reading.h"

namespace tavi::tm::zip_reading {
namespace {

constexpr std::size_t kCentralRecordSize = 46;
constexpr std::uint16_t kFlagEncrypted = 0x0001;

// Whether a record's extra fields hold the Zip64 one (header id 1).
bool hasZip64Field(const std::uint8_t* extra, std::size_t length) {
    for (std::size_t at = 0; at + 4 <= length; at += 4 + readU16LE(extra, at + 2))
        if (readU16LE(extra, at) == 0x0001) return true;
    return false;
}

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

}  // namespace

std::optional<Directory> readDirectory(const std::uint8_t* bytes, const EndRecord& end, Diagnostics* diagnostics) {
    // The whole directory first: every entry's data is bounded by the headers that follow it.
    const std::uint64_t directoryEnd = std::uint64_t(end.directoryOffset) + end.directorySize;
    Directory directory;
    directory.records.reserve(end.entryCount);
    directory.headers.reserve(end.entryCount);
    std::uint64_t q = end.directoryOffset;
    for (std::uint32_t i = 0; i < end.entryCount; ++i) {
        if (q + kCentralRecordSize > directoryEnd || readU32LE(bytes, q) != zip_signature::CentralRecord ||
            q + kCentralRecordSize + readU16LE(bytes, q + 28) > directoryEnd)
            return readFails(diagnostics, kUnreadable, "", "Damaged central directory");
        CentralRecord& r = directory.records.emplace_back();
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
            return readFails(diagnostics, kUnsupported, "/" + std::string(r.name), "Zip64 entries are not supported");
        directory.headers.push_back(localOffset);
    }
    return directory;
}

FileRecords listFileRecords(const Directory& directory, std::vector<ZipRecord>& records) {
    FileRecords files;
    records.reserve(directory.records.size());
    files.of.reserve(directory.records.size());
    files.skips.reserve(directory.records.size());
    for (const CentralRecord& r : directory.records) {
        const std::string_view name = r.readName();
        // A folder holds nothing to read; one that holds data all the same is told.
        if (!name.empty() && name.back() == '/' && !r.holdsBytes()) continue;
        ZipRecord& record = records.emplace_back();
        record.name = name;
        record.method = r.method;
        record.crc = r.crc;
        record.size = std::uint32_t(r.size);
        record.flags = r.flags;
        record.compressedSize = std::uint32_t(r.compressedSize);
        record.headerOffset = r.localOffset;
        files.of.push_back(&r);
        files.skips.push_back(refuseByRecord(r));
    }
    return files;
}

}  // namespace tavi::tm::zip_reading
