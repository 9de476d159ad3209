#pragma once

#include <string_view>
#include <vector>

#include "storage/zip/zip_entry.h"

namespace tavi::tm {

/// The first entry whose name is exactly `name` (bytes compared as stored), or null.
const ZipEntry* findZipEntry(const std::vector<ZipEntry>& entries, std::string_view name);

}  // namespace tavi::tm
