#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "documents/project/package.h"
#include "documents/state/opened_slots.h"
#include "documents/told/file_keys.h"
#include "engine/model/project.h"
#include "engine/model/sample_pool.h"
#include "storage/diagnostics.h"
#include "storage/zip/zip_entry.h"

namespace tavi::tm {

/// The entry of a package of the current format that holds its document.
inline constexpr const char* kInstanceDocumentEntry = "instance.json";

/// What becomes of an archive record the reader skipped, as the open tells it: said as the reader
/// said it, kept as stored for the next save, left out by saves because the file holds another
/// record of its name that they write, or read after all in place of an earlier one of its name;
/// or, a later record of the document that reads whole, left out as the others are, and one that
/// lies before the record read, passed over for its spelling ("./", backslashes).
enum class RecordFate : std::uint8_t { Told, Kept, LeftOut, ReadInstead, LaterDocument, OtherlyNamedDocument };

/// A package of the current format as its open reads it: the package, the file it came from,
/// and what the document's reader found.
struct InstanceRead {
    Package package;
    std::span<const std::uint8_t> bytes;              ///< the file's bytes
    const std::vector<ZipRecord>* records = nullptr;  ///< the archive's records; none for plain JSON
    std::vector<std::string> refs;                    ///< each slot's "assets" reference as written
    std::map<std::string, std::vector<std::uint8_t>> factoryFiles;  ///< the bundled samples slots name
    std::size_t firstFinding = 0;                     ///< the first finding that points into the document
    std::vector<RecordFate> fates;                    ///< of each of `records`
    FileKeys fileKeys;                                ///< the ids the open renamed, as the file keys them
};

/// The package of an archive of the current format, read once, asset names in upper case read
/// in lower case, records and all. Nothing, with `failure` set, when its document is damaged,
/// missing or not JSON. Damaged entries that are neither the document nor an asset are kept in
/// the fresh pool exactly as the archive stored them.
std::optional<InstanceRead> instanceOfArchive(std::vector<ZipEntry>&& entries, std::vector<ZipRecord>& records,
                                              std::span<const std::uint8_t> bytes, SamplePool& pool,
                                              Diagnostics* sink, std::string& failure);

/// Reads the package's document (its text first made to fit) into the fresh project, and says
/// where each slot's audio comes from. False, with `failure` set, when it is not a state of ours.
bool readInstance(InstanceRead& read, Project& project, OpenedSlots& slots, Diagnostics* sink, std::string& failure);

/// Once the slots' audio is in the pool: brings the part into range, keeps the assets no slot
/// plays and everything of the document the next save writes back, and tells what that save
/// writes otherwise than the file. `replacedSeed` is the seed of the project being replaced,
/// taken when the document has none.
void keepInstanceDocument(InstanceRead& read, Project& project, SamplePool& pool, std::uint64_t replacedSeed,
                          Diagnostics* sink);

}  // namespace tavi::tm
