#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/diagnostics.h"
#include "storage/json/extension_id.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// The envelope shared by the program's own documents: which kind of document it is, the
/// spec version it follows and the extensions it uses.
struct DocumentHeader {
    std::string kind;
    std::int32_t specMajor = 1;
    std::int32_t specMinor = 0;
    std::vector<ExtensionId> extensions;
    std::vector<JsonValue> unreadableExtensions;  ///< entries kept exactly as written
    bool extensionsRead = true;  ///< false when "extensions" is there but not an array
};

/// Returns the spec version this program writes, "1.0".
std::string_view specVersionText();

/// Reads "kind", "spec" and "extensions" of the document. Nothing when the document is not an
/// object of the expected kind (an Error is reported); otherwise findings are warnings and the
/// header holds what could be read.
std::optional<DocumentHeader> readDocumentHeader(const JsonValue& document,
                                                 std::string_view expectedKind,
                                                 Diagnostics* sink);

}  // namespace tavi::tm
