#pragma once

#include <string>
#include <vector>

#include "storage/json_value.h"

namespace tavi::tm {

/// A member of an opened document that this build does not write itself, remembered with its
/// place so that the next save can put it back where it stood.
struct PreservedField {
    std::vector<std::string> path;  ///< keys (decimal indices inside arrays) from the root; the last is the member's key
    JsonValue value;                ///< the member's value as read
    std::string previousKey;        ///< key of the member just before it; empty when it came first
};

}  // namespace tavi::tm
