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
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      unsigned char* out = shot.rgba.data() + (static_cast<std::size_t>(y) * shot.width + x) * 4;
      out[0] = static_cast<unsigned char>((p & image->red_mask) >> 16);
      out[1] = static_cast<unsigned char>((p & image->green_mask) >> 8);
      out[2] = static_cast<unsigned char>(p & image->blue_mask);
      out[3] = 255;
    }
  XDestroyImage(image);
  return shot;
}

bool saveScreenshot(const Screenshot& shot, const std::string& name) {
  if (shot.rgba.empty()) return false;
  const std::filesystem::path path = std::filesystem::path(TAVI_TEST_OUTPUT_DIR) / (name + ".png");
  std::filesystem::create_directories(path.parent_path());
  return stbi_write_png(path.c_str(), shot.width, shot.height, 4, shot.rgba.data(), shot.width * 4) != 0;
}

}  // namespace tavi::ui::testing
