#pragma once

#include <cstddef>

namespace tavi {

// A view of bytes that the build put into the program.
struct EmbeddedData {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

}  // namespace tavi
