/*
 * Checks that makeWindowIcon turns PNG bytes into an SDL surface, and returns null for empty or
 * undecodable input. The PNG is encoded in memory, so the test needs no image file.
 */
#include "ui/linux/window_icon.h"

#include <gtest/gtest.h>

#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tavi::ui::sdl {
namespace {

std::vector<unsigned char> twoByOnePng() {
  const unsigned char rgba[] = {255, 0, 0, 255, 0, 0, 255, 128};
  std::vector<unsigned char> out;
  // The callback appends, so the result is whole however many pieces the writer delivers. The
  // closing 8 is the length of a row, 2 pixels of 4 bytes.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<unsigned char*>(data);
        static_cast<std::vector<unsigned char>*>(context)->insert(
            static_cast<std::vector<unsigned char>*>(context)->end(), bytes, bytes + size);
      },
      &out, 2, 1, 4, rgba, 8);
  return out;
}

TEST(WindowIcon, PngBytesBecomeAnRgbaSurface) {
  std::vector<unsigned char> png = twoByOnePng();
  SDL_Surface* icon = makeWindowIcon(png);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->w, 2);
  EXPECT_EQ(icon->h, 1);
  Uint8 r, g, b, a;
  // Pixel 1 is the half transparent blue one; reading it as Uint32 needs a surface of 32 bits per
  // pixel.
  SDL_GetRGBA(static_cast<Uint32*>(icon->pixels)[1], icon->format, &r, &g, &b, &a);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(b, 255);
  EXPECT_EQ(a, 128);
  // The caller owns the surface.
  SDL_FreeSurface(icon);
}

TEST(WindowIcon, NoBytesMeanNoIconQuietlyAndBadBytesSaySo) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(makeWindowIcon({}), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(makeWindowIcon(junk), nullptr);
  // Only the beginning is compared, as the decoder's own reason follows it.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("tavi-ui: the window icon did not decode: ", 0), 0u);
}

}  // namespace
}  // namespace tavi::ui::sdl
