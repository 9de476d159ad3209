#pragma once

#include <string_view>

#include "engine/model/part.h"

namespace tavi::tm {

// Setting the description a kit is saved and listed with.

/// The kit's name becomes the first 47 bytes of the text.
void setKitName(Part& part, std::string_view name);

/// Replaces the kit's tags by the comma-separated tokens of the text, trimmed, blanks
/// skipped, at most eight of at most 23 bytes each.
void setKitTags(Part& part, std::string_view text);

}  // namespace tavi::tm
