#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

namespace tavi::ui::sdl {

// A rectangle of framebuffer pixels, from the top left.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// Side of the square tiles a frame's sums are kept for, in framebuffer pixels.
inline constexpr int kSumTile = 32;

// What a frame's draw data come to, to tell which part of a frame differs
// from another: one sum over all of it (the lists' vertices, indices and
// commands, the display and framebuffer sizes, the textures made or changed
// for it), and one per tile over every triangle, in drawing order, that may
// fill a pixel of that tile (its vertices, texture and clip rectangle, and
// the callbacks before it in its list).
struct FrameSums {
  std::uint64_t whole = 0;
  int width = 0, height = 0;  // framebuffer pixels
  int columns = 0, rows = 0;
  std::vector<std::uint64_t> tiles;  // row by row
  bool texturesChanged = false;      // a texture was made, changed or dropped for this frame
};

// The sums of a frame for a framebuffer of width x height pixels; the whole
// sum alone (cheap next to drawing the frame) unless `tiles`.
FrameSums sumFrame(const ImDrawData& data, int width, int height, bool tiles);

// Rectangles that together cover every tile whose sum differs between the
// two frames, clipped to the framebuffer: the whole framebuffer when the
// sizes differ. Runs of tiles in a row, joined with the same run in the rows
// below; when that makes many rectangles, the one bounding them all.
std::vector<PixelRect> changedRegions(const FrameSums& before, const FrameSums& now);

}  // namespace tavi::ui::sdl
