#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/json/json_value.h"

namespace tavi::tm {

/// One extension a document uses: a reverse-domain name and a version of at least 1, written
/// as name "/" version.
struct ExtensionId {
    std::string name;
    std::int32_t version = 1;
};

/// Reads "name/version"; nothing when the name is empty or the version is not a whole
/// decimal integer of at least 1.
std::optional<ExtensionId> parseExtensionId(std::string_view text);

/// Returns the text form of the id.
std::string formatExtensionId(const ExtensionId& id);

/// Returns the "extensions" array: the readable ids as text, then the unreadable entries
/// exactly as they were read.
JsonValue writeExtensionIds(const std::vector<ExtensionId>& ids,
                            const std::vector<JsonValue>& unreadable);

}  // namespace tavi::tm
