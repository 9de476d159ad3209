#include "ui/linux/frame_sums.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavi::ui::sdl {

namespace {

// More changed rectangles than this are drawn as the one that bounds them:
// each costs a submission of the whole frame's draw data.
constexpr std::size_t kMostRegions = 8;
// Pixels a triangle's box is widened by on each side: the renderer fills a
// pixel whose centre it covers, and rounding must never leave one out.
constexpr int kTriangleMargin = 1;

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t sum, std::uint64_t word) {
  sum = (sum ^ word) * kMultiplier;
  return sum ^ (sum >> 29);
}

// Four words at a time on four lanes, whose multiplies do not wait on one
// another: a frame's vertices are summed at every frame built.
std::uint64_t mixBytes(std::uint64_t sum, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t i = 0;
  if (size >= 32) {
    std::uint64_t lanes[4] = {sum, ~sum, sum ^ kMultiplier, sum + kMultiplier};
    for (; i + 32 <= size; i += 32)
      for (int lane = 0; lane < 4; ++lane) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i + 8 * lane, 8);
        lanes[lane] = mix(lanes[lane], word);
      }
    for (std::uint64_t lane : lanes) sum = mix(sum, lane);
  }
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, 8);
    sum = mix(sum, word);
  }
  if (i < size) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, size - i);
    sum = mix(sum, word ^ (static_cast<std::uint64_t>(size - i) << 56));
  }
  return mix(sum, size);
}

template <typename T>
std::uint64_t mixValue(std::uint64_t sum, const T& value) {
  return mixBytes(sum, &value, sizeof value);
}

std::uint64_t mixPointer(std::uint64_t sum, const void* p) {
  return mix(sum, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)));
}

// What identifies a command's texture before the renderer has made it: the
// atlas's texture data, or the id of a texture of our own.
std::uint64_t mixTexture(std::uint64_t sum, const ImTextureRef& texture) {
  sum = mixPointer(sum, texture._TexData);
  return mix(sum, static_cast<std::uint64_t>(texture._TexData != nullptr ? texture._TexData->TexID : texture._TexID));
}

std::uint64_t mixCommand(std::uint64_t sum, const ImDrawCmd& cmd) {
  sum = mixValue(sum, cmd.ClipRect);
  sum = mixTexture(sum, cmd.TexRef);
  sum = mix(sum, (static_cast<std::uint64_t>(cmd.VtxOffset) << 32) | cmd.IdxOffset);
  sum = mix(sum, cmd.ElemCount);
  sum = mixPointer(sum, reinterpret_cast<const void*>(cmd.UserCallback));
  if (cmd.UserCallbackDataSize > 0) return mixBytes(sum, cmd.UserCallbackData, static_cast<std::size_t>(cmd.UserCallbackDataSize));
  return mixPointer(sum, cmd.UserCallbackData);
}

// The whole sum; whether a texture changed for the frame on the side.
std::uint64_t wholeSum(const ImDrawData& data, int width, int height, bool& texturesChanged) {
  std::uint64_t sum = mix(0, (static_cast<std::uint64_t>(width) << 32) | static_cast<std::uint32_t>(height));
  sum = mixValue(sum, data.DisplayPos);
  sum = mixValue(sum, data.DisplaySize);
  sum = mixValue(sum, data.FramebufferScale);
  texturesChanged = false;
  if (data.Textures != nullptr)
    for (const ImTextureData* texture : *data.Textures) {
      if (texture->Status == ImTextureStatus_OK) continue;
      texturesChanged = true;
      sum = mix(sum, static_cast<std::uint64_t>(texture->UniqueID));
      sum = mix(sum, static_cast<std::uint64_t>(texture->Status));
      sum = mixValue(sum, texture->UpdateRect);
    }
  for (const ImDrawList* list : data.CmdLists) {
    sum = mixBytes(sum, list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    sum = mixBytes(sum, list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) sum = mixCommand(sum, cmd);
  }
  return sum;
}

struct PixelBox {
  int x0, y0, x1, y1;  // x1, y1 past the end
};

// Folds each drawn triangle into the tiles its box, within its clip
// rectangle, touches.
void sumTiles(const ImDrawData& data, FrameSums& sums) {
  const ImVec2 offset = data.DisplayPos, scale = data.FramebufferScale;
  for (std::size_t n = 0; n < static_cast<std::size_t>(data.CmdLists.Size); ++n) {
    const ImDrawList* list = data.CmdLists[static_cast<int>(n)];
    // The render state that callbacks set holds for the rest of the list.
    std::uint64_t state = mix(0x5EED, n);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr) {
        state = mixCommand(state, cmd);
        continue;
      }
      const float cx0 = (cmd.ClipRect.x - offset.x) * scale.x, cy0 = (cmd.ClipRect.y - offset.y) * scale.y;
      const float cx1 = (cmd.ClipRect.z - offset.x) * scale.x, cy1 = (cmd.ClipRect.w - offset.y) * scale.y;
      if (cx1 <= cx0 || cy1 <= cy0) continue;
      // The renderer's scissor cuts the clip rectangle to whole pixels; its
      // box here is never smaller than that scissor.
      const PixelBox clip{std::max(0, static_cast<int>(std::floor(cx0))), std::max(0, static_cast<int>(std::floor(cy0))),
                          std::min(sums.width, static_cast<int>(std::ceil(cx1))),
                          std::min(sums.height, static_cast<int>(std::ceil(cy1)))};
      if (clip.x1 <= clip.x0 || clip.y1 <= clip.y0) continue;
      std::uint64_t seed = mixValue(state, cmd.ClipRect);
      seed = mixTexture(seed, cmd.TexRef);
      const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
      const ImDrawVert* vertices = list->VtxBuffer.Data + cmd.VtxOffset;
      for (unsigned int i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawVert& a = vertices[indices[i]];
        const ImDrawVert& b = vertices[indices[i + 1]];
        const ImDrawVert& c = vertices[indices[i + 2]];
        const float minX = (std::min({a.pos.x, b.pos.x, c.pos.x}) - offset.x) * scale.x;
        const float maxX = (std::max({a.pos.x, b.pos.x, c.pos.x}) - offset.x) * scale.x;
        const float minY = (std::min({a.pos.y, b.pos.y, c.pos.y}) - offset.y) * scale.y;
        const float maxY = (std::max({a.pos.y, b.pos.y, c.pos.y}) - offset.y) * scale.y;
        if (!(maxX >= minX && maxY >= minY)) continue;  // no area, or not a number
        const int x0 = std::max(clip.x0, static_cast<int>(std::max(std::floor(minX), -1e6f)) - kTriangleMargin);
        const int y0 = std::max(clip.y0, static_cast<int>(std::max(std::floor(minY), -1e6f)) - kTriangleMargin);
        const int x1 = std::min(clip.x1, static_cast<int>(std::min(std::ceil(maxX), 1e6f)) + kTriangleMargin);
        const int y1 = std::min(clip.y1, static_cast<int>(std::min(std::ceil(maxY), 1e6f)) + kTriangleMargin);
        if (x1 <= x0 || y1 <= y0) continue;
        std::uint64_t triangle = mixValue(seed, a);
        triangle = mixValue(triangle, b);
        triangle = mixValue(triangle, c);
        for (int row = y0 / kSumTile; row <= (y1 - 1) / kSumTile; ++row)
          for (int column = x0 / kSumTile; column <= (x1 - 1) / kSumTile; ++column) {
            std::uint64_t& tile = sums.tiles[static_cast<std::size_t>(row) * sums.columns + column];
            tile = mix(tile, triangle);
          }
      }
    }
  }
}

}  // namespace

FrameSums sumFrame(const ImDrawData& data, int width, int height, bool tiles) {
  FrameSums sums;
  sums.width = std::max(width, 0);
  sums.height = std::max(height, 0);
  sums.whole = wholeSum(data, sums.width, sums.height, sums.texturesChanged);
  if (!tiles) return sums;
  sums.columns = (sums.width + kSumTile - 1) / kSumTile;
  sums.rows = (sums.height + kSumTile - 1) / kSumTile;
  sums.tiles.assign(static_cast<std::size_t>(sums.columns) * sums.rows, 0);
  sumTiles(data, sums);
  return sums;
}

std::vector<PixelRect> changedRegions(const FrameSums& before, const FrameSums& now) {
  if (now.width <= 0 || now.height <= 0) return {};
  const PixelRect whole{0, 0, now.width, now.height};
  if (before.width != now.width || before.height != now.height || before.tiles.size() != now.tiles.size())
    return {whole};
  // Runs of changed tiles in a row, in tiles; a run still open grows down
  // while the row below has the same run.
  struct Run {
    int x0, x1, y0, y1;
  };
  std::vector<Run> done, open, next;
  for (int row = 0; row < now.rows; ++row) {
    next.clear();
    for (int column = 0; column < now.columns;) {
      const auto at = [&](int c) { return static_cast<std::size_t>(row) * now.columns + c; };
      if (before.tiles[at(column)] == now.tiles[at(column)]) {
        ++column;
        continue;
      }
      int end = column + 1;
      while (end < now.columns && before.tiles[at(end)] != now.tiles[at(end)]) ++end;
      next.push_back(Run{column, end, row, row + 1});
      column = end;
    }
    for (Run& run : next)
      for (const Run& above : open)
        if (above.x0 == run.x0 && above.x1 == run.x1 && above.y1 == row) run.y0 = above.y0;
    for (const Run& above : open) {
      const bool goesOn = std::any_of(next.begin(), next.end(), [&](const Run& r) { return r.y0 == above.y0 && r.x0 == above.x0; });
      if (!goesOn) done.push_back(above);
    }
    open.swap(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  const auto pixels = [&](const Run& r) {
    const int x0 = r.x0 * kSumTile, y0 = r.y0 * kSumTile;
    return PixelRect{x0, y0, std::min(r.x1 * kSumTile, now.width) - x0, std::min(r.y1 * kSumTile, now.height) - y0};
  };
  if (done.size() <= kMostRegions) {
    std::vector<PixelRect> out;
    for (const Run& r : done) out.push_back(pixels(r));
    return out;
  }
  Run bound = done.front();
  for (const Run& r : done) bound = Run{std::min(bound.x0, r.x0), std::max(bound.x1, r.x1), std::min(bound.y0, r.y0), std::max(bound.y1, r.y1)};
  return {pixels(bound)};
}

}  // namespace tavi::ui::sdl
