#pragma once

#include <string_view>
#include <vector>

#include "clip/clip_lane.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// Reads a clip's "lanes" array; `pointer` is the array's. No lane or point is dropped: one
/// that cannot be read is kept raw and written back verbatim.
std::vector<ClipLane> readClipLanes(const JsonValue& array, std::string_view pointer,
                                    Diagnostics* sink);

/// Returns the "lanes" array.
JsonValue writeClipLanes(const std::vector<ClipLane>& lanes);

}  // namespace tavi::tm
