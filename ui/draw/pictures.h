#pragma once

#include <imgui.h>

#include <cstdint>
#include <span>
#include <unordered_map>

#include "ui/rect.h"

namespace tavi::ui {

// A PNG placed in the font atlas; rect is -1 when it has no image.
struct PictureEntry {
  std::int32_t rect = -1;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Decoded pictures by the address of their PNG bytes, one cache per UI context.
using Pictures = std::unordered_map<std::uint64_t, PictureEntry>;

// State-store key of the picture cache ('PICT').
inline constexpr std::uint32_t kPicturesKey = 0x50494354;

// The atlas entry of a PNG, decoded on first use. A failure is reported once
// on standard error and remembered: the same bytes are never decoded again.
const PictureEntry& pictureFor(std::span<const unsigned char> png);

// Draws a PNG as large as fits in r, centred, keeping its proportions.
void drawPicture(ImDrawList* dl, const Rect& r, std::span<const unsigned char> png);

}  // namespace tavi::ui
