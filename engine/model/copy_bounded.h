#pragma once

#include <cstdint>

namespace tavi::tm {

/// Copies at most n - 1 bytes of src into dest and always terminates it.
inline void copyBounded(char* dest, const char* src, std::uint32_t n) {
  if (dest == nullptr || n == 0) return;
  std::uint32_t i = 0;
  if (src != nullptr) {
    for (; i + 1 < n && src[i] != '\0'; ++i) dest[i] = src[i];
  }
  dest[i] = '\0';
}

}  // namespace tavi::tm
