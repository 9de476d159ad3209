#pragma once

#include <imgui.h>

#include "ui/rect.h"
#include "ui/widgets/interaction.h"

namespace tavi::ui {

// Registers a rectangle as an interactive item with a cursor and an
// optional tooltip: the shape every chrome control uses.
Interaction interactBox(const char* id, const Rect& r, ImGuiMouseCursor cursor, const char* tooltip);

}  // namespace tavi::ui
