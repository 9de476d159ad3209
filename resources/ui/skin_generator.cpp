// Writes the window's skin tile: a 76 x 76 RGB PNG of fine noise around a
// dark olive-brown that tiles without seams. Run once per build; the output is
// embedded in the program.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTile = 76;
// The base colour of the material and how far the grain strays from it:
// about 1.6 per channel on average, never more than 5 either way.
constexpr int kBase[3] = {37, 31, 15};
constexpr float kSpread = 1.6f;
constexpr int kLimit = 5;

// A small fixed generator so every build writes the same bytes.
struct SplitMix {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1u << 24); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }
  SplitMix random{0x74617669736B696Eull};
  // Plain per-pixel noise tiles by construction: no pixel depends on a
  // neighbour, so the opposite edges meet like any two inner columns. A shared
  // luminance grain plus a smaller per-channel one keeps it from looking like
  // coloured static.
  std::vector<unsigned char> pixels(kTile * kTile * 3);
  for (int i = 0; i < kTile * kTile; ++i) {
    float grain = (random.uniform() + random.uniform() + random.uniform() - 1.5f) * 2.0f * kSpread;
    for (int c = 0; c < 3; ++c) {
      float tint = (random.uniform() - 0.5f) * kSpread;
      long offset = std::lround(grain + tint);
      if (offset > kLimit) offset = kLimit;
      if (offset < -kLimit) offset = -kLimit;
      pixels[i * 3 + c] = static_cast<unsigned char>(kBase[c] + offset);
    }
  }
  if (!stbi_write_png(argv[1], kTile, kTile, 3, pixels.data(), kTile * 3)) {
    std::fprintf(stderr, "skin generator: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
