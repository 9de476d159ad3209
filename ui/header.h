#pragma once

#include <span>
#include <vector>

#include "ui/header_dialogs.h"
#include "ui/header_options.h"
#include "ui/main_menu.h"
#include "ui/preset_box.h"
#include "ui/rect.h"
#include "ui/view.h"

namespace tavi::ui {

// Height the header needs: one row, or two when it has pages, a transport or
// a content row.
float headerHeight(const HeaderOptions& options);
// The built-in shortcut rows that apply to these options.
std::span<const ShortcutRow> generalShortcuts(const HeaderOptions& options);
// The widths status texts get in `room`, listed in the order they give way:
// the first is dropped whole first, the last (the audio status) is kept
// longest and only shortened.
std::vector<float> fitStatusTexts(std::span<const float> wanted, float room);
// Width of the status line: its text and message with their padding and the
// gap between them; 0 with neither.
float statusWidth(const HeaderStatus& status);
// The status line in r: the message at the end, the text before it (cut
// first), each cut with an ellipsis when too wide; the full text
// and the detail show as a tooltip.
void drawStatus(const char* id, const Rect& r, const HeaderStatus& status);
// What the first row's controls reported this frame, before the header reacts.
struct HeaderClicks {
  PresetBoxResult preset;
  bool undo = false;
  bool redo = false;
  MainMenuResult menu;
};

// Turns the first row's clicks into commands and document actions: preset
// box, undo and redo, then the main menu; a later reaction overwrites the
// command of an earlier one.
void reactToClicks(HeaderCall& call, const HeaderClicks& clicks);
// The application chrome across the top of the window: menu, document,
// undo and redo, status and caption buttons, and a second row with pages,
// transport and a free area. Reports what the user did.
HeaderResult drawHeader(const FrameInfo& frame, const Rect& area, const HeaderOptions& options);

}  // namespace tavi::ui
