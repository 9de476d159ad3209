/*
 * Decodes PNG bytes and copies the pixels into a new SDL surface; each failure returns null before
 * there is a surface to free.
 */
#include "ui/linux/window_icon.h"

#include <cstdio>
#include <cstring>

#include "ui/context/png_image.h"

namespace tavi::ui::sdl {

SDL_Surface* makeWindowIcon(std::span<const unsigned char> png) {
  if (png.empty()) return nullptr;
  PngImage image(png.data(), png.size());
  if (image.pixels() == nullptr) {
    std::fprintf(stderr, "tavi-ui: the window icon did not decode: %s\n", image.error().c_str());
    return nullptr;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, image.width(), image.height(), 32, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) {
    std::fprintf(stderr, "tavi-ui: no bitmap for the window icon\n");
    return nullptr;
  }
  // Four bytes per pixel, as in RGBA32. Rows are copied one at a time because the surface's pitch
  // can be wider than this.
  const std::size_t row = static_cast<std::size_t>(image.width()) * 4;
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(static_cast<unsigned char*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                image.pixels() + y * row, row);
  return surface;
}

}  // namespace tavi::ui::sdl
