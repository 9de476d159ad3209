#pragma once

#include <cstdint>
#include <string>

#include "storage/json/json_value.h"

namespace tavi::tm {

/// A tempo change at a position of the clip.
struct TempoEntry {
    double at = 0.0;  ///< beats
    double bpm = 120.0;
    JsonValue keptMembers;
    JsonValue raw;
    bool keptRaw = false;  ///< unreadable: written back as `raw`, not used
};

/// A time signature from a position of the clip on.
struct MeterEntry {
    double at = 0.0;  ///< beats
    std::int32_t num = 4;
    std::int32_t den = 4;
    JsonValue keptMembers;
    JsonValue raw;
    bool keptRaw = false;
};

/// A swing setting from a bar on, for the whole clip or, with a `voice`, for one voice.
struct SwingEntry {
    std::int32_t bar = 0;
    std::string grid = "1/16";  ///< the swung grid, as written
    double amount = 0.5;        ///< 0.5 is straight
    std::string voice;
    JsonValue keptMembers;
    JsonValue raw;
    bool keptRaw = false;
};

}  // namespace tavi::tm
