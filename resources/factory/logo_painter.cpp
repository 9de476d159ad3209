/*
 * Paints the program's symbol pixel by pixel and packs it as a PNG in memory. For each pixel,
 * paintLogo measures the signed distance to each shape, turns it into coverage and blends the
 * shapes from back to front: tile, ring, centre, step lights. Since the geometry is given in
 * fractions of the image size, one set of constants serves any size, with edges always one pixel
 * soft.
 */
#include "resources/factory/logo_painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tavi::factory {
namespace {

// Straight alpha: the colour is not multiplied by a, which is also how PNG stores it.
struct Rgba {
  float r, g, b, a;
};

// Palette: a dark tile so the symbol reads on light and dark desktops, an amber
// drum head, and step lights lit on the beats.
constexpr Rgba kTile{0.137f, 0.145f, 0.169f, 1.0f};
constexpr Rgba kHead{0.949f, 0.627f, 0.239f, 1.0f};
constexpr Rgba kCentre{1.0f, 0.803f, 0.478f, 1.0f};
constexpr Rgba kStepOff{0.36f, 0.38f, 0.42f, 1.0f};
constexpr Rgba kStepOn{0.992f, 0.933f, 0.824f, 1.0f};

// Geometry as fractions of the image size.
constexpr float kTileCorner = 0.19f;
constexpr float kHeadRadius = 0.30f;
constexpr float kHeadWidth = 0.065f;
constexpr float kCentreRadius = 0.13f;
// The lights span 0.388 to 0.432 of the size. That clears the drum ring, which ends at 0.3325, and
// the tile edge at 0.5.
constexpr float kStepRingRadius = 0.41f;
constexpr float kStepRadius = 0.022f;
constexpr int kSteps = 16;

// Coverage of a shape from its signed distance in pixels: one pixel of
// anti-aliasing along every edge.
float coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

// Negative inside, zero on the edge, positive outside. At size 256 the outermost corner pixel lies
// about 19 px outside and stays transparent, while one halfway along a side gives -0.5 and is
// fully covered.
float roundedSquareDistance(float x, float y, float half, float corner) {
  const float qx = std::fabs(x) - (half - corner);
  const float qy = std::fabs(y) - (half - corner);
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - corner;
}

void blend(Rgba& dst, const Rgba& src, float cover) {
  const float a = src.a * cover;
  const float outA = a + dst.a * (1.0f - a);
  // Nothing painted yet on either side; going on would divide by zero.
  if (outA <= 0.0f) return;
  auto mix = [&](float s, float d) { return (s * a + d * dst.a * (1.0f - a)) / outA; };
  dst = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), outA};
}

// Write callback for stb: context is the vector that encodeLogoPng passes in, and appending keeps
// the bytes in order however many calls deliver them.
void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> paintLogo(int size) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
  const float s = static_cast<float>(size);
  const float c = s * 0.5f;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      // Samples at the pixel's centre, so 256 pixels run from -127.5 to 127.5 and the picture is
      // symmetric.
      const float x = static_cast<float>(px) + 0.5f - c;
      const float y = static_cast<float>(py) + 0.5f - c;
      const float r = std::hypot(x, y);
      Rgba out{0, 0, 0, 0};
      blend(out, kTile, coverage(roundedSquareDistance(x, y, c, kTileCorner * s)));
      blend(out, kHead, coverage(std::fabs(r - kHeadRadius * s) - kHeadWidth * s * 0.5f));
      blend(out, kCentre, coverage(r - kCentreRadius * s));
      for (int k = 0; k < kSteps; ++k) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / kSteps;
        const float dx = x - std::sin(angle) * kStepRingRadius * s;
        // Rows run downwards, so the plus sign puts step 0 at the top and the steps go clockwise;
        // 0, 4, 8 and 12 are lit.
        const float dy = y + std::cos(angle) * kStepRingRadius * s;
        const float d = std::hypot(dx, dy) - kStepRadius * s;
        // Coverage is already zero from 0.5 px outwards, so this skips work without changing a
        // pixel.
        if (d < 1.0f) blend(out, k % 4 == 0 ? kStepOn : kStepOff, coverage(d));
      }
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(py) * static_cast<std::size_t>(size) + static_cast<std::size_t>(px)) * 4];
      const float channels[4] = {out.r, out.g, out.b, out.a};
      for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(std::lround(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f));
    }
  }
  return pixels;
}

std::vector<std::uint8_t> encodeLogoPng(int size) {
  const std::vector<std::uint8_t> pixels = paintLogo(size);
  std::vector<std::uint8_t> png;
  // Four channels per pixel and rows without padding, hence a stride of size * 4.
  stbi_write_png_to_func(appendBytes, &png, size, size, 4, pixels.data(), size * 4);
  return png;
}

}  // namespace tavi::factory
