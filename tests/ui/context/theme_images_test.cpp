/*
 * Checks the two images placed in the font atlas, the soft shadow sprite and the skin tile. Atlas
 * pixels are compared with a reference made on the spot: the alpha from makeShadowSprite, or the
 * embedded PNG decoded again. The skin carries a one-pixel border copied from its opposite edges,
 * so that filtered sampling at an edge blends as if the tile repeated.
 */
#include "ui/context/theme_images.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstring>

#include "resources/ui/ui_resources.h"
#include "tests/ui/headless_ui.h"
#include "ui/context/png_image.h"

namespace tavi::ui {
namespace {

constexpr int N = kShadowSpriteSize;

TEST(ThemeImages, ShadowSpriteIsASymmetricSoftSquare) {
  std::uint8_t alpha[N * N];
  makeShadowSprite(alpha);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      std::uint8_t a = alpha[y * N + x];
      // Mirroring left to right, top to bottom and across the diagonal together gives the full
      // symmetry of a square.
      ASSERT_EQ(a, alpha[y * N + (N - 1 - x)]) << x << "," << y;
      ASSERT_EQ(a, alpha[(N - 1 - y) * N + x]) << x << "," << y;
      ASSERT_EQ(a, alpha[x * N + y]) << x << "," << y;
    }
  EXPECT_GE(alpha[22 * N + 22], 250);  // the core stays nearly opaque through the blur
  EXPECT_EQ(alpha[0], 0);              // the corners are clear
  // Alpha falls off monotonically from the centre to the edge.
  for (int x = 22; x + 1 < N; ++x) EXPECT_GE(alpha[22 * N + x], alpha[22 * N + x + 1]) << x;
}

TEST(ThemeImages, SkinSitsInTheAtlasWithAWrapAroundBorder) {
  testing::HeadlessUi h;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ImFontAtlasRect r;
  ASSERT_TRUE(atlas->GetCustomRect(h.ui->skinRect, &r));
  // 76 pixels of tile plus one border pixel on each side make 78.
  ASSERT_EQ(r.w, 78);
  ASSERT_EQ(r.h, 78);

  EmbeddedData png = uiSkinPng();
  PngImage skin(png.data, png.size);
  ASSERT_NE(skin.pixels(), nullptr);
  ASSERT_EQ(skin.width(), 76);
  ASSERT_EQ(skin.height(), 76);
  ImTextureData* tex = atlas->TexData;
  auto atlasPixel = [&](int x, int y) {
    // The added 1 steps over the border, so (0, 0) is the tile's first pixel, while -1 and 76
    // reach the border.
    return static_cast<unsigned char*>(tex->GetPixelsAt(r.x + 1 + x, r.y + 1 + y));
  };
  // Rows are tightly packed at 4 bytes a pixel: (75, 0) starts at byte 300 and (0, 1) at byte 304.
  auto skinPixel = [&](int x, int y) { return skin.pixels() + (y * 76 + x) * 4; };
  for (int i = 0; i < 76; ++i) {
    EXPECT_EQ(std::memcmp(atlasPixel(-1, i), skinPixel(75, i), 4), 0) << "left border row " << i;
    EXPECT_EQ(std::memcmp(atlasPixel(76, i), skinPixel(0, i), 4), 0) << "right border row " << i;
    EXPECT_EQ(std::memcmp(atlasPixel(i, 76), skinPixel(i, 0), 4), 0) << "bottom border column " << i;
    EXPECT_EQ(std::memcmp(atlasPixel(i, i), skinPixel(i, i), 4), 0) << "inside " << i;
  }
  // The corner wraps in both directions, so it comes from the diagonally opposite corner.
  EXPECT_EQ(std::memcmp(atlasPixel(-1, -1), skinPixel(75, 75), 4), 0);

  // The tile is the olive-brown grain it is meant to be.
  double sum[3] = {};
  for (int i = 0; i < 76 * 76; ++i)
    for (int c = 0; c < 3; ++c) sum[c] += skin.pixels()[i * 4 + c];
  EXPECT_NEAR(sum[0] / (76 * 76), 37, 1.0);
  EXPECT_NEAR(sum[1] / (76 * 76), 31, 1.0);
  EXPECT_NEAR(sum[2] / (76 * 76), 15, 1.0);

  ImVec2 uvMin, uvMax;
  skinUv(uvMin, uvMax);
  // Multiplying by the texture size turns UVs back into pixels. They must span the 76 inner pixels
  // and leave out the border.
  EXPECT_NEAR((uvMax.x - uvMin.x) * tex->Width, 76.0f, 1e-3f);
  EXPECT_NEAR((uvMax.y - uvMin.y) * tex->Height, 76.0f, 1e-3f);
  EXPECT_NEAR(uvMin.x * tex->Width, r.x + 1.0f, 1e-3f);
}

TEST(ThemeImages, ShadowSpritePixelsAreBlackWithTheComputedAlpha) {
  testing::HeadlessUi h;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ImFontAtlasRect r;
  ASSERT_TRUE(atlas->GetCustomRect(h.ui->shadowRect, &r));
  std::uint8_t alpha[N * N];
  makeShadowSprite(alpha);
  for (int y = 0; y < N; y += 7)
    for (int x = 0; x < N; x += 5) {
      // Unlike the skin, the sprite has no border offset: its first pixel sits at the rectangle's
      // origin.
      auto* p = static_cast<unsigned char*>(atlas->TexData->GetPixelsAt(r.x + x, r.y + y));
      EXPECT_EQ(p[0] | p[1] | p[2], 0);
      EXPECT_EQ(p[3], alpha[y * N + x]);
    }
}

}  // namespace
}  // namespace tavi::ui
