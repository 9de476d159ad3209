#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "editor/editor_context.h"
#include "ui/rect.h"

namespace tavi {

// The kit library: the browser popup with the built-in kits and the kit
// files of the library folder, the save popup, new kit and previous/next.
class KitBrowser {
 public:
  // A message for the editor's status line, taken by the frame.
  struct Status {
    std::string text;
    bool isError = false;
  };

  explicit KitBrowser(EditorContext& context) : context_(context) {}

  /// Opens the popups that were asked for and draws them at the anchor.
  void draw(const ui::Rect& anchor);
  void openBrowser();
  void openSavePopup();
  void newKit();
  /// Loads the previous (-1) or next (+1) kit of the library.
  void stepKit(int delta);
  /// Whether the kit differs from the one last loaded or saved.
  bool isModified(std::uint64_t editCounter);
  /// Takes the current kit as the unmodified one.
  void markSaved();

  std::optional<Status> status;  // pending message, empty when none

 private:
  EditorContext& context_;
};

}  // namespace tavi
