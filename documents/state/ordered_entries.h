#pragma once

#include <string>
#include <vector>

#include "storage/json/json_value.h"

namespace tavi::tm {

/// One member of a section object in reading order.
struct OrderedEntry {
    std::string key;
    const JsonValue* value = nullptr;  ///< points into the section; not owned
    double order = 0.0;
};

/// The place of an entry without a usable "order": after every ordered entry.
inline constexpr double kUnorderedPlace = 1e18;

/// Returns the members of the object sorted by their "order" number, ascending and stable;
/// members without a finite "order" sort as kUnorderedPlace. Empty for null or a non-object.
std::vector<OrderedEntry> orderedEntries(const JsonValue* section);

}  // namespace tavi::tm
