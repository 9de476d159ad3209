#pragma once

#include <string_view>
#include <vector>

#include "clip/clip_map_entries.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

// The "tempo", "meter" and "swing" arrays of a clip. Every element becomes one record, in
// document order; one that cannot be used is kept raw and written back verbatim. No check
// relates entries to one another.

/// Reads the "tempo" array; `pointer` is the array's.
std::vector<TempoEntry> readTempoMap(const JsonValue& array, std::string_view pointer,
                                     Diagnostics* sink);
/// Reads the "meter" array.
std::vector<MeterEntry> readMeterMap(const JsonValue& array, std::string_view pointer,
                                     Diagnostics* sink);
/// Reads the "swing" array.
std::vector<SwingEntry> readSwingMap(const JsonValue& array, std::string_view pointer,
                                     Diagnostics* sink);

/// Returns the "tempo" array.
JsonValue writeTempoMap(const std::vector<TempoEntry>& entries);
/// Returns the "meter" array.
JsonValue writeMeterMap(const std::vector<MeterEntry>& entries);
/// Returns the "swing" array.
JsonValue writeSwingMap(const std::vector<SwingEntry>& entries);

}  // namespace tavi::tm
