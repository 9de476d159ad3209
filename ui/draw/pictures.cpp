/*
 * Copies PNGs into the font atlas on first use and draws them from there, so pictures share the
 * texture used for text. The cache is keyed by the address of the bytes alone, so those bytes must
 * stay in place and unchanged while the cache lives.
 */
#include "ui/draw/pictures.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ui/context/png_image.h"
#include "ui/context/ui_context.h"

namespace tavi::ui {

const PictureEntry& pictureFor(std::span<const unsigned char> png) {
  Pictures* pictures = StateStore::get<Pictures>(context()->stateStore, kPicturesKey);
  // The default entry goes in before decoding, so every failing return below leaves rect at -1 and
  // later calls stop here.
  auto [found, inserted] = pictures->try_emplace(reinterpret_cast<std::uintptr_t>(png.data()));
  PictureEntry& entry = found->second;
  if (!inserted) return entry;

  PngImage image(png.data(), png.size());
  if (image.pixels() == nullptr) {
    std::fprintf(stderr, "tavi-ui: a PNG did not decode: %s\n", image.error().c_str());
    return entry;
  }
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ImFontAtlasRect r;
  ImFontAtlasRectId id = atlas->AddCustomRect(image.width(), image.height(), &r);
  if (id == ImFontAtlasRectId_Invalid) {
    std::fprintf(stderr, "tavi-ui: no room in the atlas for a %d x %d PNG\n", image.width(), image.height());
    return entry;
  }
  // Fetched after AddCustomRect, which may replace the atlas texture when it grows.
  ImTextureData* tex = atlas->TexData;
  std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(tex->GetPixelsAt(r.x, r.y + y), image.pixels() + y * rowBytes, rowBytes);
  // The copy above changed only memory on the CPU side; this queues the block for the renderer's
  // texture.
  ImFontAtlasTextureBlockQueueUpload(atlas, tex, r.x, r.y, r.w, r.h);
  entry = PictureEntry{id, image.width(), image.height()};
  return entry;
}

void drawPicture(ImDrawList* dl, const Rect& r, std::span<const unsigned char> png) {
  const PictureEntry& entry = pictureFor(png);
  if (entry.rect < 0 || r.w <= 0.0f || r.h <= 0.0f) return;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // Read the rectangle every time: the atlas moves it whenever it grows.
  ImFontAtlasRect placed;
  if (!atlas->GetCustomRect(entry.rect, &placed)) return;
  // The tighter side decides: a 200 x 100 picture in a 100 x 100 box gets k = 0.5, becoming 100 x
  // 50 with 25 px above and below.
  float k = std::min(r.w / entry.width, r.h / entry.height);
  float w = entry.width * k, h = entry.height * k;
  ImVec2 p0(r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f);
  dl->AddImage(atlas->TexRef, p0, ImVec2(p0.x + w, p0.y + h), placed.uv0, placed.uv1, IM_COL32_WHITE);
}

}  // namespace tavi::ui
