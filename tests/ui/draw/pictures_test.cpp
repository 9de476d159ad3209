/*
 * Builds PNGs in memory and checks how pictures are cached, placed and drawn through ImGui's font
 * atlas. A picture's entry holds an atlas rectangle id, so the tests look up its position
 * afterwards rather than keeping coordinates. Drawing is judged by the vertices added to the
 * frame's draw list, and failures by the entry's rect and the text on stderr.
 */
#include "ui/draw/pictures.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "tests/ui/headless_ui.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;

// A PNG of the given size whose pixels encode their position.
std::vector<unsigned char> makePng(int w, int h) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      // The byte casts wrap at 256, so column 300 stores 44. Red and green give the exact position
      // only in pictures up to 256 pixels a side.
      p[0] = static_cast<unsigned char>(x);
      p[1] = static_cast<unsigned char>(y);
      p[2] = static_cast<unsigned char>(x ^ y);
      p[3] = 255;
    }
  int size = 0;
  unsigned char* png = stbi_write_png_to_mem(rgba.data(), w * 4, w, h, 4, &size);
  std::vector<unsigned char> bytes(png, png + size);
  // stb allocated this buffer, so it is released with stb's own macro once the vector holds a
  // copy.
  STBIW_FREE(png);
  return bytes;
}

// The height limits the scale: 100 / 586 is about 0.1706, which makes the width 627 * 0.1706, or
// about 107. The 93 pixels left over are split evenly, so the picture starts near x = 46.5.
TEST(Pictures, APictureIsDecodedOnceAndDrawnCentredAtItsProportions) {
  HeadlessUi h;
  const std::vector<unsigned char> logo = makePng(627, 586);
  std::vector<ImDrawVert> drawn;
  h.frame([&] {
    const PictureEntry& entry = pictureFor(logo);
    EXPECT_GE(entry.rect, 0);
    EXPECT_EQ(entry.width, 627);
    EXPECT_EQ(entry.height, 586);
    EXPECT_EQ(&pictureFor(logo), &entry);  // cached by address

    ImDrawList* dl = h.drawList();
    int v0 = dl->VtxBuffer.Size;
    drawPicture(dl, Rect{0, 0, 200, 100}, logo);
    drawPicture(dl, Rect{0, 0, 0, 100}, logo);  // empty: nothing
    drawn.assign(dl->VtxBuffer.Data + v0, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
  });
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_NEAR(drawn[2].pos.x - drawn[0].pos.x, 107.0f, 0.05f);
  EXPECT_NEAR(drawn[2].pos.y - drawn[0].pos.y, 100.0f, 1e-3f);
  EXPECT_NEAR(drawn[0].pos.x, (200 - 107) / 2.0f, 0.05f);
}

TEST(Pictures, PixelsAndCoordinatesSurviveTheAtlasGrowing) {
  HeadlessUi h;
  const std::vector<unsigned char> picture = makePng(40, 30);
  h.frame([&] { pictureFor(picture); });
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // This is the texture's area, so growth in either direction counts.
  int widthBefore = atlas->TexData->Width * atlas->TexData->Height;
  std::vector<ImDrawVert> drawn;
  h.frame([&] {
    // Crowd the atlas until it has to grow and repack.
    for (int i = 0; i < 8; ++i) atlas->AddCustomRect(500, 500);
    ImDrawList* dl = h.drawList();
    int v0 = dl->VtxBuffer.Size;
    drawPicture(dl, Rect{0, 0, 40, 30}, picture);
    drawn.assign(dl->VtxBuffer.Data + v0, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
  });
  ASSERT_GT(atlas->TexData->Width * atlas->TexData->Height, widthBefore);
  const PictureEntry& entry = pictureFor(picture);
  ImFontAtlasRect r;
  ASSERT_TRUE(atlas->GetCustomRect(entry.rect, &r));
  ASSERT_EQ(drawn.size(), 4u);
  // Vertices 0 and 2 are opposite corners of the quad, so together they check both ends of the
  // rectangle.
  EXPECT_EQ(drawn[0].uv.x, r.uv0.x);
  EXPECT_EQ(drawn[2].uv.y, r.uv1.y);
  for (int y = 0; y < 30; y += 7)
    for (int x = 0; x < 40; x += 9) {
      auto* p = static_cast<unsigned char*>(atlas->TexData->GetPixelsAt(r.x + x, r.y + y));
      EXPECT_EQ(p[0], x);
      EXPECT_EQ(p[1], y);
    }
}

TEST(Pictures, AFailureIsReportedOnceAndRemembered) {
  HeadlessUi h;
  const unsigned char junk[16] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  h.frame([&] {
    ::testing::internal::CaptureStderr();
    // The reference is read again after later lookups, so entries must keep their address as
    // others are added.
    const PictureEntry& bad = pictureFor(junk);
    pictureFor(junk);
    drawPicture(h.drawList(), Rect{0, 0, 50, 50}, junk);
    const PictureEntry& empty = pictureFor(std::span<const unsigned char>());
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(bad.rect, -1);
    EXPECT_EQ(empty.rect, -1);
    EXPECT_EQ(said.find("tavi-ui: a PNG did not decode: "), 0u) << said;
    // The search from offset 1 skips the first report. The second report must also be the last one
    // about empty data, which rules out a repeat for the junk.
    EXPECT_EQ(said.find("tavi-ui: a PNG did not decode: ", 1), said.rfind("tavi-ui: a PNG did not decode: no bytes\n"))
        << said;  // one line for the junk, one for the empty span
  });
}

}  // namespace
}  // namespace tavi::ui
