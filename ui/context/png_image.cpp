#include "ui/context/png_image.h"

#include <climits>

// The decoder's functions stay private to this file, so other parts of the
// program may carry their own copy without clashing.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace tavi::ui {

PngImage::PngImage(const void* bytes, std::size_t size) {
  if (bytes == nullptr || size == 0) {
    error_ = "no bytes";
    return;
  }
  if (size > static_cast<std::size_t>(INT_MAX)) {
    error_ = "too large";
    return;
  }
  int channels = 0;
  pixels_ = stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), static_cast<int>(size), &width_, &height_,
                                  &channels, 4);
  if (pixels_ == nullptr) {
    const char* reason = stbi_failure_reason();
    error_ = reason != nullptr ? reason : "unknown error";
    width_ = height_ = 0;
  }
}

PngImage::~PngImage() { stbi_image_free(pixels_); }

}  // namespace tavi::ui
