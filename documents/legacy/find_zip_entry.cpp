/*
 * Searches the entries in order by name; the pointer returned points into the caller's vector, so
 * it must not outlive it.
 */
#include "documents/legacy/find_zip_entry.h"

#include <algorithm>

namespace tavi::tm {

const ZipEntry* findZipEntry(const std::vector<ZipEntry>& entries, std::string_view name) {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [name](const ZipEntry& entry) { return entry.name == name; });
    return found != entries.end() ? &*found : nullptr;
}

}  // namespace tavi::tm
