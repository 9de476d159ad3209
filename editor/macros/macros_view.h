#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/common/editor_context.h"
#include "engine/model/macro.h"
#include "engine/model/part.h"
#include "ui/rect.h"

namespace tavi {

// The rows and title of the popup that offers a sound's parameters as a new
// macro destination.
struct MacroParamBrowser {
  struct Row {
    std::uint32_t param = 0;  // combined index: the machine's parameters, then the chain's
    std::string label;
    std::string group;
    std::string help;
  };
  // What the popup answered this frame.
  struct Choice {
    std::uint32_t param = 0;
    bool chosen = false;
  };
  // One laid-out piece of the popup's scrolling content, relative to its origin.
  struct Item {
    ui::Rect rect;
    int row = 0;           // index into rows
    bool heading = false;  // the group heading above rows[row], else its entry
  };
  struct Layout {
    std::vector<Item> items;
    float contentHeight = 0.0f;
  };

  /// Takes the rows and title over and opens the popup in the current ID scope.
  void open(std::vector<Row> newRows, std::string newTitle);
  /// Two columns of entries (one where the width is short of two) under a
  /// heading wherever the group changes, at scale s; a width of 0 is the
  /// popup's full content width.
  static Layout layout(const std::vector<Row>& rows, float s, float contentWidth = 0.0f);
  /// The popup's height for that layout: the content and its title, within bounds.
  static float popupHeight(const Layout& layout, float s);

  std::vector<Row> rows;
  std::string title;
};

// The strip of the part's four macros under every page: a card with a fader
// per macro, the selected macro's destinations with their targets, the
// destination browser and the rename popup. Every change is one command
// through the context.
class MacrosView {
 public:
  // A destination as the strip shows it.
  struct DestinationInfo {
    float base = 0.0f;  // the parameter's own value, where the macro at 0 leaves it
    float minimum = 0.0f;
    float maximum = 1.0f;
    std::string label;
  };
  // A destination row cut into its columns: the label, the target's bar,
  // the span its knob's centre travels (inside the bar, so the knob never
  // covers the value beside it) and the value.
  struct DestinationRow {
    ui::Rect label, bar, travel, value;
  };
  static constexpr float kTargetKnob = 4.0f;  // the target knob's radius

  explicit MacrosView(EditorContext* context) : context_(context) {}

  /// Draws the strip into the content of the "Macros" panel.
  void draw(const ui::Rect& r);
  /// "+ add destination" at the right of the panel's title row, while the
  /// selected macro has room for another destination.
  void drawTitleRow(const ui::Rect& titleRow);
  /// Fills the destination browser with the current sound's macro parameters
  /// and opens it; nothing when the track has no sound or nothing to offer.
  void openParamBrowser(int macro);
  /// Draws the browser while it is open; `result` reports a chosen parameter.
  void drawParamBrowser(MacroParamBrowser& browser, MacroParamBrowser::Choice& result, const ui::Rect& anchor);
  /// The popup that edits a macro's name.
  void drawRenamePopup();
  /// The columns of a destination row at scale s.
  static DestinationRow destinationRow(const ui::Rect& row, float s);
  /// The base value, range and label of a destination in a part.
  static DestinationInfo describeDestination(const tm::Part& part, const tm::MacroDest& dest);

  int selectedMacro = -1;  // card whose destinations are listed; -1 none
  float destinationScroll = 0.0f;  // how far the destination rows are scrolled up, in pixels
  std::array<ui::Rect, tm::kMacrosPerPart> cardRects{};  // last frame's cards; anchors of the popups
  MacroParamBrowser paramBrowser;
  int browserMacro = -1;  // macro the browser adds to
  int browserTrack = -1;  // track whose sound the browser lists
  int renameMacro = -1;   // macro whose name is being edited; -1 none
  bool renameRequested = false;
  std::string renameText;

 private:
  void drawCard(const tm::Part& part, int index, const ui::Rect& strip);
  void drawDestinations(const tm::Part& part, ui::Rect area);
  void addChosenDestination(std::uint32_t param);
  void submit(tm::EditCommand cmd);

  EditorContext* context_;
};

}  // namespace tavi
