#pragma once

#include <cstddef>
#include <string_view>

namespace tavi::tm {

/// Length of the longest prefix of `text` of at most `maxBytes` bytes that
/// does not end inside a multi-byte UTF-8 character.
inline std::size_t utf8PrefixLength(std::string_view text, std::size_t maxBytes) noexcept {
  if (text.size() <= maxBytes) return text.size();
  std::size_t n = maxBytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the character that was cut.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) --n;
  return n;
}

}  // namespace tavi::tm
