// The samples page: toolbar and its menus, the 8 by 8 slot grid with dropped
// files, the preview strip and the footer.
//
// Index of this file:
// [SECTION] Helpers
// [SECTION] Page layout
// [SECTION] Toolbar and menus
// [SECTION] Grid
// [SECTION] Preview strip and footer
// [SECTION] Slot operations
#include "editor/pages/samples_view.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "clip/fixed_text.h"
#include "documents/project/unreadable_samples.h"
#include "editor/common/bench_colours.h"
#include "editor/common/layout_rects.h"
#include "engine/param_catalogue.h"
#include "engine/samples/slot_import.h"
#include "engine/samples/slot_split.h"
#include "engine/samples/utf8_prefix.h"
#include "ui/context/file_dialog.h"
#include "ui/context/text_style.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/popups/menus.h"
#include "ui/popups/popups.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/drop_zone.h"
#include "ui/widgets/interaction.h"
#include "ui/widgets/lists.h"
#include "ui/widgets/waveform_view.h"

namespace tavi {
namespace {

using bench::kAccent;
using bench::kBrightText;
using bench::kLabelGrey;
using bench::kAmber;
using bench::kOutline;
using bench::kPanelBody;
constexpr std::uint32_t kSelectedCell = 0x388DC63F;
constexpr std::uint32_t kLoadedCell = 0xFF2D3D20;
constexpr std::uint32_t kEmptyCell = 0x80202C19;
constexpr std::uint32_t kHintText = 0x998A8870;
constexpr std::uint32_t kUnreadableText = 0xFFC84830;  // the header's error tone
constexpr float kDimmed = 0.4f;  // alpha of loaded slots without the filter's tag
constexpr int kGridColumns = 8;
// The page's inset, footer, the gap under the toolbar and the gap over the preview strip.
constexpr float kPageInset = 4.0f, kFooter = 16.0f, kGap = 8.0f;
constexpr float kToolbarRow = 26.0f, kToolbarRowGap = 4.0f;
constexpr float kPreviewStrip = 110.0f;
// The grid keeps this many rows of cells however short the page; it scrolls to the others.
constexpr float kLeastGridRows = 2.0f;
constexpr std::size_t kTagBytes = tm::kShortTextBytes - 1;

constexpr std::uint32_t kCommandAll = 1;
constexpr std::uint32_t kCommandAddTag = 1;
constexpr std::uint32_t kCommandRemoveTag = 100;

constexpr const char* kFooterHint =
    "Granular is its own machine.     Chop a break with the SLICES pill on the sample card.     "
    "The visual (t-SNE) browser is not built yet.";

std::string tagOf(const tm::SampleSlot& slot, int j) {
  return std::string(tm::fixedText(slot.tags[static_cast<std::size_t>(j)]));
}

int tagCount(const tm::SampleSlot& slot) { return std::min<int>(slot.tagCount, static_cast<int>(tm::kTagCapacity)); }

// The colour with its alpha multiplied by `alpha`, rounded.
std::uint32_t scaleAlpha(std::uint32_t colour, float alpha) {
  const auto a = static_cast<std::uint32_t>(std::lround(static_cast<float>(colour >> 24) * alpha));
  return (std::min(a, 255u) << 24) | (colour & 0x00FFFFFFu);
}

// The pool's sample at a slot's index when it holds audio.
const tm::Sample* pooledSample(const tm::SamplePool& pool, std::int32_t slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= pool.samples.size()) return nullptr;
  return pool.samples[static_cast<std::size_t>(slot)].get();
}

std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Helpers
// ---------------------------------------------------------------------------

std::vector<std::string> collectSlotTags(const tm::Project& project) {
  std::vector<std::string> tags;
  const int slots = std::min<int>(project.slotCount, static_cast<int>(tm::kSampleSlotCount));
  for (int i = 0; i < slots; ++i) {
    const tm::SampleSlot& slot = project.slots[static_cast<std::size_t>(i)];
    for (int j = 0; j < tagCount(slot); ++j) {
      std::string tag = tagOf(slot, j);
      if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
    }
  }
  std::sort(tags.begin(), tags.end());
  return tags;
}

ui::Rect takeButtonSlot(ui::Rect& row, std::string_view label) {
  const float w = std::clamp(ui::buttonSize(label, ui::ButtonStyle{}).x, 0.0f, std::max(row.w, 0.0f));
  const ui::Rect slot{row.x, row.y, w, std::max(row.h, 0.0f)};
  const float gap = std::min(8 * ui::currentScale(), std::max(row.w - w, 0.0f));
  row.x += w + gap;
  row.w = std::max(row.w - w - gap, 0.0f);
  return slot;
}

std::vector<ui::Rect> flowButtonSlots(const ui::Rect& area, std::span<const std::string> labels, float rowHeight,
                                      float rowGap) {
  std::vector<ui::Rect> slots;
  slots.reserve(labels.size());
  ui::Rect row{area.x, area.y, area.w, rowHeight};
  for (const std::string& label : labels) {
    // A button that does not fit after the others starts the next row; one
    // wider than the whole row keeps a row of its own.
    if (row.x > area.x && ui::buttonSize(label, ui::ButtonStyle{}).x > row.w)
      row = ui::Rect{area.x, row.y + rowHeight + rowGap, area.w, rowHeight};
    slots.push_back(takeButtonSlot(row, label));
  }
  return slots;
}

bool SamplesView::isSlotLoaded(std::int32_t slot) const {
  const tm::Project& project = context_->project();
  return slot >= 0 && slot < static_cast<std::int32_t>(tm::kSampleSlotCount) && slot < project.slotCount &&
         project.slots[static_cast<std::size_t>(slot)].name[0] != '\0';
}

// ---------------------------------------------------------------------------
// [SECTION] Page layout
// ---------------------------------------------------------------------------

float SamplesView::toolbarHeight(float width) const {
  const float s = ui::currentScale();
  const std::vector<ui::Rect> buttons =
      flowButtonSlots(ui::Rect{0.0f, 0.0f, width, 0.0f}, toolbarLabels(), kToolbarRow * s, kToolbarRowGap * s);
  return buttons.back().y + buttons.back().h;
}

float SamplesView::leastHeight(float width) const {
  const float s = ui::currentScale();
  const float inner = std::max(width - 2 * kPageInset * s, 0.0f);
  return (2 * kPageInset + kFooter + 2 * kGap + kPreviewStrip) * s + toolbarHeight(inner) +
         kLeastGridRows * cellHeight(ui::Rect{});
}

void SamplesView::draw(const ui::Rect& r) {
  ImGui::PushID(this);
  const float s = ui::currentScale();
  ui::Rect page = insetRect(r, kPageInset * s, kPageInset * s);
  const ui::Rect footer = takeBottom(page, kFooter * s);
  // The toolbar wraps to more rows where the page is narrow: every button
  // keeps its label at its own size.
  toolbarButtons_ = flowButtonSlots(page, toolbarLabels(), kToolbarRow * s, kToolbarRowGap * s);
  const ui::Rect& last = toolbarButtons_.back();
  const ui::Rect toolbar = takeTop(page, last.y + last.h - page.y);
  takeTop(page, kGap * s);
  // The editor gives the page at least its least height, scrolling it where
  // the window is shorter. In a page shorter still, the preview strip gives
  // way before the grid's two rows, whole: without room for a box a line of
  // text fits in, it is left out and the footer says what it would have.
  const float stripRoom = std::max(page.h - kLeastGridRows * cellHeight(ui::Rect{}) - kGap * s, 0.0f);
  const ui::Rect strip =
      takeBottom(page, stripRoom < leastPreviewBox() ? 0.0f : std::min(kPreviewStrip * s, stripRoom));
  previewShown_ = strip.h > 0.0f;
  if (strip.h > 0.0f) takeBottom(page, kGap * s);
  const ui::Rect grid = page;
  toolbar_ = toolbar;
  grid_ = grid;
  preview_ = strip;

  drawToolbar();
  if (std::optional<ui::FileDialogResult> chosen = ui::takeFileDialogResult("samples.load");
      chosen && chosen->status == ui::FileDialogStatus::Chosen && !chosen->paths.empty()) {
    const std::int32_t slot = loadWav(chosen->paths.front());
    if (slot >= 0) previewSlot(slot);
  }
  drawMenus();
  const ui::DropResult drop = drawGrid(grid);
  if (loadDialogWanted_) {
    loadDialogWanted_ = false;
    ui::FileDialogRequest request;
    request.mode = ui::FileDialogMode::Open;
    request.title = "Load a WAV sample";
    request.filters = {ui::FileFilter{"WAV audio", {"wav"}}};
    ui::requestFileDialog("samples.load", request);  // refused while another dialog is pending
  }
  drawPreview(strip);

  if (drop.dropped) {
    std::int32_t last = -1;
    for (const std::string& path : drop.paths) {
      const std::int32_t slot = loadWav(path);
      if (slot >= 0) last = slot;
    }
    if (last >= 0) previewSlot(last);
  }
  drawFooter(footer);
  ImGui::PopID();
}

// ---------------------------------------------------------------------------
// [SECTION] Toolbar and menus
// ---------------------------------------------------------------------------

void SamplesView::drawToolbar() {
  const bool selectedLoaded = isSlotLoaded(selectedSlot_);
  const std::array<std::string, kToolbarButtons> labels = toolbarLabels();
  const std::vector<ui::Rect>& at = toolbarButtons_;
  ui::ButtonStyle style;

  if (ui::button("load", at[0], labels[0], style)) loadDialogWanted_ = true;
  if (ui::button("assign", at[1], labels[1], style)) ui::openMenuPopup("samples.assign", at[1]);
  if (ui::button("filter", at[2], labels[2], style)) ui::openMenuPopup("samples.filter", at[2]);
  style.disabled = !selectedLoaded;
  if (ui::button("tags", at[3], labels[3], style)) {
    tagEditSlot_ = selectedSlot_;
    ui::openMenuPopup("samples.tags", at[3]);
  }
  if (ui::button("split", at[4], labels[4], style)) splitHitBody();
}

std::array<std::string, SamplesView::kToolbarButtons> SamplesView::toolbarLabels() const {
  return {"Load WAV...", "Assign to track...", tagFilter_.empty() ? std::string("Tags: All") : "Tags: " + tagFilter_,
          "Edit tags...", "Split hit / body"};
}

void SamplesView::assignToTrack(int track) {
  // The machine and the slot are one undo step: one snapshot, then both
  // edits without one of their own.
  const auto apply = [&](std::uint8_t kind, int index, float value) {
    tm::EditCommand cmd;
    cmd.kind = kind;
    cmd.track = static_cast<std::uint32_t>(track);
    cmd.index = static_cast<std::uint32_t>(index);
    cmd.value = value;
    context_->applyEditWithoutSnapshot(cmd);
  };
  context_->pushUndo();
  apply(tm::EditKind::SoundMachine, static_cast<int>(tm::MachineKind::Sample), 0.0f);
  const int p = tm::paramIndexById(tm::MachineKind::Sample, "slot");
  if (p >= 0) apply(tm::EditKind::SoundParam, p, static_cast<float>(selectedSlot_));
  // The track becomes current as a click on its row in the groove makes it:
  // no hit of the old track stays selected on the new one.
  context_->setCurrentTrack(track);
  context_->setCurrentStep(-1);
  context_->revalidateSelection();
  context_->onEdited();
}

void SamplesView::drawMenus() {
  const tm::Project& project = context_->project();
  const tm::Part& part = project.part;

  std::vector<ui::MenuItem> items;
  const int tracks = std::clamp<int>(part.numTracks, 1, static_cast<int>(tm::kTracksPerPart));
  for (int t = 0; t < tracks; ++t) {
    const int sound = part.tracks[static_cast<std::size_t>(t)].soundIndex;
    std::string name;
    if (sound >= 0 && sound < static_cast<int>(tm::kSoundsPerPart))
      name = tm::fixedText(part.sounds[static_cast<std::size_t>(sound)].name);
    if (name.empty()) name = "T" + std::to_string(t + 1);
    items.emplace_back("Track " + std::to_string(t + 1) + ":  " + name, static_cast<std::uint32_t>(t + 1), false,
                       true, "");
  }
  if (const ui::MenuChoice choice = ui::menuPopup("samples.assign", items); choice.chosen) {
    assignToTrack(static_cast<int>(choice.command) - 1);
  }

  const std::vector<std::string> tags = collectSlotTags(project);
  items.clear();
  items.emplace_back("All", kCommandAll, tagFilter_.empty(), true, "");
  items.emplace_back().kind = ui::MenuItemKind::Separator;
  for (std::size_t i = 0; i < tags.size(); ++i)
    items.emplace_back(tags[i], static_cast<std::uint32_t>(i + 2), tags[i] == tagFilter_, true, "");
  if (const ui::MenuChoice choice = ui::menuPopup("samples.filter", items); choice.chosen) {
    if (choice.command == kCommandAll)
      tagFilter_.clear();
    else if (choice.command >= 2 && choice.command - 2 < tags.size())
      tagFilter_ = tags[choice.command - 2];
  }

  if (!isSlotLoaded(tagEditSlot_)) return;
  const tm::SampleSlot& slot = project.slots[static_cast<std::size_t>(tagEditSlot_)];
  items.clear();
  for (int j = 0; j < tagCount(slot); ++j)
    items.emplace_back("Remove  \u00D7  " + tagOf(slot, j), kCommandRemoveTag + static_cast<std::uint32_t>(j), false,
                       true, "");
  if (tagCount(slot) > 0) items.emplace_back().kind = ui::MenuItemKind::Separator;
  items.emplace_back("Add tag...", kCommandAddTag, false, tagCount(slot) < static_cast<int>(tm::kTagCapacity), "");
  if (const ui::MenuChoice choice = ui::menuPopup("samples.tags", items); choice.chosen) {
    if (choice.command == kCommandAddTag) {
      newTagText_.clear();
      ui::openPopup("samples.newTag");
    } else if (choice.command >= kCommandRemoveTag) {
      removeTag(tagEditSlot_, static_cast<std::int32_t>(choice.command - kCommandRemoveTag));
    }
  }
  if (ui::textEntryDialog("samples.newTag", "Add tag", "Tag name:", &newTagText_, "Add") ==
      ui::DialogResult::Accepted)
    addTag(tagEditSlot_, std::string_view(newTagText_).substr(0, tm::utf8PrefixLength(newTagText_, kTagBytes)));
}

// ---------------------------------------------------------------------------
// [SECTION] Grid
// ---------------------------------------------------------------------------

float SamplesView::cellHeight(const ui::Rect& area) {
  // An eighth of the area, at most a comfortable 34; never less than the
  // number and the name on two lines, however short the window: the grid
  // scrolls instead.
  const float s = ui::currentScale();
  const float line = ui::textStyle(ui::TextRole::Caption).size * s;
  return std::max(std::min(area.h / kGridColumns, 34 * s), 2 * line + 4 * s);
}

ui::Rect SamplesView::cellRect(std::int32_t slot) const {
  const float s = ui::currentScale();
  const ui::Rect box{gridContent_.x + static_cast<float>(slot % kGridColumns) * cellSize_.x,
                     gridContent_.y + static_cast<float>(slot / kGridColumns) * cellSize_.y, cellSize_.x, cellSize_.y};
  return insetRect(box, 2 * s, 2 * s);
}

ui::DropResult SamplesView::drawGrid(const ui::Rect& area) {
  const tm::Project& project = context_->project();
  const float s = ui::currentScale();
  const float ch = cellHeight(area);
  const float rows = static_cast<float>((tm::kSampleSlotCount + kGridColumns - 1) / kGridColumns);
  // The area scrolls only when the rows do not fit; a content height of
  // nothing keeps a grid that fits free of a scroll bar rounding could add.
  const bool scrolls = rows * ch > area.h + 0.5f;
  const ui::ScrollArea scroll = ui::beginScrollArea("grid", area, scrolls ? rows * ch : 0.0f);
  const float cw = scroll.width / kGridColumns;
  gridContent_ = ImVec2(scroll.x, scroll.y);
  cellSize_ = ImVec2(cw, ch);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float line = ui::textStyle(ui::TextRole::Caption).size * s;
  for (int i = 0; scroll.open && i < static_cast<int>(tm::kSampleSlotCount); ++i) {
    const ui::Rect cell = cellRect(i);
    if (cell.y > area.y + area.h || cell.y + cell.h < area.y) continue;  // scrolled out
    const bool selected = i == selectedSlot_;
    const bool loaded = isSlotLoaded(i);
    const tm::SampleSlot& slot = project.slots[static_cast<std::size_t>(i)];
    float alpha = 1.0f;
    if (loaded && !tagFilter_.empty()) {
      alpha = kDimmed;
      for (int j = 0; j < tagCount(slot); ++j)
        if (tagOf(slot, j) == tagFilter_) alpha = 1.0f;
    }

    ImGui::PushID(i);
    ui::InteractSpec spec;
    spec.kind = ui::InteractKind::Box;
    spec.rect = cell;
    spec.slop = 0.0f;
    spec.cursor = ImGuiMouseCursor_Hand;
    const ui::Interaction in = ui::interact("slot", spec);
    ImGui::PopID();
    if (in.clicked && in.hovered) {
      if (loaded)
        previewSlot(i);
      else
        loadDialogWanted_ = true;
    }

    // Audio the opened file holds but that could not be read: the slot keeps its name and says so,
    // with its outline in the error tone, seen in the smallest cell, and a caption right of the
    // number, cut with an ellipsis in a narrow one.
    const bool unreadable =
        loaded && tm::unreadableSampleAt(project, context_->pool(), static_cast<std::size_t>(i)) != nullptr;
    const std::uint32_t fill = selected ? kSelectedCell : loaded ? kLoadedCell : kEmptyCell;
    const std::uint32_t outline = selected ? kAccent : unreadable ? kUnreadableText : kOutline;
    ui::fillRect(dl, cell, scaleAlpha(fill, alpha), 4.0f);
    ui::strokeRect(dl, cell, scaleAlpha(outline, alpha), 4.0f, selected ? 1.5f : 1.0f);
    // The number on the first line, the name on the rest; in the least cell
    // the two lines fill it exactly.
    ui::Rect inner = insetRect(cell, 4 * s, 0.0f);
    inner = insetRect(inner, 0.0f, std::clamp((inner.h - 2 * line) / 2, 0.0f, 1 * s));
    const std::string number = std::to_string(i);
    const ui::Rect numberRow = takeTop(inner, std::clamp(inner.h - line, 0.0f, 11 * s));
    ui::drawText(dl, numberRow, number, ui::TextRole::Caption, scaleAlpha(kLabelGrey, alpha), ui::Align::Start);
    if (unreadable) {
      const float numberWidth = ui::measureText(number, ui::TextRole::Caption).x + 6 * s;
      const ui::Rect caption{numberRow.x + numberWidth, numberRow.y, std::max(numberRow.w - numberWidth, 0.0f),
                             numberRow.h};
      ui::drawText(dl, caption, "unreadable", ui::TextRole::Caption, scaleAlpha(kUnreadableText, alpha),
                   ui::Align::End);
    }
    if (loaded)
      ui::drawText(dl, inner, tm::fixedText(slot.name), ui::TextRole::Caption,
                   scaleAlpha(selected ? kBrightText : kLabelGrey, alpha), ui::Align::Start);
  }
  // Inside the grid's own window, so the highlight lies over its cells.
  static constexpr std::array<std::string_view, 1> kWav = {".wav"};
  const ui::DropResult drop = ui::dropZone(area, kWav);
  gridScroll_ = ui::scrollPosition();
  ui::endScrollArea(scroll);
  return drop;
}

// ---------------------------------------------------------------------------
// [SECTION] Preview strip and footer
// ---------------------------------------------------------------------------

void SamplesView::drawPreview(const ui::Rect& strip) {
  if (strip.h <= 0.0f) return;
  const tm::Project& project = context_->project();
  const float s = ui::currentScale();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ui::Rect box = insetRect(strip, 2 * s, 2 * s);
  // The tag line only where the box keeps its line of text under it.
  if (isSlotLoaded(selectedSlot_) && box.h - 16 * s >= leastPreviewBox() - 4 * s) {
    const tm::SampleSlot& slot = project.slots[static_cast<std::size_t>(selectedSlot_)];
    std::string line;
    for (int j = 0; j < tagCount(slot); ++j) line += (j == 0 ? "# " : "   # ") + tagOf(slot, j);
    if (!line.empty())
      ui::drawText(dl, takeTop(box, 16 * s), line, ui::TextRole::Caption, kAccent, ui::Align::Start);
  }
  ui::fillRect(dl, box, kPanelBody, 4.0f);
  ui::strokeRect(dl, box, kOutline, 4.0f, 1.0f);
  const ui::Rect wave = insetRect(box, 6 * s, 6 * s);

  const tm::Sample* sample = pooledSample(context_->pool(), selectedSlot_);
  if (sample != nullptr && sample->frames > 1 && sample->left.size() >= static_cast<std::size_t>(sample->frames)) {
    const auto dataId = reinterpret_cast<std::uint64_t>(sample->left.data());
    const std::uint32_t releases = context_->host().engine.releaseRequests.load(std::memory_order_acquire);
    if (dataId != previewDataId_ || sample->frames != previewFrames_ || releases != previewReleases_) {
      previewPeaks_ = ui::WaveformPeaks(
          std::span<const float>(sample->left.data(), static_cast<std::size_t>(sample->frames)), sample->sampleRate);
      previewDataId_ = dataId;
      previewFrames_ = sample->frames;
      previewReleases_ = releases;
    }
    ui::TimeAxis axis;
    axis.t0 = 0.0f;
    axis.t1 = static_cast<float>(sample->frames / sample->sampleRate);
    axis.x0 = wave.x;
    axis.x1 = wave.x + wave.w;
    ui::WaveformStyle style;
    style.colour = kAccent;
    ui::drawWaveform(dl, wave, axis, previewPeaks_, style);
    return;
  }
  if (const std::string why = unreadableWhy(); !why.empty()) {
    ui::drawText(dl, wave, why, ui::TextRole::Body, kUnreadableText, ui::Align::Centre);
    return;
  }
  const char* message = project.slotCount == 0 ? "pool is empty - drop a WAV here or Load to begin"
                                               : "select a loaded slot to preview";
  ui::drawText(dl, wave, message, ui::TextRole::Body, kLabelGrey, ui::Align::Centre);
}

std::string SamplesView::unreadableWhy() const {
  const tm::UnreadableSample* unreadable =
      selectedSlot_ < 0 ? nullptr
                        : tm::unreadableSampleAt(context_->project(), context_->pool(),
                                                 static_cast<std::size_t>(selectedSlot_));
  return unreadable != nullptr ? "its audio could not be read: " + unreadable->reason : std::string();
}

float SamplesView::leastPreviewBox() {
  // A line of text inside the box's insets.
  const float s = ui::currentScale();
  return ui::textStyle(ui::TextRole::Body).size * s + 16 * s;
}

void SamplesView::drawFooter(const ui::Rect& footer) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (!statusText_.empty())
    ui::drawText(dl, footer, statusText_, ui::TextRole::Caption, kAmber, ui::Align::Start);
  else if (const std::string why = previewShown_ ? std::string() : unreadableWhy(); !why.empty())
    ui::drawText(dl, footer, why, ui::TextRole::Caption, kUnreadableText, ui::Align::Start);
  else
    ui::drawText(dl, footer, kFooterHint, ui::TextRole::Caption, kHintText, ui::Align::Start);
}

// ---------------------------------------------------------------------------
// [SECTION] Slot operations
// ---------------------------------------------------------------------------

std::int32_t SamplesView::loadWav(const std::string& path) {
  std::string error;
  const std::int32_t slot = tm::importWavToSlot(context_->pool(), context_->project(), path, &error);
  const std::string name = std::filesystem::path(path).filename().string();
  if (slot < 0) {
    status = failedStatus("load", name, error);
    statusText_ = status->text;
    return slot;
  }
  // No snapshot and no project post: the engine meets the slot through the table.
  context_->publishSampleTable();
  statusText_.clear();
  status = LoadStatus{"Loaded " + name, {}, {}, false};
  return slot;
}

void SamplesView::previewSlot(std::int32_t slot) {
  selectedSlot_ = slot;
  if (pooledSample(context_->pool(), slot) == nullptr) return;
  tm::Sound sound{};
  tm::resetSound(sound, tm::MachineKind::Sample);
  const int p = tm::paramIndexById(tm::MachineKind::Sample, "slot");
  if (p >= 0) sound.params[static_cast<std::size_t>(p)] = static_cast<float>(slot);
  context_->audition(sound, 1.0f, 1.0f);
}

void SamplesView::splitHitBody() {
  std::string name;
  if (selectedSlot_ >= 0 && selectedSlot_ < static_cast<std::int32_t>(tm::kSampleSlotCount))
    name = tm::fixedText(context_->project().slots[static_cast<std::size_t>(selectedSlot_)].name);
  std::string error;
  const tm::SplitResult result = tm::splitSlot(context_->pool(), context_->project(), selectedSlot_, &error);
  if (result.hitSlot < 0) {
    status = failedStatus("split", name, error);
    statusText_ = status->text;
    return;
  }
  context_->publishSampleTable();
  statusText_.clear();
  status = LoadStatus{"Split " + name + " into a hit and a body", {}, {}, false};
  previewSlot(result.hitSlot);
}

void SamplesView::addTag(std::int32_t slotIndex, std::string_view text) {
  if (!isSlotLoaded(slotIndex)) return;
  tm::SampleSlot& slot = context_->project().slots[static_cast<std::size_t>(slotIndex)];
  if (tagCount(slot) >= static_cast<int>(tm::kTagCapacity)) return;
  std::string tag = trimmed(text);
  if (tag.empty()) return;
  for (int j = 0; j < tagCount(slot); ++j)
    if (tagOf(slot, j) == tag) return;
  context_->pushUndo();
  char* entry = slot.tags[slot.tagCount];
  std::memset(entry, 0, tm::kShortTextBytes);
  // Cut on a whole character: a tag is shown and saved as UTF-8.
  std::memcpy(entry, tag.data(), tm::utf8PrefixLength(tag, kTagBytes));
  ++slot.tagCount;
  context_->commitProject(true);
}

void SamplesView::removeTag(std::int32_t slotIndex, std::int32_t tag) {
  if (!isSlotLoaded(slotIndex)) return;
  tm::SampleSlot& slot = context_->project().slots[static_cast<std::size_t>(slotIndex)];
  const int count = tagCount(slot);
  if (tag < 0 || tag >= count) return;
  context_->pushUndo();
  for (int j = tag; j + 1 < count; ++j)
    std::memcpy(slot.tags[j], slot.tags[j + 1], tm::kShortTextBytes);
  slot.tagCount = static_cast<std::uint8_t>(count - 1);
  std::memset(slot.tags[count - 1], 0, tm::kShortTextBytes);
  context_->commitProject(true);
}

}  // namespace tavi
