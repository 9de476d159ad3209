#pragma once

// ui/header: the header bar over every page: the main menu, its options and
// dialogs, the transport, the preset box, the caption buttons and the glyphs
// they draw. It uses widgets, popups, draw, the context and the top of ui/.

#include <algorithm>
#include <span>
#include <string_view>

#include "ui/header/header_dialogs.h"
#include "ui/header/header_options.h"
#include "ui/header/main_menu.h"
#include "ui/header/preset_box.h"
#include "ui/rect.h"
#include "ui/view.h"

namespace tavi::ui {

// Height the header needs: one row, or two when it has pages, a transport or
// a content row.
float headerHeight(const HeaderOptions& options);
// The built-in shortcut rows that apply to these options.
std::span<const ShortcutRow> generalShortcuts(const HeaderOptions& options);
// What the status line's texts want, padding included (0 for an empty one).
struct StatusWants {
  float text = 0.0f;          // the latest result, whole
  bool textIsFailure = false;  // a failure is never dropped, only cut
  float message = 0.0f;       // the lasting message, whole
  float shortMessage = 0.0f;  // the message cut at its first colon
  float gap = 0.0f;           // between the two when both show
  float leastFailure = 0.0f;  // a failure is cut no further while the message shows beside it
};
// The widths the status line's texts get, 0 for one that gives way.
struct StatusFit {
  float text = 0.0f;
  float message = 0.0f;
  bool shortMessage = false;  // the message shows its short form
  float gap = 0.0f;           // between them; 0 unless both show side by side
  bool stacked = false;       // the message on the last line, the text over it
  float total() const { return stacked ? std::max(text, message) : text + gap + message; }
};
/// Fits the status texts into `room`, giving way in this order: a result
/// that is not a failure goes whole; the message shortens to its part before
/// the first colon (and is cut further only when alone); a failure is cut,
/// down to its least; below that the failure stands over the short message,
/// each as wide as the room, so that neither leaves the line.
StatusFit fitStatus(const StatusWants& wants, float room);
// What the first row's blocks want, each measured whole with its gap.
struct RowOneWants {
  float row = 0.0f;          // between the side insets, less the caption buttons
  float menu = 0.0f;         // the menu button with the product name
  float productName = 0.0f;  // the product name's share of the menu button
  float logo = 0.0f;         // the logo's share of it
  float gap = 0.0f;          // after the menu button
  float title = 0.0f;        // the document's title; 0 without
  float preset = 0.0f;       // the preset box; 0 without a document
  float presetLeast = 0.0f;  // the preset box at its least
  float undo = 0.0f;         // the undo and redo buttons; 0 without
  float statusKeep = 0.0f;   // the status keeps this before the box gives way
};
// The widths the first row's blocks get. They depend on the row alone, so
// nothing left of the status moves with what the status shows.
struct RowOneFit {
  float menu = 0.0f;
  float title = 0.0f;
  float preset = 0.0f;
  float status = 0.0f;  // what is left at the row's end
};
/// Fits the first row, giving way in this order while the status has less
/// than it keeps: the product name, then the title, then the preset box down
/// to its least, then the logo (the menu keeps its glyph); then the status's
/// room, down to nothing; only then the box below its least.
RowOneFit fitRowOne(const RowOneWants& wants);
/// The message as it shows when short: the text before its first colon.
std::string_view shortStatusMessage(std::string_view message);
// Width of the status line: its text and message with their padding and the
// gap between them; 0 with neither.
float statusWidth(const HeaderStatus& status);
// The status line in r as fitted: the message at the end, the text before
// it, each cut with an ellipsis when too wide; a cut or shortened text shows
// whole, with its detail, as a tooltip.
void drawStatus(const char* id, const Rect& r, const HeaderStatus& status, const StatusFit& fit);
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
