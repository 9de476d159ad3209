#pragma once

#include <optional>

namespace tavi::ui::sdl {

// Environment variable that overrides the display scale, e.g. TAVI_UI_SCALE=1.5.
inline constexpr const char* kScaleVariable = "TAVI_UI_SCALE";

// A scale override as written in the environment: a positive finite number,
// nothing otherwise.
std::optional<float> parseScaleOverride(const char* text);

// Pixels per interface unit on a display: the override when set and valid,
// else the display's horizontal DPI over 96, else 1.
float displayScale(int displayIndex);

}  // namespace tavi::ui::sdl
