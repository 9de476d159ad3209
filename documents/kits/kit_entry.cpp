/*
 * Copies a kit's descriptive fields from its Part into a browser entry.
 */
#include "documents/kits/kit_entry.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "documents/state/record_text.h"

namespace tavi::tm {

void fillKitEntryDetails(KitEntry& entry, const Part& part) {
  entry.author = fieldText(part.kitAuthor);
  entry.version = part.kitVersion;
  const std::size_t count = std::min<std::size_t>(part.kitTagCount, kTagCapacity);
  for (std::size_t t = 0; t < count; ++t) {
    // Tags are appended, so any the entry already holds stay in front.
    entry.tags.emplace_back(fieldText(part.kitTags[t]));
  }
}

}  // namespace tavi::tm
