#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clip/clip.h"
#include "storage/diagnostics.h"
#include "storage/json/extension_id.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// The outer "instance" document of a project or kit file: which product it belongs to, a seed,
/// flat parameters, asset references, the product's own state and an optional audition clip.
/// Whatever the reader cannot use is kept as written, so a load and save loses nothing.
struct InstanceDocument {
    std::int32_t specMajor = 1;  ///< as the header reader found it; the writer always writes "1.0"
    std::int32_t specMinor = 0;
    std::string id;
    std::string plugin;
    std::int32_t formatVersion = 1;
    std::string pluginVersion;
    std::string scope = "complete";
    std::optional<std::uint64_t> seed;
    std::vector<ExtensionId> extensions;
    std::vector<JsonValue> unreadableExtensions;  ///< entries that were no id, as written
    JsonValue meta;
    JsonValue provenance;
    std::vector<JsonMember> params;  ///< parameter id to value, as written
    JsonValue state;
    JsonValue hints;
    std::vector<JsonMember> assets;  ///< asset key to reference, as written
    std::optional<Clip> audition;
    JsonValue ext;
    JsonValue keptMembers;     ///< top-level members the reader did not consume
    JsonValue sourceDocument;  ///< the document as read; its number spellings are reused
};

/// Reads an instance document. Nothing only when it is not an object of kind "instance";
/// every other problem is a warning and the member is kept as written. Without `keepSource` the
/// document is not copied into `sourceDocument`, for a reader that writes no instance back.
std::optional<InstanceDocument> readInstance(const JsonValue& document, Diagnostics* sink, bool keepSource = true);

/// Returns the record as a document: members in the format's order, kept members put back and
/// the source document's number spellings adopted.
JsonValue writeInstance(const InstanceDocument& instance);

}  // namespace tavi::tm
