#include "documents/project/package.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "storage/json/json_parser.h"
#include "storage/json/json_writer.h"
#include "storage/key_hash.h"
#include "storage/key_positions.h"
#include "storage/sha256.h"
#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_reader.h"
#include "storage/zip/zip_writer.h"

namespace tavi::tm {
namespace {

constexpr std::string_view kAssetPrefix = "assets/";
constexpr std::string_view kAssetRefPrefix = "asset:";
constexpr std::size_t kSha256HexLength = 64;

bool isJsonBlank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string hashOf(const std::vector<std::uint8_t>& bytes) { return sha256Hex(bytes.data(), bytes.size()); }

// The name in lower case of an asset entry that gives its hash with upper-case hex digits (as
// some tools write a hash); nothing for every other name.
std::optional<std::string> lowerCaseAssetName(std::string_view name) {
    if (!name.starts_with(kAssetPrefix) || name.size() != kAssetPrefix.size() + kSha256HexLength) return std::nullopt;
    std::string lower(name);
    bool upper = false;
    for (std::size_t i = kAssetPrefix.size(); i < lower.size(); ++i) {
        char& c = lower[i];
        if (c >= 'A' && c <= 'F') {
            c = static_cast<char>(c - 'A' + 'a');
            upper = true;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return std::nullopt;
        }
    }
    if (!upper) return std::nullopt;
    return lower;
}

}  // namespace

void readAssetNamesInLowerCase(std::vector<ZipEntry>& entries, std::vector<ZipRecord>& records, Diagnostics* sink) {
    // The name each upper-case asset name is read by: its lower-case form, or itself where another
    // record holds that (named so in the archive, or an earlier name read so). The words go in the
    // archive's order, once for each name, at the name the archive gives.
    std::unordered_map<std::string, std::string, KeyHasher, std::equal_to<>> readAs;
    std::vector<std::pair<std::string, bool>> words;  // the pointer, and whether the name is read in lower case
    std::unordered_set<std::string, KeyHasher, std::equal_to<>> held;
    for (const ZipRecord& record : records) {
        std::optional<std::string> lower = lowerCaseAssetName(record.name);
        if (!lower || readAs.contains(record.name)) continue;
        if (held.empty())
            for (const ZipRecord& other : records) held.insert(other.name);
        const bool read = held.insert(*lower).second;
        readAs.emplace(record.name, read ? std::move(*lower) : record.name);
        words.emplace_back("/" + record.name, read);
    }
    if (readAs.empty()) return;

    if (sink != nullptr) {
        // What the archive's reader said of an entry read so points at the name read.
        std::unordered_map<std::string, std::string, KeyHasher, std::equal_to<>> pointers;
        for (const auto& [name, as] : readAs)
            if (as != name) pointers.emplace("/" + name, "/" + as);
        for (Diagnostic& d : *sink)
            if (const auto found = pointers.find(d.pointer); found != pointers.end()) d.pointer = found->second;
        for (const auto& [pointer, read] : words)
            addWarning(sink, "asset-name-case", pointer, std::string(read ? kAssetNameReadInLowerCase : kAssetNameHeldInLowerCase));
    }
    for (ZipRecord& record : records)
        if (const auto found = readAs.find(record.name); found != readAs.end()) record.name = found->second;
    for (ZipEntry& entry : entries)
        if (const auto found = readAs.find(entry.name); found != readAs.end()) entry.name = found->second;
}

std::span<const std::uint8_t> skipByteOrderMark(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return bytes.subspan(3);
    return bytes;
}

std::optional<Package> packageFromEntries(std::vector<ZipEntry>&& entries, const std::string& documentName,
                                          Diagnostics* sink) {
    Package package;
    package.documentName = documentName;
    bool haveDocument = false;
    for (ZipEntry& entry : entries) {
        const std::string pointer = "/" + entry.name;
        if (entry.name == documentName) {
            std::optional<JsonValue> document = parseDocumentText(entry.data, pointer, sink);
            if (!document) return std::nullopt;
            package.document = std::move(*document);
            haveDocument = true;
            continue;
        }
        const std::string_view name = entry.name;
        if (isAssetEntryName(name)) {
            if (hashOf(entry.data) != name.substr(kAssetPrefix.size())) {
                addWarning(sink, "asset-corrupt", pointer, std::string(kAssetCorruptKept));
                continue;
            }
            entry.name.erase(0, kAssetPrefix.size());
            entry.deflate = false;
            package.assets.push_back(std::move(entry));
            continue;
        }
        package.otherEntries.push_back(std::move(entry));
    }
    if (!haveDocument) {
        addError(sink, "document-missing", "/" + documentName, "The archive has no " + documentName);
        return std::nullopt;
    }
    return package;
}

bool isAssetEntryName(std::string_view name) {
    return name.starts_with(kAssetPrefix) && isSha256Name(name.substr(kAssetPrefix.size()));
}

bool isSha256Name(std::string_view text) {
    return text.size() == kSha256HexLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::optional<JsonValue> parseDocumentText(std::span<const std::uint8_t> bytes, const std::string& pointer,
                                           Diagnostics* sink) {
    const std::span<const std::uint8_t> body = skipByteOrderMark(bytes);
    const std::string text(body.begin(), body.end());
    JsonParser parser(text);
    JsonValue value;
    std::string message;
    if (!parseJsonDocument(parser, value, message)) {
        addError(sink, "document-unreadable", pointer, "The document is not valid JSON: " + message);
        return std::nullopt;
    }
    return value;
}

std::vector<std::size_t> takeWholeLaterAssets(std::vector<ZipEntry>& entries, const std::vector<ZipRecord>& records,
                                              Diagnostics* sink) {
    std::vector<std::size_t> taken;
    // Only a name some later record was read whole for is looked at, so a file without repeated
    // names hashes nothing here.
    std::unordered_map<std::string_view, std::vector<std::size_t>, KeyHasher> later;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!records[i].unpacked.empty() && isAssetEntryName(records[i].name)) later[records[i].name].push_back(i);
    if (later.empty()) return taken;
    for (ZipEntry& entry : entries) {
        const auto found = later.find(entry.name);
        if (found == later.end()) continue;
        const std::string_view hash = std::string_view(entry.name).substr(kAssetPrefix.size());
        if (hashOf(entry.data) == hash) continue;
        for (const std::size_t i : found->second) {
            if (hashOf(records[i].unpacked) != hash) continue;
            addWarning(sink, "asset-corrupt", "/" + entry.name, std::string(kAssetCorruptLeftOut));
            entry.data = records[i].unpacked;
            entry.deflate = records[i].method == zip_method::Deflated;
            taken.push_back(i);
            break;
        }
    }
    return taken;
}

bool isWholeLaterRecord(const ZipRecord& record) {
    return record.skipped == kZipSecondOfAName && !record.unpacked.empty();
}

std::string laterDocumentWords(const std::string& name, bool readBefore) {
    // A record of the name before the one read was passed over only for its spelling (a leading
    // "./" or backslashes): the one named exactly is open, wherever it lies.
    if (!readBefore)
        return "Another " + name + ", named otherwise in the archive; the " + name +
               " named exactly is the one open, and a save leaves this one out";
    return "A later " + name + ", as an update by another tool leaves it; the first " + name +
           " is the one open, and a save leaves this later one out";
}

void tellLaterDocuments(const std::vector<ZipRecord>& records, const std::string& documentName, Diagnostics* sink) {
    if (sink == nullptr) return;
    // The reader tells the skipped records of a name in directory order: each is matched in turn.
    const std::string pointer = "/" + documentName;
    const std::string said = std::string(kZipSecondOfAName) + "; skipped";
    auto next = sink->begin();
    bool readYet = false;
    for (const ZipRecord& record : records) {
        if (record.name != documentName) continue;
        if (record.skipped.empty()) readYet = true;
        if (record.skipped != kZipSecondOfAName) continue;
        next = std::find_if(next, sink->end(), [&](const Diagnostic& d) { return d.pointer == pointer && d.message == said; });
        if (next == sink->end()) return;
        if (isWholeLaterRecord(record)) next->message = laterDocumentWords(documentName, readYet);
        ++next;
    }
}

bool reportSkippedDocument(const std::vector<ZipRecord>& records, const std::string& documentName, Diagnostics* sink) {
    const ZipRecord* record = findZipRecord(records, documentName);
    if (record == nullptr || record->skipped.empty()) return false;
    addError(sink, "document-damaged", "/" + documentName,
             "The archive's " + documentName + " is damaged: " + record->skipped);
    return true;
}

std::optional<Package> readPackage(std::span<const std::uint8_t> bytes, const std::string& documentName,
                                   Diagnostics* sink, const ZipLimits& limits) {
    if (isZipMagic(bytes.data(), bytes.size())) {
        ZipReadResult archive = readZip(bytes.data(), bytes.size(), sink, limits);
        if (!archive.ok || reportSkippedDocument(archive.records, documentName, sink)) return std::nullopt;
        readAssetNamesInLowerCase(archive.entries, archive.records, sink);
        takeWholeLaterAssets(archive.entries, archive.records, sink);
        std::optional<Package> package = packageFromEntries(std::move(archive.entries), documentName, sink);
        // An asset that is not what its name says is written back as the archive stored it.
        if (package)
            for (const ZipRecord& record : archive.records)
                if (record.skipped.empty() && isAssetEntryName(record.name) &&
                    findPackageAsset(*package, record.name.substr(kAssetPrefix.size())) == nullptr)
                    keepStoredEntry(*package, storedEntryOf(bytes.data(), record));
        return package;
    }

    const std::span<const std::uint8_t> body = skipByteOrderMark(bytes);
    const auto first = std::find_if_not(body.begin(), body.end(), isJsonBlank);
    if (first == body.end() || *first != '{') {
        addError(sink, "package-unreadable", "", "Neither a JSON document nor a zip archive");
        return std::nullopt;
    }
    std::optional<JsonValue> document = parseDocumentText(bytes, "", sink);
    if (!document) return std::nullopt;
    Package package;
    package.documentName = documentName;
    package.document = std::move(*document);
    return package;
}

std::optional<std::vector<std::uint8_t>> writePackage(const Package& package, Diagnostics* sink) {
    std::string text = toPrettyJson(package.document);
    if (package.assets.empty() && package.otherEntries.empty() && package.storedEntries.empty())
        return std::vector<std::uint8_t>(text.begin(), text.end());

    std::vector<const ZipEntry*> sorted;
    sorted.reserve(package.assets.size());
    for (const ZipEntry& asset : package.assets) sorted.push_back(&asset);
    std::sort(sorted.begin(), sorted.end(), [](const ZipEntry* a, const ZipEntry* b) { return a->name < b->name; });

    std::vector<ZipEntry> entries;
    entries.reserve(1 + sorted.size() + package.otherEntries.size());
    entries.push_back({package.documentName, std::vector<std::uint8_t>(text.begin(), text.end()), true});
    text = {};
    for (const ZipEntry* asset : sorted) {
        if (!isSha256Name(asset->name)) {
            addError(sink, "asset-name", "/" + asset->name, "An asset is named by the sha256 of its data");
            return std::nullopt;
        }
        entries.push_back({std::string(kAssetPrefix) + asset->name, asset->data, false});
    }
    entries.insert(entries.end(), package.otherEntries.begin(), package.otherEntries.end());

    ZipWriteResult archive = writeZip(entries, package.storedEntries, sink);
    if (!archive.ok) return std::nullopt;
    return std::move(archive.bytes);
}

void keepStoredEntry(Package& package, const ZipStoredEntry& entry) {
    const std::string_view name = entry.name;
    if (name.starts_with(kAssetPrefix) && findPackageAsset(package, name.substr(kAssetPrefix.size())) != nullptr) return;
    const auto sameName = [&](const auto& other) { return other.name == name; };
    if (std::any_of(package.otherEntries.begin(), package.otherEntries.end(), sameName) ||
        std::any_of(package.storedEntries.begin(), package.storedEntries.end(), sameName))
        return;
    package.storedEntries.push_back(entry);
}

void keepStoredEntries(Package& package, const std::vector<ZipStoredEntry>& entries) {
    std::unordered_set<std::string, KeyHasher, std::equal_to<>> held;
    for (const ZipEntry& asset : package.assets) held.insert(std::string(kAssetPrefix) + asset.name);
    for (const ZipEntry& entry : package.otherEntries) held.insert(entry.name);
    for (const ZipStoredEntry& entry : package.storedEntries) held.insert(entry.name);
    for (const ZipStoredEntry& entry : entries)
        if (held.insert(entry.name).second) package.storedEntries.push_back(entry);
}

void keepAssets(Package& package, const std::vector<ZipEntry>& assets) {
    package.assets.reserve(package.assets.size() + assets.size());  // so the names viewed below stay put
    KeyPositions names;
    names.reserve(package.assets.size() + assets.size());
    for (const ZipEntry& asset : package.assets) names.tryEmplace(asset.name, 0);
    for (const ZipEntry& asset : assets)
        if (names.tryEmplace(asset.name, 0).second) package.assets.push_back({asset.name, asset.data, false});
}

std::string assetRefFor(Package& package, std::vector<std::uint8_t>&& bytes) {
    std::string name = hashOf(bytes);
    if (findPackageAsset(package, name) == nullptr) package.assets.push_back({name, std::move(bytes), false});
    return std::string(kAssetRefPrefix) + name;
}

const std::vector<std::uint8_t>* findPackageAsset(const Package& package, std::string_view name) {
    for (const ZipEntry& asset : package.assets)
        if (asset.name == name) return &asset.data;
    return nullptr;
}

}  // namespace tavi::tm
