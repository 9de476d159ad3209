#pragma once

#include <cstdint>

#include "engine/friday_jam.h"
#include "ui/rect.h"
#include "ui/view.h"

struct ImDrawList;

namespace tavi {

/// Advances the lights on their own 30 Hz clock and writes what the jam
/// reads: whether it is Friday night, the tempo and the playing state.
void updateFridayLights(tm::FridayJam& jam, const ui::FrameInfo& frame, bool playing, std::uint32_t engineStep,
                        double tempo);
/// The coloured beams behind the interface.
void drawDiscoLights(const tm::FridayJam& jam, ImDrawList* drawList, const ui::Rect& display);
/// The bulbs over everything.
void drawDiscoStrip(const tm::FridayJam& jam, ImDrawList* drawList, const ui::Rect& display);
/// The header's "FRI" switch.
void drawFridayToggle(tm::FridayJam& jam, const ui::Rect& r);

}  // namespace tavi
