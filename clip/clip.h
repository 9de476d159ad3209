#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clip/clip_lane.h"
#include "clip/clip_map_entries.h"
#include "clip/clip_note.h"
#include "storage/json/extension_id.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// A clip document in memory: notes, the maps that place them in time, automation lanes and
/// the extension ids it declares. Whatever the reader did not understand is kept, and the
/// whole source document with it, so that a load and save changes nothing it need not.
struct Clip {
    std::int32_t specMajor = 1;
    std::int32_t specMinor = 0;
    std::string id;
    std::string plugin;  ///< the product that owns the clip
    std::optional<std::int32_t> formatVersion;
    std::optional<std::uint64_t> seed;
    std::vector<ExtensionId> extensions;         ///< declared, in document order
    std::vector<JsonValue> unreadableExtensions;  ///< entries that were no id, as written
    double length = 4.0;                          ///< beats
    std::string grid = "1/16";
    std::vector<TempoEntry> tempo;
    std::vector<MeterEntry> meter;
    std::vector<SwingEntry> swing;
    std::vector<JsonMember> voices;  ///< voice to the name of its sound
    std::vector<JsonMember> sounds;
    std::vector<ClipNote> notes;
    std::vector<ClipLane> lanes;
    JsonValue source;
    JsonValue ext;
    JsonValue keptMembers;     ///< top-level members the reader did not consume
    JsonValue sourceDocument;  ///< the document as read; null for a clip built in memory
};

}  // namespace tavi::tm
