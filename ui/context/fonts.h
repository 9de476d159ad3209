#pragma once

#include "ui/context/text_style.h"

struct ImFontAtlas;

namespace tavi::ui {

// Adds the five embedded faces to the atlas in FontRole order. Throws
// std::runtime_error when one does not load.
FontSet loadFonts(ImFontAtlas* atlas);

// Adds one font from bytes the atlas reads in place and never frees; the name
// is cut to what the atlas keeps. Throws std::runtime_error on failure.
ImFont* loadFont(ImFontAtlas* atlas, const void* data, int size, const char* name);

}  // namespace tavi::ui
