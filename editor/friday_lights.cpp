/*
 * Empty bodies for the four Friday light calls: the jam stays as it was and nothing is drawn.
 */
#include "editor/friday_lights.h"

namespace tavi {

void updateFridayLights(tm::FridayJam&, const ui::FrameInfo&, bool, std::uint32_t, double) {}

void drawDiscoLights(const tm::FridayJam&, ImDrawList*, const ui::Rect&) {}

void drawDiscoStrip(const tm::FridayJam&, ImDrawList*, const ui::Rect&) {}

void drawFridayToggle(tm::FridayJam&, const ui::Rect&) {}

}  // namespace tavi
