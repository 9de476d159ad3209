#include "tests/ui/window_grab.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tavi::ui::testing {

Screenshot grabWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  Screenshot shot;
  SDL_GetWindowSize(window, &shot.width, &shot.height);
  XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(shot.width),
                            static_cast<unsigned>(shot.height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  shot.rgba.resize(static_cast<std::size_t>(shot.width) * shot.height * 4);
  // The virtual display's 24-bit visual keeps each pixel in 32 bits, blue first: those rows are
  // read as they lie, any other layout pixel by pixel.
  const bool bgrx = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                    image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  for (int y = 0; y < shot.height; ++y) {
    unsigned char* out = shot.rgba.data() + static_cast<std::size_t>(y) * shot.width * 4;
    const auto* row = reinterpret_cast<const unsigned char*>(image->data) + static_cast<std::size_t>(y) * image->bytes_per_line;
    for (int x = 0; x < shot.width; ++x, out += 4) {
      if (bgrx) {
        out[0] = row[x * 4 + 2];
        out[1] = row[x * 4 + 1];
        out[2] = row[x * 4];
      } else {
        const unsigned long p = XGetPixel(image, x, y);
        out[0] = static_cast<unsigned char>((p & image->red_mask) >> 16);
        out[1] = static_cast<unsigned char>((p & image->green_mask) >> 8);
        out[2] = static_cast<unsigned char>(p & image->blue_mask);
      }
      out[3] = 255;
    }
  }
  XDestroyImage(image);
  return shot;
}

bool saveScreenshot(const Screenshot& shot, const std::string& name) {
  if (shot.rgba.empty()) return false;
  const std::filesystem::path path = std::filesystem::path(TAVI_TEST_OUTPUT_DIR) / (name + ".png");
  std::filesystem::create_directories(path.parent_path());
  // Pictures for people to look at: a light compression with no per-row filter search writes
  // them several times faster than the library's default, for somewhat larger files.
  stbi_write_png_compression_level = 2;
  stbi_write_force_png_filter = 0;
  return stbi_write_png(path.c_str(), shot.width, shot.height, 4, shot.rgba.data(), shot.width * 4) != 0;
}

}  // namespace tavi::ui::testing
