#pragma once

// documents/state: the state a document holds, read into the engine's records and written from
// them: samples, sounds, voices, macros and parameters, the numbers and text fields they are made
// of (a text too long for its field cut and told), the pointers that name a member, and what a
// format's reader hands to the end of an open. It uses the engine, clip and storage;
// nothing else of documents/ (every other folder builds on it).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "documents/state/state_kind.h"
#include "engine/model/project.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// The plugin id that names this product in instance documents.
inline constexpr std::string_view kPluginId = "tavimorra";

/// Returns a fresh project on the heap: every record at its defaults, no tracks, an empty pool.
std::unique_ptr<Project> makeProjectRecord();

/// True when the value is an object whose "kind" is the string "instance".
bool isInstanceKind(const JsonValue& value);

/// Reads an instance document of this product into a fresh project. On success the project is
/// replaced and `sampleRefs` holds, per pool slot, that slot's "assets" reference as written
/// (or an empty text). On failure the project is left as it was. Findings go to the sink.
bool readInstanceDocument(const JsonValue& document, Project& project,
                          std::vector<std::string>& sampleRefs, Diagnostics* sink);

/// Returns the project as an instance document. `sampleRefs` gives, per pool slot, the audio
/// reference to store in "assets" (empty for none; the list may be shorter than the pool).
/// Ids are written as they stand: callers make them unique first.
JsonValue writeProjectState(const Project& project, const std::vector<std::string>& sampleRefs,
                            StateKind kind, std::string_view pluginVersion,
                            std::string_view documentId);

/// Project when the document's "state" has a "project" member, else Kit.
StateKind stateKindOf(const JsonValue& document);

}  // namespace tavi::tm
