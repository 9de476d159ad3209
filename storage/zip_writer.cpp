#include "storage/zip_writer.h"

#include <string>
#include <string_view>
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
                        std::uint32_t payloadSize, std::uint32_t size, std::uint16_t nameLength) {
    appendU16LE(out, kVersion);
    appendU16LE(out, kFlagUtf8);
    appendU16LE(out, method);
    appendU16LE(out, 0);  // time
    appendU16LE(out, kDosDate);
    appendU32LE(out, crc);
    appendU32LE(out, payloadSize);
    appendU32LE(out, size);
    appendU16LE(out, nameLength);
    appendU16LE(out, 0);  // extra length
}

}  // namespace

ZipWriteResult writeZip(const std::vector<ZipEntry>& entries, Diagnostics* diagnostics) {
    if (entries.size() >= kMaxEntries)
        return writeFailed(diagnostics, "zip-too-large", "", "Too many entries for a zip without Zip64");

    std::vector<std::uint8_t> archive;
    std::vector<std::uint8_t> directory;
    std::unordered_set<std::string_view> names;
    for (const ZipEntry& entry : entries) {
        std::string pointer = "/" + entry.name;
        if (!isSafeZipName(entry.name)) return writeFailed(diagnostics, "zip-unsafe-name", pointer, "Unsafe entry name");
        if (!names.insert(entry.name).second)
            return writeFailed(diagnostics, "zip-duplicate-name", pointer, "Two entries share a name");

        std::vector<std::uint8_t> compressed;
        if (entry.deflate) compressed = deflateFixed(entry.data.data(), entry.data.size());
        const bool deflated = entry.deflate && compressed.size() < entry.data.size();
        const std::vector<std::uint8_t>& payload = deflated ? compressed : entry.data;
        const std::uint16_t method = deflated ? zip_method::Deflated : zip_method::Stored;

        const std::uint64_t offset = archive.size();
        if (entry.data.size() >= kZip64Threshold || offset >= kZip64Threshold ||
            offset + payload.size() >= kZip64Threshold)
            return writeFailed(diagnostics, "zip-too-large", pointer, "Too large for a zip without Zip64");

        const std::uint32_t crc = crc32(entry.data.data(), entry.data.size());
        const auto nameLength = std::uint16_t(entry.name.size());
        appendU32LE(archive, zip_signature::LocalHeader);
        appendCommonFields(archive, method, crc, std::uint32_t(payload.size()), std::uint32_t(entry.data.size()),
                           nameLength);
        archive.insert(archive.end(), entry.name.begin(), entry.name.end());
        archive.insert(archive.end(), payload.begin(), payload.end());

        appendU32LE(directory, zip_signature::CentralRecord);
        appendU16LE(directory, kVersion);  // made by
        appendCommonFields(directory, method, crc, std::uint32_t(payload.size()), std::uint32_t(entry.data.size()),
                           nameLength);
        appendU16LE(directory, 0);  // comment length
        appendU16LE(directory, 0);  // disk number
        appendU16LE(directory, 0);  // internal attributes
        appendU32LE(directory, 0);  // external attributes
        appendU32LE(directory, std::uint32_t(offset));
        directory.insert(directory.end(), entry.name.begin(), entry.name.end());
    }
    if (archive.size() + directory.size() >= kZip64Threshold)
        return writeFailed(diagnostics, "zip-too-large", "", "Too large for a zip without Zip64");

    const auto directoryOffset = std::uint32_t(archive.size());
    archive.insert(archive.end(), directory.begin(), directory.end());
    appendU32LE(archive, zip_signature::EndRecord);
    appendU16LE(archive, 0);  // this disk
    appendU16LE(archive, 0);  // disk of the central directory
    appendU16LE(archive, std::uint16_t(entries.size()));
    appendU16LE(archive, std::uint16_t(entries.size()));
    appendU32LE(archive, std::uint32_t(directory.size()));
    appendU32LE(archive, directoryOffset);
    appendU16LE(archive, 0);  // comment length
    return {true, std::move(archive)};
}

}  // namespace tavi::tm
