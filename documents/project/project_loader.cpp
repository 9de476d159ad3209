#include "documents/project/project_loader.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "documents/legacy/legacy_file.h"
#include "documents/project/instance_open.h"
#include "documents/project/package.h"
#include "documents/project/slot_audio.h"
#include "documents/project/unreadable_samples.h"
#include "documents/state/project_state.h"
#include "documents/told/opened_ranges.h"
#include "documents/told/opened_text.h"
#include "engine/edits/unique_ids.h"
#include "engine/factory/factory_sample_source.h"
#include "engine/factory/factory_samples.h"
#include "engine/factory/factory_slots.h"
#include "engine/model/copy_bounded.h"
#include "storage/file_io.h"
#include "storage/json/json_parser.h"
#include "storage/out_of_memory.h"
#include "storage/zip/zip_reader.h"

namespace tavi::tm {
namespace {

// What an open of bytes without a file behind them calls them when it runs out of memory.
constexpr std::string_view kUnnamedProject = "the project";

constexpr std::string_view kOlderDocumentEntry = "project.json";
constexpr std::string_view kNeitherJsonNorZip = "Neither a JSON document nor a zip archive";

// Tries the variants of one factory row against the slot. The first variant whose name matches
// decides for the row: its audio is either the slot's or it is not.
void matchFactoryRow(std::uint32_t row, SampleSlot& slot, const std::vector<std::uint8_t>& fileBytes) {
    const bool layered = factorySamples[row].layered != 0;
    for (std::uint32_t layer = kFactoryLayerWhole; layer <= kFactoryLayerBody; ++layer) {
        if (layered == (layer == kFactoryLayerWhole)) continue;
        const SampleSlot defaults = factorySlotDefaults(row, layer);
        if (std::strcmp(defaults.name, slot.name) != 0) continue;
        if (fetchFactorySample(defaults.factoryKey) == fileBytes)
            copyBounded(slot.factoryKey, defaults.factoryKey, sizeof slot.factoryKey);
        return;
    }
}

// The format a file holds, decided once from its bytes.
enum class FileFormat : std::uint8_t { Current, Older };

// A file's bytes taken apart once: an archive read, or text parsed, and the format they hold.
struct TakenApart {
    FileFormat format = FileFormat::Older;
    std::optional<ZipReadResult> archive;
    JsonValue document;  // the text's document, when it parsed
    bool parsed = false;
    bool unnamed = false;      // a document of ours that lost its "kind", which it was given again
    std::string parseFailure;  // what the parser said of text that is not JSON
};

// A document that names no kind but carries a product and its state is one of ours that lost
// its "kind" (edited by hand, cut short by another tool): read as what it is, not as an empty
// older project.
bool isUnnamedInstance(const JsonValue& document) {
    return document.kind == JsonKind::Object && findJsonMember(document, "kind") == nullptr &&
           findJsonMember(document, "plugin") != nullptr && findJsonMember(document, "state") != nullptr;
}

// Parses the text after a leading byte order mark. Text that does not parse is told as what it
// is: a JSON document that is damaged, or no JSON at all (an archive behind other bytes among
// them), for which the parser's word would name some character instead of the cause.
void parseText(std::span<const std::uint8_t> bytes, TakenApart& file) {
    bytes = skipByteOrderMark(bytes);
    const std::string text(bytes.begin(), bytes.end());
    JsonParser parser(text);
    file.document = JsonValue{};
    file.parsed = parseJsonDocument(parser, file.document, file.parseFailure);
    if (file.parsed) return;
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return;  // blank: the parser says the document is empty
    if (text[first] == '{' || text[first] == '[')
        file.parseFailure = "The document is not valid JSON: " + file.parseFailure;
    else
        file.parseFailure = kNeitherJsonNorZip;
}

// The text parsed once, a leading byte order mark skipped (an editor may write one before either
// format): a document of kind "instance" (or one of ours without its kind) is the current format,
// anything else the older one.
void takeTextApart(std::span<const std::uint8_t> bytes, TakenApart& file) {
    parseText(bytes, file);
    if (file.parsed && isUnnamedInstance(file.document)) {
        file.unnamed = true;
        file.document.members.insert(file.document.members.begin(), JsonMember{"kind", makeJsonStringCopy("instance")});
    }
    if (file.parsed && isInstanceKind(file.document)) {
        file.format = FileFormat::Current;
        return;
    }
    file.format = FileFormat::Older;
}

// An archive of the current format names its document in the central directory, read or not.
FileFormat formatOf(const ZipReadResult& archive) {
    return findZipRecord(archive.records, kInstanceDocumentEntry) != nullptr ? FileFormat::Current : FileFormat::Older;
}

// Where an archive zipped with its folder holds a project's document ("MyProject/instance.json"):
// empty when it holds one at its top, or none anywhere.
std::string documentInAFolder(const std::vector<ZipRecord>& records) {
    const std::string_view documents[] = {kInstanceDocumentEntry, kOlderDocumentEntry};
    for (const std::string_view document : documents)
        if (findZipRecord(records, document) != nullptr) return {};
    for (const std::string_view document : documents)
        for (const ZipRecord& record : records)
            if (record.name.ends_with("/" + std::string(document))) return record.name;
    return {};
}

// Reads an archive's directory and entries once. False, with `failure` set, when it cannot be read.
bool readArchive(std::span<const std::uint8_t> bytes, Diagnostics* sink, TakenApart& file, std::string& failure) {
    file.archive = readZip(bytes.data(), bytes.size(), sink, kProjectZipLimits);
    if (!file.archive->ok) {
        failure = joinDiagnosticMessages(*sink);
        return false;
    }
    return true;
}

// Takes the bytes apart once and decides their format: an archive is the current format when it
// names its document (a damaged document is reported as such), text when it is a document of ours.
bool takeApart(std::span<const std::uint8_t> bytes, Diagnostics* sink, TakenApart& file, std::string& failure) {
    if (!isZipMagic(bytes.data(), bytes.size())) {
        takeTextApart(bytes, file);
        return true;
    }
    if (!readArchive(bytes, sink, file, failure)) return false;
    file.format = formatOf(*file.archive);
    if (std::string nested = documentInAFolder(file.archive->records); !nested.empty()) {
        const std::string document = nested.substr(nested.rfind('/') + 1);
        makeValidUtf8(nested);  // the words are shown, and a name in an archive may be any bytes
        failure = "The archive holds " + document + " in a folder, as " + nested +
                  ", not at its top: zip the files in the project's folder, not the folder";
        return false;
    }
    return true;
}

// An older project carries nothing over: the next save writes a plain current project.
void forgetOpenedDocument(SamplePool& pool) {
    pool.openedDocument = JsonValue{};
    pool.preservedFields.clear();
    pool.keptValues.clear();
    pool.keptNotes.clear();
    pool.keptEntries.clear();
    pool.keptStoredEntries.clear();
    pool.keptAssets.clear();
}

// The slots' audio, and what the current format keeps for the next save.
bool finishRead(std::optional<InstanceRead>& instance, const OpenedSlots& slots, std::span<const std::uint8_t> bytes,
                Project& project, SamplePool& pool, std::uint64_t replacedSeed, Diagnostics* sink,
                std::string& failure) {
    if (!loadOpenedSlotAudio(project, slots, bytes, pool, sink)) {
        failure = kAudioTooLargeError;
        return false;
    }
    if (instance)
        keepInstanceDocument(*instance, project, pool, replacedSeed, sink);
    else
        forgetOpenedDocument(pool);
    return true;
}

// Hands what was taken apart to its format's reader; both say where each slot's audio comes from,
// and the read ends in one place.
bool readFile(TakenApart& file, std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool,
              std::uint64_t replacedSeed, Diagnostics* sink, std::string& failure) {
    OpenedSlots slots;
    std::optional<InstanceRead> instance;
    if (file.format == FileFormat::Current) {
        if (file.archive) {
            instance = instanceOfArchive(std::move(file.archive->entries), file.archive->records, bytes, pool, sink,
                                         failure);
            if (!instance) return false;
        } else {
            if (file.unnamed)
                addWarning(sink, "missing-kind", "/kind",
                           "The document names no kind; read as a Tavimorra state, as its members say");
            instance.emplace();
            instance->package.documentName = kInstanceDocumentEntry;
            instance->package.document = std::move(file.document);
            instance->bytes = bytes;
        }
        if (!readInstance(*instance, project, slots, sink, failure)) return false;
    } else if (file.archive) {
        tellLaterDocuments(file.archive->records, std::string(kOlderDocumentEntry), sink);
        if (!readLegacyArchive(file.archive->entries, bytes, project, slots, sink, failure)) return false;
    } else {
        if (!file.parsed) {
            failure = file.parseFailure;
            return false;
        }
        if (!readLegacyText(file.document, bytes, project, slots, sink, failure)) return false;
    }
    return finishRead(instance, slots, bytes, project, pool, replacedSeed, sink, failure);
}

// One format's road into the project and pool as they are, whatever the bytes hold. Text is
// parsed after a byte order mark; the current format reports a document that is not JSON as
// unreadable.
bool openAs(FileFormat format, std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool,
            std::uint64_t replacedSeed, Diagnostics* diagnostics, std::string& error) {
    Diagnostics own;
    Diagnostics* sink = diagnostics != nullptr ? diagnostics : &own;
    TakenApart file;
    file.format = format;
    if (isZipMagic(bytes.data(), bytes.size())) {
        if (!readArchive(bytes, sink, file, error)) return false;
    } else if (format == FileFormat::Older) {
        parseText(bytes, file);
    } else {
        std::optional<Package> package = readPackage(bytes, kInstanceDocumentEntry, sink, kProjectZipLimits);
        if (!package) {
            error = joinDiagnosticMessages(*sink);
            return false;
        }
        file.document = std::move(package->document);
        file.parsed = true;
    }
    return readFile(file, bytes, project, pool, replacedSeed, sink, error);
}

// Opens the bytes of the file called `name` (the name only says which file ran out of memory).
bool openProjectBytes(std::span<const std::uint8_t> bytes, std::string_view name, Project& project, SamplePool& pool,
                      std::string* error, Diagnostics* diagnostics) {
    try {
        std::unique_ptr<Project> fresh = makeProjectRecord();
        SamplePool freshPool;
        Diagnostics own;
        Diagnostics* sink = diagnostics != nullptr ? diagnostics : &own;
        std::string failure;
        TakenApart file;
        if (!takeApart(bytes, sink, file, failure) ||
            !readFile(file, bytes, *fresh, freshPool, project.seed, sink, failure)) {
            if (error != nullptr) *error = !failure.empty() ? failure : joinDiagnosticMessages(*sink);
            return false;
        }
        // An instance document's numbers were brought into range as it was read.
        if (file.format == FileFormat::Older) bringOpenedPartIntoRange(fresh->part, OpenedForm::Legacy, sink);
        assignUniqueSampleIds(*fresh);
        tieUnreadableSamples(*fresh, freshPool);
        fillFactorySampleNames(fresh->slots, fresh->slotCount, freshPool);
        // Nothing below allocates or can fail, so the caller never sees half a project.
        project = *fresh;
        pool.openedDocument = std::move(freshPool.openedDocument);
        pool.preservedFields = std::move(freshPool.preservedFields);
        pool.keptValues = std::move(freshPool.keptValues);
        pool.keptNotes = std::move(freshPool.keptNotes);
        pool.openedKitLoads = freshPool.openedKitLoads;
        pool.keptEntries = std::move(freshPool.keptEntries);
        pool.keptStoredEntries = std::move(freshPool.keptStoredEntries);
        pool.keptAssets = std::move(freshPool.keptAssets);
        pool.unreadableSamples = std::move(freshPool.unreadableSamples);
        pool.samples = std::move(freshPool.samples);
        return true;
    } catch (const std::bad_alloc&) {
        if (error != nullptr) *error = notEnoughMemoryToOpen(name);
        return false;
    }
}

}  // namespace

bool loadProjectFile(const std::string& path, Project& project, SamplePool& pool, std::string* error,
                     Diagnostics* diagnostics) {
    try {
        std::vector<std::uint8_t> bytes;
        if (!readWholeFile(path, bytes)) {
            if (error != nullptr) *error = "cannot open " + path;
            return false;
        }
        return openProjectBytes(bytes, path, project, pool, error, diagnostics);
    } catch (const std::bad_alloc&) {
        if (error != nullptr) *error = notEnoughMemoryToOpen(path);
        return false;
    }
}

bool loadProjectBytes(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool, std::string* error,
                      Diagnostics* diagnostics) {
    return openProjectBytes(bytes, kUnnamedProject, project, pool, error, diagnostics);
}

bool isInstanceDocument(std::span<const std::uint8_t> bytes) {
    Diagnostics dropped;
    std::string failure;
    TakenApart file;
    return takeApart(bytes, &dropped, file, failure) && file.format == FileFormat::Current;
}

bool loadInstanceProject(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool,
                         std::uint64_t replacedSeed, Diagnostics* diagnostics, std::string& error) {
    return openAs(FileFormat::Current, bytes, project, pool, replacedSeed, diagnostics, error);
}

bool loadLegacyProject(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool,
                       Diagnostics* diagnostics, std::string& error) {
    return openAs(FileFormat::Older, bytes, project, pool, 0, diagnostics, error);
}

void fillFactorySampleNames(std::span<SampleSlot> slots, std::size_t slotCount, const SamplePool& pool) {
    for (std::size_t i = 0; i < slotCount && i < slots.size() && i < kSampleSlotCount; ++i) {
        SampleSlot& slot = slots[i];
        if (slot.factoryKey[0] != '\0' || slot.src == 0) continue;
        if (i >= pool.samples.size() || !pool.samples[i] || pool.samples[i]->fileBytes.empty()) continue;
        const std::vector<std::uint8_t>& fileBytes = pool.samples[i]->fileBytes;
        for (std::uint32_t row = 0; row < kFactoryRowCount && slot.factoryKey[0] == '\0'; ++row)
            matchFactoryRow(row, slot, fileBytes);
    }
}

}  // namespace tavi::tm
