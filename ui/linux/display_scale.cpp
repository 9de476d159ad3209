/*
 * Finds how many pixels an interface unit takes on a display. The environment is read on each
 * displayScale call and wins over SDL's figure; an unusable value is reported on stderr and then
 * passed over.
 */
#include "ui/linux/display_scale.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tavi::ui::sdl {

namespace {

// The DPI at which one interface unit is one pixel.
constexpr float kReferenceDpi = 96.0f;

}  // namespace

std::optional<float> parseScaleOverride(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  float value = std::strtof(text, &end);
  // The whole text has to be the number: "1.5" passes, "1.5x" leaves a rest and is refused.
  if (end == text || *end != '\0' || !std::isfinite(value) || value <= 0.0f) return std::nullopt;
  return value;
}

float displayScale(int displayIndex) {
  const char* text = std::getenv(kScaleVariable);
  if (std::optional<float> scale = parseScaleOverride(text)) return *scale;
  if (text != nullptr && *text != '\0')
    std::fprintf(stderr, "tavi-ui: %s=\"%s\" is not a positive number; using the display's scale\n", kScaleVariable,
                 text);
  float horizontal = 0.0f;
  // A horizontal DPI of 144 gives 1.5.
  if (SDL_GetDisplayDPI(displayIndex, nullptr, &horizontal, nullptr) == 0 && horizontal > 0.0f &&
      std::isfinite(horizontal))
    return horizontal / kReferenceDpi;
  return 1.0f;
}

}  // namespace tavi::ui::sdl
