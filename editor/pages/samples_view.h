#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/common/editor_context.h"
#include "editor/common/load_status.h"
#include "engine/model/project.h"
#include "ui/rect.h"
#include "ui/widgets/drop_zone.h"
#include "ui/widgets/lists.h"
#include "ui/widgets/waveform_peaks.h"

namespace tavi {

/// Every tag of the slots in use (empty slots that still hold tags too),
/// without repetition, sorted by bytes.
std::vector<std::string> collectSlotTags(const tm::Project& project);

/// Cuts a normal button for `label` off the left of `row`, then a gap of 8.
ui::Rect takeButtonSlot(ui::Rect& row, std::string_view label);
/// Normal buttons for `labels` left to right from the top left of `area`, in
/// rows `rowHeight` high `rowGap` apart: a button that does not fit beside the
/// ones before it starts a new row, so none is narrower than its label (unless
/// it is wider than the area).
std::vector<ui::Rect> flowButtonSlots(const ui::Rect& area, std::span<const std::string> labels, float rowHeight,
                                      float rowGap);

// Page 1: the 64 slots of the sample pool, their tags and the toolbar that
// loads, assigns, splits and tags samples.
class SamplesView {
 public:
  explicit SamplesView(EditorContext* context) : context_(context) {}

  /// Draws the page into the content of the "Samples" panel.
  void draw(const ui::Rect& r);

  /// Imports a WAV file (UTF-8 path) into the pool; the slot, or -1 with the
  /// footer and the header's status saying why.
  std::int32_t loadWav(const std::string& path);
  /// A slot below 64 and the slot count with a name.
  bool isSlotLoaded(std::int32_t slot) const;
  /// Selects the slot and, when the pool holds its audio, plays it.
  void previewSlot(std::int32_t slot);
  /// Splits the selected slot into a hit and a body slot and selects the hit.
  void splitHitBody();
  /// Adds a trimmed tag of at most 23 bytes; blanks, duplicates and full lists change nothing.
  void addTag(std::int32_t slot, std::string_view text);
  /// Plays the selected slot on the track's sound (the sample machine) and
  /// makes the track current with no hit selected, as one undo step.
  void assignToTrack(int track);
  /// A project was opened or the kit replaced: the footer's failure was
  /// about what went before, so it goes, as the header's status moves on.
  void projectReplaced() { statusText_.clear(); }

  // Read by tests.
  std::int32_t selectedSlot() const { return selectedSlot_; }
  const std::string& tagFilter() const { return tagFilter_; }
  const std::string& statusText() const { return statusText_; }

  // The latest import or split for the editor's status line, where the user
  // looks whatever the page shows; taken by the frame.
  std::optional<LoadStatus> status;
  const ui::Rect& toolbarRect() const { return toolbar_; }
  /// The toolbar's buttons: load, assign, filter, tags, split.
  static constexpr int kToolbarButtons = 5;
  /// Where the last frame put a toolbar button (see kToolbarButtons).
  ui::Rect toolbarButton(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < toolbarButtons_.size()
               ? toolbarButtons_[static_cast<std::size_t>(index)]
               : ui::Rect{};
  }
  const ui::Rect& gridRect() const { return grid_; }
  /// Where the last frame put the preview strip; empty while it is left out.
  const ui::Rect& previewRect() const { return preview_; }
  /// The least height the page needs at a width: the toolbar, two rows of
  /// the grid, the whole preview strip and the footer.
  float leastHeight(float width) const;
  /// Where the last frame put a slot's cell, scrolled with the grid (it may
  /// lie outside the grid's area).
  ui::Rect cellRect(std::int32_t slot) const;
  /// Height of a row of cells in a grid area.
  static float cellHeight(const ui::Rect& area);
  /// How far the grid is scrolled, how far it can be and where its scroll bar is.
  const ui::ScrollPosition& gridScroll() const { return gridScroll_; }

 private:
  // The toolbar's rows at a width.
  float toolbarHeight(float width) const;
  void drawToolbar();
  std::array<std::string, kToolbarButtons> toolbarLabels() const;
  void drawMenus();
  // The grid, scrolling when its rows do not fit, and the files dropped on it.
  ui::DropResult drawGrid(const ui::Rect& area);
  void drawPreview(const ui::Rect& strip);
  void drawFooter(const ui::Rect& footer);
  // Why the selected slot's audio could not be read ("" when it could, or it holds none).
  std::string unreadableWhy() const;
  // The least height of the preview's box: a line of text in it.
  static float leastPreviewBox();
  void removeTag(std::int32_t slot, std::int32_t tag);

  EditorContext* context_;
  std::int32_t selectedSlot_ = 0;
  std::string tagFilter_;
  std::string newTagText_;
  std::int32_t tagEditSlot_ = -1;
  std::string statusText_;
  // The sample the waveform summary was built from. A freed pool's memory
  // may come back at the same address, so the release count is part of it.
  std::uint64_t previewDataId_ = 0;
  std::int32_t previewFrames_ = 0;
  std::uint32_t previewReleases_ = 0;
  ui::WaveformPeaks previewPeaks_;
  // Menu buttons and cells are pressed in one frame; what they open is
  // opened or requested afterwards in the page's own ID scope.
  bool loadDialogWanted_ = false;
  ui::Rect toolbar_{};  // where the last frame put them
  std::vector<ui::Rect> toolbarButtons_;
  bool previewShown_ = true;  // the last frame had room for the preview strip
  ui::Rect grid_{};
  ui::Rect preview_{};
  ImVec2 gridContent_{};  // top-left of the first cell's box, scroll included
  ImVec2 cellSize_{};
  ui::ScrollPosition gridScroll_{};
};

}  // namespace tavi
