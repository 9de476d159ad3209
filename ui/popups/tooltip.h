#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavi::ui {

// Every tooltip of the program goes through `hint`, so one rule decides when
// one may show and how tall it may grow.

// Whether tooltips may show this frame: not while a type-a-value box or a
// text field takes the keys, where one would cover what is being typed.
bool tooltipsAllowed();

// Shows wrapped body text as a tooltip while the last item is hovered and
// tooltips are allowed, inside the window whatever its size: beside the
// pointer where it fits there, else over it, its lines wrapped at the
// window's width where that is narrow. A text too tall for the window shows
// its first `keepLines` lines, as many of the others as fit, and how many are
// left off.
void hint(std::string_view text, std::size_t keepLines = 1);

// `text` cut to the lines (split at line breaks) that fit `room` pixels of
// height in the current font, each wrapped at `wrapWidth`. The first
// `keepLines` lines stay whatever their height; when any are left off, a
// last line says how many ("... and 25 more"). A text that fits comes back
// unchanged.
std::string fitTooltipLines(std::string_view text, float room, float wrapWidth, std::size_t keepLines = 1);

}  // namespace tavi::ui
