#pragma once

struct ImGuiStyle;

namespace tavi::ui {

// Sets the toolkit's sizes (at 100 % scale), tooltip timing and dark
// olive-green palette on a style; everything else keeps ImGui's defaults.
void applyTheme(ImGuiStyle& style);

}  // namespace tavi::ui
