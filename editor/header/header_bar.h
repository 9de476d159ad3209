#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/common/editor_context.h"
#include "editor/header/edit_param.h"
#include "engine/jam/friday_jam.h"
#include "ui/header/header_options.h"
#include "ui/rect.h"
#include "ui/view.h"

namespace tavi {

// The editor's part of the window header: product, kit box, undo and redo,
// status, the two pages, the transport with tempo and swing, the project
// actions and the Friday switch. It turns what the header reports into
// commands for the frame.
class HeaderBar {
 public:
  // What the frame tells the header every frame.
  struct Input {
    std::int32_t page = 0;
    bool canUndo = false;
    bool canRedo = false;
    std::string_view kitName;
    bool modified = false;
    std::string_view statusText;
    std::string_view statusDetail;
    std::string_view statusShortText;
    ui::StatusTone statusTone = ui::StatusTone::Normal;
    std::string_view audioStatusText;
    std::string_view audioStatusDetail;
    ui::StatusTone audioStatusTone = ui::StatusTone::Warning;
    ui::Align statusAlign = ui::Align::End;
    tm::FridayJam* jam = nullptr;
    bool showSwing = true;
    bool projectUnsaved = false;   // "Open project..." asks first while set
    std::string_view projectName;  // what that question calls the project
  };

  // What the user asked for this frame.
  struct Result {
    std::optional<std::int32_t> page;
    bool playPressed = false;  // the play button or Space, whatever it did
    bool undo = false;
    bool redo = false;
    bool newKit = false;
    bool saveKit = false;
    bool browseKits = false;
    std::int32_t kitStep = 0;  // -1 previous, +1 next
    std::optional<std::string> projectToOpen;  // UTF-8 path
    std::optional<std::string> projectToSave;  // UTF-8 path
    ui::Rect kitAnchor;  // where the kit box is, for the kit popups
    std::optional<std::string> failure;  // the header's own, for the status line
    std::string failureDetail;
  };

  HeaderBar(EditorContext& context, EngineHost& host);
  HeaderBar(const HeaderBar&) = delete;
  HeaderBar& operator=(const HeaderBar&) = delete;

  /// Takes the header's height off the top of `area`, draws it and reports.
  void draw(Result& out, const ui::FrameInfo& frame, ui::Rect& area, const Input& in);

  /// Where the kit box was drawn in the last frame.
  const ui::Rect& kitBox() const { return kitBox_; }

  /// The project actions of the main menu.
  static constexpr std::uint32_t kOpenProject = 1;
  static constexpr std::uint32_t kSaveProject = 2;

 private:
  EditorContext* context_;
  EngineHost* host_;
  EditParam tempo_;
  EditParam swing_;
  float uiScale_ = 1.0f;  // the interface size the user chose in the menu
  std::vector<ui::HeaderItem> projectItems_;  // "Open project..." and "Save project..."
  std::string manual_;    // the manual's path; empty when it is not there
  ui::Rect kitBox_{};     // the kit box of the last frame
};

}  // namespace tavi
