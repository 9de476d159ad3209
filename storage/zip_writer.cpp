#include "storage/zip_writer.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "storage/crc32.h"
#include "storage/deflate.h"
#include "storage/zip_bytes.h"
#include "storage/zip_name.h"

namespace tavi::tm {
namespace {

constexpr std::uint16_t kVersion = 20;        // 2.0: deflate, no Zip64
constexpr std::uint16_t kFlagUtf8 = 0x0800;   // names are UTF-8
constexpr std::uint16_t kDosDate = 0x0021;    // 1 January 1980, the earliest a zip can say
constexpr std::uint64_t kZip64Threshold = 0xFFFFFFFF;
constexpr std::size_t kMaxEntries = 0xFFFF;

ZipWriteResult writeFailed(Diagnostics* diagnostics, const char* code, std::string pointer, const char* message) {
    addError(diagnostics, code, std::move(pointer), message);
    return {};
}

// The fields a local header and a central record share, from "version needed" to the extra length.
void appendCommonFields(std::vector<std::uint8_t>& out, std::uint16_t method, std::uint32_t crc,
                        std::uint32_t payloadSize, std::uint32_t size, std::uint16_t nameLength,
                        std::uint16_t flags = kFlagUtf8) {
    appendU16LE(out, kVersion);
    appendU16LE(out, flags);
    appendU16LE(out, method);
    appendU16LE(out, 0);  // time
    appendU16LE(out, kDosDate);
    appendU32LE(out, crc);
    appendU32LE(out, payloadSize);
    appendU32LE(out, size);
    appendU16LE(out, nameLength);
    appendU16LE(out, 0);  // extra length
}

// The archive as it grows: local records and their data, and the central directory to follow.
class ArchiveBuilder {
public:
    explicit ArchiveBuilder(Diagnostics* diagnostics) : diagnostics_(diagnostics) {}

    // Adds one entry whose payload is what the archive stores; false after an Error.
    bool add(const std::string& name, std::uint16_t method, std::uint32_t crc, std::uint64_t size,
             const std::vector<std::uint8_t>& payload) {
        if (!admit(name, size, payload.size())) return false;
        const std::uint64_t offset = archive_.size();
        const auto nameLength = std::uint16_t(name.size());
        appendU32LE(archive_, zip_signature::LocalHeader);
        appendCommonFields(archive_, method, crc, std::uint32_t(payload.size()), std::uint32_t(size), nameLength);
        archive_.insert(archive_.end(), name.begin(), name.end());
        archive_.insert(archive_.end(), payload.begin(), payload.end());
        addCentralRecord(name, kFlagUtf8, method, crc, std::uint32_t(payload.size()), std::uint32_t(size), offset);
        return true;
    }

    // Adds an entry kept with the bytes from where its header should be, written as they were in
    // place of a fresh header; one with no such bytes points at the directory, where no header is.
    bool addWithHeader(const ZipStoredEntry& entry) {
        if (!admit(entry.name, entry.size, entry.stored.size())) return false;
        const std::uint64_t offset = archive_.size();
        archive_.insert(archive_.end(), entry.stored.begin(), entry.stored.end());
        if (entry.stored.empty()) atDirectory_.push_back(directory_.size() + kCentralOffsetField);
        addCentralRecord(entry.name, entry.flags, entry.method, entry.crc, entry.compressedSize, entry.size, offset);
        return true;
    }

    ZipWriteResult finish() {
        if (archive_.size() + directory_.size() >= kZip64Threshold) {
            fail("zip-too-large", "", "Too large for a zip without Zip64");
            return {};
        }
        const auto directoryOffset = std::uint32_t(archive_.size());
        for (const std::size_t field : atDirectory_) {
            std::vector<std::uint8_t> offset;
            appendU32LE(offset, directoryOffset);
            std::copy(offset.begin(), offset.end(), directory_.begin() + std::ptrdiff_t(field));
        }
        archive_.insert(archive_.end(), directory_.begin(), directory_.end());
        appendU32LE(archive_, zip_signature::EndRecord);
        appendU16LE(archive_, 0);  // this disk
        appendU16LE(archive_, 0);  // disk of the central directory
        appendU16LE(archive_, std::uint16_t(count_));
        appendU16LE(archive_, std::uint16_t(count_));
        appendU32LE(archive_, std::uint32_t(directory_.size()));
        appendU32LE(archive_, directoryOffset);
        appendU16LE(archive_, 0);  // comment length
        return {true, std::move(archive_)};
    }

private:
    // Where a central record holds its local header's offset.
    static constexpr std::size_t kCentralOffsetField = 42;

    // Whether an entry of that name and sizes may follow the ones written; false after an Error.
    bool admit(const std::string& name, std::uint64_t size, std::uint64_t stored) {
        std::string pointer = "/" + name;
        if (!isSafeZipName(name)) return fail("zip-unsafe-name", std::move(pointer), "Unsafe entry name");
        if (!names_.insert(name).second) return fail("zip-duplicate-name", std::move(pointer), "Two entries share a name");
        const std::uint64_t offset = archive_.size();
        if (size >= kZip64Threshold || offset >= kZip64Threshold || offset + stored >= kZip64Threshold)
            return fail("zip-too-large", std::move(pointer), "Too large for a zip without Zip64");
        return true;
    }

    void addCentralRecord(const std::string& name, std::uint16_t flags, std::uint16_t method, std::uint32_t crc,
                          std::uint32_t storedSize, std::uint32_t size, std::uint64_t offset) {
        appendU32LE(directory_, zip_signature::CentralRecord);
        appendU16LE(directory_, kVersion);  // made by
        appendCommonFields(directory_, method, crc, storedSize, size, std::uint16_t(name.size()), flags);
        appendU16LE(directory_, 0);  // comment length
        appendU16LE(directory_, 0);  // disk number
        appendU16LE(directory_, 0);  // internal attributes
        appendU32LE(directory_, 0);  // external attributes
        appendU32LE(directory_, std::uint32_t(offset));
        directory_.insert(directory_.end(), name.begin(), name.end());
        ++count_;
    }

    bool fail(const char* code, std::string pointer, const char* message) {
        addError(diagnostics_, code, std::move(pointer), message);
        return false;
    }

    Diagnostics* diagnostics_;
    std::vector<std::uint8_t> archive_;
    std::vector<std::uint8_t> directory_;
    std::unordered_set<std::string> names_;
    std::vector<std::size_t> atDirectory_;  // offset fields of records that point at the directory
    std::size_t count_ = 0;
};

}  // namespace

ZipWriteResult writeZip(const std::vector<ZipEntry>& entries, Diagnostics* diagnostics) {
    return writeZip(entries, {}, diagnostics);
}

ZipWriteResult writeZip(const std::vector<ZipEntry>& entries, const std::vector<ZipStoredEntry>& storedEntries,
                        Diagnostics* diagnostics) {
    if (entries.size() + storedEntries.size() >= kMaxEntries)
        return writeFailed(diagnostics, "zip-too-large", "", "Too many entries for a zip without Zip64");

    ArchiveBuilder archive(diagnostics);
    for (const ZipEntry& entry : entries) {
        std::vector<std::uint8_t> compressed;
        if (entry.deflate) compressed = deflateFixed(entry.data.data(), entry.data.size());
        const bool deflated = entry.deflate && compressed.size() < entry.data.size();
        const std::uint32_t crc = crc32(entry.data.data(), entry.data.size());
        if (!archive.add(entry.name, deflated ? zip_method::Deflated : zip_method::Stored, crc, entry.data.size(),
                         deflated ? compressed : entry.data))
            return {};
    }
    for (const ZipStoredEntry& entry : storedEntries)
        if (!entry.withHeader && !archive.add(entry.name, entry.method, entry.crc, entry.size, entry.stored)) return {};
    // Entries kept from their header on come last: one whose data ran past its archive may claim
    // more than its bytes, and must not reach over an entry whose bytes were found.
    for (const ZipStoredEntry& entry : storedEntries)
        if (entry.withHeader && !archive.addWithHeader(entry)) return {};
    return archive.finish();
}

}  // namespace tavi::tm
