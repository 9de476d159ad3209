#include "ui/context/theme_images.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "resources/ui/ui_resources.h"
#include "ui/context/png_image.h"

namespace tavi::ui {

namespace {

constexpr int kSprite = kShadowSpriteSize;
// The sprite is a square of side 4 grown by a radius of 8 and blurred with a
// Gaussian of sigma 3: a soft shadow that nine-slices at 20 px from each side.
constexpr float kCoreMin = 20.0f;
constexpr float kCoreMax = 24.0f;
constexpr float kCornerRadius = 8.0f;
constexpr float kBlurSigma = 3.0f;
constexpr int kBlurRadius = 9;  // ceil(3 sigma)

// One direction of the blur over the sprite grid: `step` is the distance
// between neighbouring taps, `across` the distance between lines.
void blurPass(const float* in, float* out, const float (&kernel)[2 * kBlurRadius + 1], int step, int across) {
  for (int line = 0; line < kSprite; ++line)
    for (int i = 0; i < kSprite; ++i) {
      float v = 0.0f;
      for (int k = -kBlurRadius; k <= kBlurRadius; ++k)
        if (i + k >= 0 && i + k < kSprite) v += kernel[k + kBlurRadius] * in[line * across + (i + k) * step];
      out[line * across + i * step] = v;
    }
}

void writePixel(ImTextureData* tex, int x, int y, const unsigned char rgba[4]) {
  std::memcpy(tex->GetPixelsAt(x, y), rgba, 4);
}

}  // namespace

void makeShadowSprite(std::uint8_t alpha[kShadowSpriteSize * kShadowSpriteSize]) {
  float shape[kSprite * kSprite];
  for (int y = 0; y < kSprite; ++y) {
    for (int x = 0; x < kSprite; ++x) {
      float cx = x + 0.5f, cy = y + 0.5f;
      float nx = std::clamp(cx, kCoreMin, kCoreMax), ny = std::clamp(cy, kCoreMin, kCoreMax);
      float d = std::hypot(cx - nx, cy - ny);
      shape[y * kSprite + x] = std::clamp(0.5f - (d - kCornerRadius), 0.0f, 1.0f);
    }
  }

  float kernel[2 * kBlurRadius + 1];
  float sum = 0.0f;
  for (int i = -kBlurRadius; i <= kBlurRadius; ++i) {
    kernel[i + kBlurRadius] = std::exp(-static_cast<float>(i * i) / (2.0f * kBlurSigma * kBlurSigma));
    sum += kernel[i + kBlurRadius];
  }
  for (float& k : kernel) k /= sum;

  // Separable blur, across then down; taps outside the grid read as empty.
  float across[kSprite * kSprite], blurred[kSprite * kSprite];
  blurPass(shape, across, kernel, 1, kSprite);
  blurPass(across, blurred, kernel, kSprite, 1);
  for (int i = 0; i < kSprite * kSprite; ++i)
    alpha[i] = static_cast<std::uint8_t>(std::lroundf(std::clamp(blurred[i], 0.0f, 1.0f) * 255.0f));
}

std::pair<std::int32_t, std::int32_t> loadThemeImages(ImFontAtlas* atlas) {
  atlas->TexDesiredFormat = ImTextureFormat_RGBA32;
  atlas->TexPixelsUseColors = true;

  EmbeddedData png = uiSkinPng();
  PngImage skin(png.data, png.size);
  if (skin.pixels() == nullptr) throw std::runtime_error("tavi-ui: embedded tavi-skin.png failed to decode");
  const int w = skin.width(), h = skin.height();

  ImFontAtlasRect skinRect, shadowRect;
  ImFontAtlasRectId skinId = atlas->AddCustomRect(w + 2, h + 2, &skinRect);
  ImFontAtlasRectId shadowId = atlas->AddCustomRect(kSprite, kSprite, &shadowRect);
  if (skinId == ImFontAtlasRectId_Invalid || shadowId == ImFontAtlasRectId_Invalid)
    throw std::runtime_error("tavi-ui: no room in the font atlas for the theme images");
  // Adding the second rectangle may have grown the texture and moved the first.
  atlas->GetCustomRect(skinId, &skinRect);
  atlas->GetCustomRect(shadowId, &shadowRect);

  ImTextureData* tex = atlas->TexData;
  IM_ASSERT(tex->Format == ImTextureFormat_RGBA32);
  // The border repeats the opposite edge so bilinear sampling across tile
  // seams blends the tile with itself, not with whatever lies next to it.
  for (int y = -1; y <= h; ++y)
    for (int x = -1; x <= w; ++x) {
      const unsigned char* src = skin.pixels() + (((y + h) % h) * w + (x + w) % w) * 4;
      writePixel(tex, skinRect.x + 1 + x, skinRect.y + 1 + y, src);
    }

  std::uint8_t alpha[kSprite * kSprite];
  makeShadowSprite(alpha);
  for (int y = 0; y < kSprite; ++y)
    for (int x = 0; x < kSprite; ++x) {
      const unsigned char rgba[4] = {0, 0, 0, alpha[y * kSprite + x]};
      writePixel(tex, shadowRect.x + x, shadowRect.y + y, rgba);
    }

  ImFontAtlasTextureBlockQueueUpload(atlas, tex, skinRect.x, skinRect.y, skinRect.w, skinRect.h);
  ImFontAtlasTextureBlockQueueUpload(atlas, tex, shadowRect.x, shadowRect.y, shadowRect.w, shadowRect.h);
  return {skinId, shadowId};
}

}  // namespace tavi::ui
