#pragma once

#include <imgui.h>

#include <cstdint>
#include <ctime>
#include <functional>

#include "engine/jam/friday_jam.h"
#include "ui/rect.h"
#include "ui/view.h"

namespace tavi {

/// Gives the local time for the lights' clock check; tests put in a day and hour of their own.
using LocalClock = std::function<std::tm()>;

/// The computer's local time.
std::tm systemLocalTime();
/// Whether a local time falls on a Friday between 20:00 and 23:59.
bool isFridayNight(const std::tm& t);
/// Whether the jam plays and the lights show: switched on, Friday night (or any time) and the sequencer running.
bool fridayLightsActive(const tm::FridayJam& jam);

/// Advances the lights on their own 30 Hz clock and writes what the jam
/// reads: whether it is Friday night, the tempo and the playing state.
void updateFridayLights(tm::FridayJam& jam, const ui::FrameInfo& frame, bool playing, std::uint32_t engineStep,
                        double tempo);
/// The same over another clock.
void updateFridayLights(tm::FridayJam& jam, const ui::FrameInfo& frame, bool playing, std::uint32_t engineStep,
                        double tempo, const LocalClock& clock);
/// The coloured beams behind the interface.
void drawDiscoLights(const tm::FridayJam& jam, ImDrawList* drawList, const ui::Rect& display);
/// The bulbs over everything.
void drawDiscoStrip(const tm::FridayJam& jam, ImDrawList* drawList, const ui::Rect& display);
/// The header's "FRI" switch.
void drawFridayToggle(tm::FridayJam& jam, const ui::Rect& r);

/// The outline the bulbs run along: the display below the header band, inset
/// by a margin; a display too small for both gives a line or a point.
ui::Rect discoBulbTrack(const ui::Rect& display);
/// Centre of bulb `index` of 64 on the track, clockwise from its top-left corner.
ImVec2 discoBulbCentre(const ui::Rect& track, int index);

}  // namespace tavi
