#pragma once

#include <string>
#include <vector>

#include "storage/json/json_value.h"

namespace tavi::tm {

/// One point of an automation lane. The value is carried as written, whatever its kind.
struct LanePoint {
    double at = 0.0;  ///< beats
    JsonValue v;
    std::string curve;  ///< "step", "linear", "smooth", or as written
    JsonValue keptMembers;
    JsonValue raw;
    bool keptRaw = false;
};

/// An automation lane: what it drives and its points. Lanes are carried through a load and
/// save; nothing plays them.
struct ClipLane {
    std::string id;
    std::string target;
    std::string voice;
    std::string instance;
    std::vector<LanePoint> points;
    JsonValue keptMembers;
    JsonValue raw;
    bool keptRaw = false;
};

}  // namespace tavi::tm
