#pragma once

#include <cstddef>
#include <string>

namespace tavi::ui {

// PNG bytes decoded to 8-bit RGBA, freed with the object.
class PngImage {
 public:
  // Decodes; on failure `pixels()` is null and `error()` says why.
  PngImage(const void* bytes, std::size_t size);
  ~PngImage();
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  const unsigned char* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& error() const { return error_; }

 private:
  unsigned char* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::string error_;
};

}  // namespace tavi::ui
