#pragma once

#include <string>
#include <vector>

#include "storage/json/json_value.h"

namespace tavi::tm {

/// A member of an opened document that this build does not write itself, remembered with its
/// place so that the next save can put it back where it stood.
struct PreservedField {
    std::vector<std::string> path;  ///< keys (decimal indices inside arrays) from the root; the last is the member's key
    JsonValue value;                ///< the member's value as read
    std::string previousKey;        ///< key of the member just before it; empty when it came first
};

/// A value of an opened document that this build read but could not take, so that it writes
/// another in its place. Saves write the value as read for as long as this build would still
/// write `written` there: once the project holds something else, what it holds wins.
struct KeptValue {
    std::vector<std::string> path;  ///< keys from the root
    JsonValue value;                ///< as read
    JsonValue written;              ///< what a save wrote there right after the open
};

}  // namespace tavi::tm
