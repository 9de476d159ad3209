#pragma once

#include "resources/embedded_data.h"

namespace tavi {

// The embedded fonts, in the order of the toolkit's font roles.
enum class UiFontFile : int { InterRegular = 0, InterMedium = 1, InterBold = 2, MonoRegular = 3, MonoBold = 4 };

// Bytes of the 76 x 76 skin tile PNG ("tavi-skin.png").
EmbeddedData uiSkinPng();

// Bytes of one embedded font file; an unknown value gives an empty view.
EmbeddedData uiFont(UiFontFile file);

}  // namespace tavi
