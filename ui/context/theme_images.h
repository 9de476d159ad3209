#pragma once

#include <cstdint>
#include <utility>

struct ImFontAtlas;

namespace tavi::ui {

// Side of the generated shadow sprite in pixels.
inline constexpr int kShadowSpriteSize = 44;

// Places the skin tile (with a one-pixel wrap-around border) and the shadow
// sprite in the atlas; returns their custom-rectangle ids (skin, shadow).
// Throws std::runtime_error when the skin does not decode or there is no room.
std::pair<std::int32_t, std::int32_t> loadThemeImages(ImFontAtlas* atlas);

// Alpha of a soft blurred rounded square, 44 x 44, row by row.
void makeShadowSprite(std::uint8_t alpha[kShadowSpriteSize * kShadowSpriteSize]);

}  // namespace tavi::ui
