/*
 * Writes a kit's name and tags into the fixed-width text fields of a Part, cutting by bytes, so a
 * multi-byte character at the limit can be split.
 */
#include "documents/kits/kit_details.h"

#include <algorithm>
#include <cctype>
#include <cstring>


namespace tavi::tm {
namespace {

// A fixed-width field takes the first width - 1 bytes and always ends in zero.
void setField(char* field, std::size_t width, std::string_view text) {
  // Clearing the whole field supplies the terminator and removes the tail of a longer earlier
  // text.
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

// The cast matters because isspace is undefined for negative char values.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

void setKitName(Part& part, std::string_view name) { setField(part.kitName, sizeof part.kitName, name); }

void setKitTags(Part& part, std::string_view text) {
  part.kitTagCount = 0;
  while (part.kitTagCount < kTagCapacity && !text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view token = trimmed(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    // "kick,, snare" gives two tags, as the blank token uses no place.
    if (token.empty()) continue;
    setField(part.kitTags[part.kitTagCount++], kShortTextBytes, token);
  }
}

}  // namespace tavi::tm
