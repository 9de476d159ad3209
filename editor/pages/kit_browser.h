#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/kits/kit_entry.h"
#include "editor/common/editor_context.h"
#include "editor/common/load_status.h"
#include "ui/rect.h"
#include "ui/widgets/lists.h"

namespace tavi {

/// The text with every byte passed through tolower.
std::string lowerCase(std::string_view text);

/// The kit file name for a kit name: the characters that file systems refuse
/// (\ / : * ? " < > |) and control bytes become '_', UTF-8 passes, and
/// ".kit.tavi" follows.
std::string kitFileName(std::string_view baseName);

// The kit library: the browser popup with the built-in kits and the kit
// files of the library folder, the save popup, new kit and previous/next.
// It also keeps the baseline the header's modified mark compares against.
class KitBrowser {
 public:
  // A message for the editor's status line, taken by the frame.
  struct Status {
    std::string text;
    bool isError = false;
    std::string detail;  // the tooltip: what the text sums up, whole
    std::string shortText;  // where the header's line is too short for the text

    Status(std::string text, bool isError, std::string detail, std::string shortText = {})
        : text(std::move(text)), isError(isError), detail(std::move(detail)), shortText(std::move(shortText)) {}
    explicit Status(LoadStatus told)
        : Status(std::move(told.text), told.isError, std::move(told.detail), std::move(told.shortText)) {}
  };

  explicit KitBrowser(EditorContext& context) : context_(context) {}

  /// Opens the popups that were asked for and draws them at the anchor.
  void draw(const ui::Rect& anchor);
  /// Rescans the library and asks for the browser, the current kit's row selected.
  void openBrowser();
  /// Fills the save fields from the current kit and asks for the save popup.
  void openSavePopup();
  /// Replaces the kit by default drum sounds, one per track in use.
  void newKit();
  /// Loads the previous (-1) or next (+1) kit of the library, wrapping.
  void stepKit(int delta);
  /// Whether the kit differs from the one last loaded, created, saved or opened.
  bool isModified(std::uint64_t editCounter);
  /// Takes the current kit as the unmodified one.
  void markSaved();

  // Read by tests.
  const std::vector<tm::KitEntry>& entries() const { return entries_; }
  const std::vector<int>& visibleRows() const { return visible_; }
  int selectedRow() const { return selected_; }
  const std::string& filterText() const { return filterText_; }
  /// The folder that is scanned and saved into.
  std::filesystem::path libraryFolder() const;

  std::optional<Status> status;  // pending message, empty when none
  std::function<void()> kitReplaced;  // after a kit is loaded or a new one made

 private:
  void drawBrowser(const ui::Rect& anchor);
  void drawSavePopup(const ui::Rect& anchor);
  void loadKit(const tm::KitEntry& entry);
  void saveKit();
  void deleteEntry(const tm::KitEntry& entry);
  // The question before a kit's file is removed; Delete removes it, Keep keeps it.
  void drawDeletePrompt();
  void rescan();
  void applyFilter();
  void paintRow(ImDrawList* dl, const ui::ListRow& row);
  std::string currentKitName();

  EditorContext& context_;
  std::string savedKitText_;
  bool modified_ = false;
  std::uint64_t lastEditCount_ = 0;
  std::uint64_t comparedEditCount_ = 0;
  std::vector<tm::KitEntry> entries_;
  std::vector<int> visible_;
  int selected_ = -1;
  bool browserRequested_ = false;
  bool saveRequested_ = false;
  std::string filterText_;
  std::string filteredBy_;  // the filter text the visible rows were chosen by
  std::string saveName_;
  std::string saveTags_;
  std::filesystem::path folder_;
  // The folder button is pressed inside the popup, whose ID scope differs
  // from the one the dialog's answer is taken in; the request waits for it.
  bool folderDialogWanted_ = false;
  int revealFrames_ = 0;  // frames left to scroll the selected row into view
  std::optional<tm::KitEntry> pendingDelete_;  // the kit whose removal is being asked about
  bool deletePromptWanted_ = false;            // Delete was pressed; the question opens where it is drawn
};

}  // namespace tavi
