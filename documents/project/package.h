#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/diagnostics.h"
#include "storage/json/json_value.h"
#include "storage/zip/zip_entry.h"
#include "storage/zip/zip_reader.h"

namespace tavi::tm {

/// A document with the assets it refers to: on disk either the document's JSON text alone, or a
/// zip holding the document, each asset under "assets/" and its SHA-256, and whatever else the
/// archive carried. An asset's name is always the SHA-256 hex of its data, and names are unique.
struct Package {
    std::string documentName = "instance.json";  ///< archive entry that holds the document
    JsonValue document;
    std::vector<ZipEntry> assets;        ///< bare 64-digit names, stored uncompressed
    std::vector<ZipEntry> otherEntries;  ///< carried along as read, in archive order
    /// Entries written back exactly as another archive stored them, after all the others: audio
    /// this build could not read, kept so that a save never leaves out what the opened file held.
    std::vector<ZipStoredEntry> storedEntries;
};

/// True for exactly 64 characters of 0-9 and a-f.
bool isSha256Name(std::string_view text);

/// True for "assets/" followed by a SHA-256 name: the entry of an asset.
bool isAssetEntryName(std::string_view name);

/// Reads the name of an asset entry that gives its hash in upper-case hex digits in lower case,
/// as saves write it, entry and records alike, and says so at the name the archive gives; later
/// words about the entry point at the name read. Where a record of the archive already has the
/// name in lower case, that one is the asset, and the other is said to be kept, not read, and is
/// carried along as any other entry.
void readAssetNamesInLowerCase(std::vector<ZipEntry>& entries, std::vector<ZipRecord>& records, Diagnostics* sink);

/// What an open says of an asset entry whose name gives its hash in upper-case digits.
inline constexpr std::string_view kAssetNameReadInLowerCase =
    "The asset's name gives its hash in upper-case digits; read in lower case, as saves write it";

/// What it says of one whose name another entry of the archive gives in lower case.
inline constexpr std::string_view kAssetNameHeldInLowerCase =
    "Another entry gives this asset's name in lower case and is the one read; this one is kept, not read";

/// What an open says of an asset entry whose data is not what its name says: written back as the
/// archive stored it, never read as the asset.
inline constexpr std::string_view kAssetCorruptKept = "The asset does not match its name; kept as stored, not read";

/// The text after a leading UTF-8 byte order mark; the whole text when it has none.
std::span<const std::uint8_t> skipByteOrderMark(std::span<const std::uint8_t> bytes);

/// Parses document text, skipping a UTF-8 byte order mark; reports "document-unreadable" at the pointer.
std::optional<JsonValue> parseDocumentText(std::span<const std::uint8_t> bytes, const std::string& pointer,
                                           Diagnostics* sink);

/// Reads a zip package or plain JSON text; nothing when there is no usable document. An asset
/// entry whose data is not what its name says is kept in `storedEntries`, as the archive stored it.
std::optional<Package> readPackage(std::span<const std::uint8_t> bytes, const std::string& documentName,
                                   Diagnostics* sink, const ZipLimits& limits);

/// The package of an archive already read: the entry named `documentName` parsed, assets
/// checked against their names, the rest carried along; nothing when the document is missing or
/// not JSON. An asset not what its name says is told as kept as stored; keeping it is the caller's.
std::optional<Package> packageFromEntries(std::vector<ZipEntry>&& entries, const std::string& documentName,
                                          Diagnostics* sink);

/// What an open says of an asset entry whose data is not what its name says when a later record of
/// that name holds what it says: that one is read, and a save writes only it.
inline constexpr std::string_view kAssetCorruptLeftOut = "The asset does not match its name; a save leaves it out";

/// Where the entry read of an asset's name is not what its name says and a later record of that
/// name was read whole and is, takes that record's data in its place and tells the first as left
/// out. Returns the indices of the records taken.
std::vector<std::size_t> takeWholeLaterAssets(std::vector<ZipEntry>& entries, const std::vector<ZipRecord>& records,
                                              Diagnostics* sink);

/// Whether a record was left out only for the earlier record of its name that was read, while
/// its own entry reads whole: what a tool that updates an archive by adding to it leaves behind.
bool isWholeLaterRecord(const ZipRecord& record);

/// What an open says of a second record of the document's name that reads whole: the first is
/// the one open or, where no record of the name was read before it (`readBefore` false), the one
/// named exactly is; saves leave it out.
std::string laterDocumentWords(const std::string& name, bool readBefore);

/// Says of each later record of the document's name that reads whole what laterDocumentWords says,
/// in place of the reader's words, for an open that keeps nothing else of the archive's records.
void tellLaterDocuments(const std::vector<ZipRecord>& records, const std::string& documentName, Diagnostics* sink);

/// Adds the Error "document-damaged", with the archive reader's reason, when the central directory
/// names the document but its entry was skipped; false, adding nothing, otherwise.
bool reportSkippedDocument(const std::vector<ZipRecord>& records, const std::string& documentName, Diagnostics* sink);

/// Keeps an entry to be written back as it was stored, unless the package already holds one of
/// that name: an asset whose data is whole, or the same entry kept for another slot.
void keepStoredEntry(Package& package, const ZipStoredEntry& entry);

/// Keeps each entry as keepStoredEntry does, with every name looked up once: a file may hold
/// thousands.
void keepStoredEntries(Package& package, const std::vector<ZipStoredEntry>& entries);

/// The file's bytes: indented JSON alone when there is nothing else, else a zip; nothing on failure.
std::optional<std::vector<std::uint8_t>> writePackage(const Package& package, Diagnostics* sink);

/// Adds the assets read before (each name already its hash), each unless one of that name is
/// there, with every name looked up once.
void keepAssets(Package& package, const std::vector<ZipEntry>& assets);

/// Adds the bytes as an asset unless one with the same hash is there; returns "asset:" + hash.
std::string assetRefFor(Package& package, std::vector<std::uint8_t>&& bytes);

/// The bytes of the asset with that name, or null.
const std::vector<std::uint8_t>* findPackageAsset(const Package& package, std::string_view name);

}  // namespace tavi::tm
