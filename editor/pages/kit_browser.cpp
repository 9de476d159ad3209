// The kit library popups and the kit operations behind the header's kit box.
//
// Index of this file:
// [SECTION] Names
// [SECTION] Frame and popups
// [SECTION] Library list
// [SECTION] Kit operations
// [SECTION] Modified mark
#include "editor/pages/kit_browser.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "clip/fixed_text.h"
#include "documents/kits/kit_apply.h"
#include "documents/kits/kit_details.h"
#include "documents/kits/kit_files.h"
#include "documents/kits/kit_library.h"
#include "documents/legacy/legacy_writer.h"
#include "editor/common/bench_colours.h"
#include "editor/common/layout_rects.h"
#include "editor/common/load_status.h"
#include "engine/param_catalogue.h"
#include "ui/context/file_dialog.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/popups/popups.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/lists.h"
#include "ui/widgets/text_field.h"

namespace tavi {
namespace {

using bench::kBrightText;
using bench::kLabelGrey;
constexpr float kRowHeight = 40.0f;
// The browser's rows above the list (70) and below it (32), and two kits.
constexpr float kLeastBrowserContent = 70.0f + 32.0f + 2 * kRowHeight;
constexpr int kRevealFrames = 3;
constexpr char kDeletePrompt[] = "kits.delete";

// Substring search of an already lower-cased needle.
bool containsLower(std::string_view haystack, const std::string& needle) {
  return lowerCase(haystack).find(needle) != std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Names
// ---------------------------------------------------------------------------

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string kitFileName(std::string_view baseName) {
  static constexpr std::string_view kRefused = "\\/:*?\"<>|";
  std::string name(baseName);
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || kRefused.find(c) != std::string_view::npos) c = '_';
  }
  return name + ".kit.tavi";
}

std::string KitBrowser::currentKitName() {
  const tm::Part& part = context_.project().part;
  return std::string(tm::fixedText(part.kitName));
}

// ---------------------------------------------------------------------------
// [SECTION] Frame and popups
// ---------------------------------------------------------------------------

void KitBrowser::draw(const ui::Rect& anchor) {
  ImGui::PushID(this);
  if (std::optional<ui::FileDialogResult> chosen = ui::takeFileDialogResult("kits.folder");
      chosen && chosen->status == ui::FileDialogStatus::Chosen && !chosen->paths.empty()) {
    folder_ = std::filesystem::path(chosen->paths.front());
    rescan();
  }
  drawBrowser(anchor);
  drawSavePopup(anchor);
  if (folderDialogWanted_) {
    folderDialogWanted_ = false;
    ui::FileDialogRequest request;
    request.mode = ui::FileDialogMode::Folder;
    request.title = "Select kit library folder";
    request.folder = libraryFolder().string();
    ui::requestFileDialog("kits.folder", request);  // refused while another dialog is pending
  }
  ImGui::PopID();
}

void KitBrowser::drawBrowser(const ui::Rect& anchor) {
  if (browserRequested_) {
    ui::openPopup("kits.browser");
    browserRequested_ = false;
    revealFrames_ = kRevealFrames;
  }
  const float s = ui::currentScale();
  if (!ui::beginAnchoredPopup("kits.browser", anchor, ImVec2(540 * s, 380 * s))) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  ui::Rect area{origin.x, origin.y, std::max(avail.x, 0.0f), std::max(avail.y, 0.0f)};
  // A popup the window cuts short scrolls its content, which keeps the rows
  // above and below the list and two kits of it.
  const float least = kLeastBrowserContent * s;
  const bool scrolls = area.h + 0.5f < least;
  ui::ScrollArea scroll{};
  if (scrolls) {
    scroll = ui::beginScrollArea("content", area, least);
    area = ui::Rect{scroll.x, scroll.y, scroll.width, least};
    dl = ImGui::GetWindowDrawList();
  }

  ui::Rect header = takeTop(area, 20 * s);
  ui::ButtonStyle folderStyle;
  folderStyle.width = {ui::SizeMode::Fixed, 80};
  folderStyle.align = ui::Align::End;
  folderStyle.compact = true;
  folderStyle.tooltip = "Choose the kit library folder to scan";
  if (ui::button("folder", header, "Folder...", folderStyle)) folderDialogWanted_ = true;
  const ui::Rect title{header.x, header.y, std::max(header.w - 80 * s, 0.0f), header.h};
  ui::drawText(dl, title, "Kit library", ui::TextRole::Title, kBrightText, ui::Align::Start);

  const std::string folderText = libraryFolder().string();
  ui::drawText(dl, takeTop(area, 14 * s), folderText, ui::TextRole::Caption, kLabelGrey, ui::Align::Start);
  takeTop(area, 4 * s);
  ui::TextFieldStyle filterStyle;
  filterStyle.width = {ui::SizeMode::Fill, 0};
  filterStyle.placeholder = "filter by name / tag...";
  ui::textField("filter", takeTop(area, 24 * s), &filterText_, filterStyle);
  // Typing is not the only change: Escape in the field takes its entry back.
  if (filterText_ != filteredBy_) applyFilter();
  takeTop(area, 8 * s);

  const ui::Rect buttons = takeBottom(area, 26 * s);
  takeBottom(area, 6 * s);
  const bool deletable = selected_ >= 0 && selected_ < static_cast<int>(visible_.size()) &&
                         !entries_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(selected_)])].builtIn;
  ui::ButtonStyle deleteStyle;
  deleteStyle.width = {ui::SizeMode::Fixed, 70};
  deleteStyle.disabled = !deletable;
  const bool deleteClicked = ui::button("delete", buttons, "Delete", deleteStyle);

  if (revealFrames_ > 0) {
    // The current kit's row may lie below the fold. The list only knows its
    // height once it has been laid out, so the scroll is set over the first
    // frames of the popup.
    --revealFrames_;
    if (selected_ >= 0)
      ImGui::SetNextWindowScroll(ImVec2(-1.0f, std::max((static_cast<float>(selected_) + 1) * kRowHeight * s - area.h, 0.0f)));
  }
  const ui::RowListResult list =
      ui::rowList("list", area, static_cast<int>(visible_.size()), &selected_, kRowHeight,
                  [this](ImDrawList* rowDl, const ui::ListRow& row) { paintRow(rowDl, row); });
  if (list.selectionChanged && selected_ >= 0 && selected_ < static_cast<int>(visible_.size())) {
    // A copy: loading rescans nothing, but the entry must not alias the list either way.
    const tm::KitEntry entry = entries_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(selected_)])];
    loadKit(entry);
    ui::closePopup();
  } else if (deleteClicked && deletable) {
    // Removing the file cannot be undone: the user says so first.
    pendingDelete_ = entries_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(selected_)])];
    deletePromptWanted_ = true;
  }
  if (scrolls) ui::endScrollArea(scroll);
  // Drawn inside the browser, whose popup it stands over.
  drawDeletePrompt();

  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(avail);
  ui::endPopup();
}

void KitBrowser::drawSavePopup(const ui::Rect& anchor) {
  if (saveRequested_) {
    ui::openPopup("kits.save");
    saveRequested_ = false;
  }
  const float s = ui::currentScale();
  if (!ui::beginAnchoredPopup("kits.save", anchor, ImVec2(360 * s, 120 * s))) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  ui::Rect area{origin.x, origin.y, std::max(avail.x, 0.0f), std::max(avail.y, 0.0f)};

  ui::drawText(dl, takeTop(area, 20 * s), "Save kit", ui::TextRole::Title, kBrightText, ui::Align::Start);
  takeTop(area, 4 * s);
  ui::TextFieldStyle field;
  field.width = {ui::SizeMode::Fill, 0};
  field.placeholder = "kit name";
  // Enter in a field does not save: only the button does.
  ui::textField("name", takeTop(area, 24 * s), &saveName_, field);
  takeTop(area, 4 * s);
  field.placeholder = "tags, comma separated";
  ui::textField("tags", takeTop(area, 24 * s), &saveTags_, field);
  takeTop(area, 8 * s);
  ui::ButtonStyle saveStyle;
  saveStyle.width = {ui::SizeMode::Fixed, 100};
  saveStyle.align = ui::Align::End;
  saveStyle.tooltip = "Save the kit (sounds, macros and voice config, not the groove) to the library";
  if (ui::button("save", takeTop(area, 24 * s), "Save", saveStyle)) {
    saveKit();
    ui::closePopup();
  }

  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(avail);
  ui::endPopup();
}

void KitBrowser::paintRow(ImDrawList* dl, const ui::ListRow& row) {
  if (row.index < 0 || row.index >= static_cast<int>(visible_.size())) return;
  const tm::KitEntry& entry = entries_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(row.index)])];
  const float s = ui::currentScale();
  ui::Rect box = insetRect(row.rect, 10 * s, 4 * s);
  ui::drawText(dl, takeTop(box, 18 * s), entry.name, ui::TextRole::Body, kBrightText, ui::Align::Start);

  std::string line;
  for (const std::string& tag : entry.tags) line += (line.empty() ? "#" : " #") + tag;
  if (!entry.author.empty()) line += (line.empty() ? "by " : "   by ") + entry.author;
  if (entry.builtIn) line += line.empty() ? "built-in" : "   built-in";
  ui::drawText(dl, box, line, ui::TextRole::Caption, kLabelGrey, ui::Align::Start);
}

// ---------------------------------------------------------------------------
// [SECTION] Library list
// ---------------------------------------------------------------------------

std::filesystem::path KitBrowser::libraryFolder() const {
  std::error_code ec;
  if (!folder_.empty() && std::filesystem::is_directory(folder_, ec)) return folder_;
  return tm::kitsDirectory();
}

void KitBrowser::rescan() {
  entries_ = tm::listKits(libraryFolder().string());
  selected_ = -1;
  applyFilter();
}

void KitBrowser::applyFilter() {
  filteredBy_ = filterText_;
  const std::string needle = lowerCase(filterText_);
  const int remembered =
      selected_ >= 0 && selected_ < static_cast<int>(visible_.size()) ? visible_[static_cast<std::size_t>(selected_)] : -1;
  selected_ = -1;
  visible_.clear();
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const tm::KitEntry& entry = entries_[static_cast<std::size_t>(i)];
    bool passes = needle.empty() || containsLower(entry.name, needle) || containsLower(entry.author, needle);
    for (const std::string& tag : entry.tags) passes = passes || containsLower(tag, needle);
    if (!passes) continue;
    if (i == remembered) selected_ = static_cast<int>(visible_.size());
    visible_.push_back(i);
  }
}

void KitBrowser::openBrowser() {
  filterText_.clear();
  selected_ = -1;
  rescan();
  const std::string name = currentKitName();
  for (int row = 0; row < static_cast<int>(visible_.size()); ++row)
    if (entries_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(row)])].name == name) {
      selected_ = row;
      break;
    }
  browserRequested_ = true;
}

void KitBrowser::openSavePopup() {
  const tm::Part& part = context_.project().part;
  saveName_ = currentKitName();
  saveTags_.clear();
  const int tags = std::min<int>(part.kitTagCount, static_cast<int>(tm::kTagCapacity));
  for (int i = 0; i < tags; ++i) {
    if (i > 0) saveTags_ += ", ";
    saveTags_ += tm::fixedText(part.kitTags[i]);
  }
  saveRequested_ = true;
}

// ---------------------------------------------------------------------------
// [SECTION] Kit operations
// ---------------------------------------------------------------------------

namespace {

std::string slotList(const std::vector<int>& slots) {
  std::string text;
  for (const int slot : slots) (text += text.empty() ? "" : ", ") += std::to_string(slot);
  return text;
}

// "slot 33", "slots 33, 38".
std::string slotWords(const std::vector<int>& slots) {
  return (slots.size() == 1 ? "slot " : "slots ") + slotList(slots);
}

bool slotHoldsUserAudio(const tm::Project& project, int slot) {
  if (slot < 0 || slot >= project.slotCount) return false;
  const tm::SampleSlot& s = project.slots[static_cast<std::size_t>(slot)];
  return s.name[0] != '\0' && s.factoryKey[0] == '\0';
}

// Without audio in the pool and without a factory sample to come, a slot plays silence.
bool slotIsEmpty(const tm::Project& project, const tm::SamplePool& pool, int slot) {
  const std::size_t i = static_cast<std::size_t>(slot);
  const bool pooled = i < pool.samples.size() && pool.samples[i] != nullptr && pool.samples[i]->frames > 0;
  const bool factory = slot < project.slotCount && project.slots[i].factoryKey[0] != '\0';
  return !pooled && !factory;
}

// What a save adds when the kit's sounds play the user's own audio: the kit
// file keeps only the slot numbers.
std::string userAudioNote(const tm::Project& project) {
  std::vector<int> slots;
  for (const tm::KitSoundSlots& sound : tm::kitSoundSlots(project.part))
    for (const int slot : sound.slots)
      if (slotHoldsUserAudio(project, slot)) slots.push_back(slot);
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  if (slots.empty()) return {};
  return "its sounds play your own audio in " + slotWords(slots) + "; kit files keep only slot numbers";
}

// What a load adds when a sound of the kit plays a slot this project has no audio in.
std::string silentSoundsNote(const tm::Project& project, const tm::SamplePool& pool) {
  std::string note;
  for (const tm::KitSoundSlots& sound : tm::kitSoundSlots(project.part)) {
    std::vector<int> empty;
    for (const int slot : sound.slots)
      if (slotIsEmpty(project, pool, slot)) empty.push_back(slot);
    if (empty.empty()) continue;
    if (!note.empty()) note += "; ";
    note += sound.name + " plays empty " + slotWords(empty);
  }
  return note;
}

}  // namespace

void KitBrowser::loadKit(const tm::KitEntry& entry) {
  tm::Part kit{};
  std::string error;
  tm::Diagnostics diagnostics;
  if (!tm::loadKitRef(entry.ref, &kit, &error, &diagnostics)) {
    status = Status{failedStatus("load", entry.name, error)};
    return;
  }
  context_.pushUndo();
  tm::applyKitToPart(context_.project().part, kit);
  context_.commitProject(true);
  context_.revalidateSelection();
  markSaved();
  if (kitReplaced) kitReplaced();
  // A sound that loads silent, and whatever the file held that the kit could
  // not use, is told in the error tone, so that it stays in the header as a
  // failure does when the room is short.
  status = Status{loadStatus("Loaded " + entry.name, silentSoundsNote(context_.project(), context_.pool()), diagnostics)};
}

void KitBrowser::saveKit() {
  context_.pushUndo();
  tm::Part& part = context_.project().part;
  tm::setKitName(part, saveName_);
  tm::setKitTags(part, saveTags_);
  context_.commitProject(true);
  context_.revalidateSelection();

  const std::string baseName = saveName_.empty() ? std::string("kit") : saveName_;
  const std::filesystem::path path = libraryFolder() / std::filesystem::path(kitFileName(baseName));
  std::string error;
  if (tm::saveKitFile(path.string(), context_.project().part, &error)) {
    markSaved();
    // The kit sounds as saved only where a project holds the same audio in
    // those slots: a warning, in the tone that the header keeps.
    const std::string note = userAudioNote(context_.project());
    status = Status{"Saved " + baseName + (note.empty() ? "" : ": " + note), !note.empty(), {}};
  } else {
    status = Status{failedStatus("save", path.filename().string(), error)};
  }
}

void KitBrowser::drawDeletePrompt() {
  // Opened where it is drawn: the button may sit in the content's scroll area, another ID scope.
  if (deletePromptWanted_) {
    ui::openPopup(kDeletePrompt);
    deletePromptWanted_ = false;
  }
  const std::string name = pendingDelete_ ? pendingDelete_->name : std::string();
  const std::string question = "Delete the kit '" + name + "'? Its file is removed.";
  const ui::DialogResult answer =
      ui::confirmDialog(kDeletePrompt, "Delete kit", question, "Delete", "Keep", ui::ConfirmKind::Destructive);
  if (answer == ui::DialogResult::Open) return;
  if (answer == ui::DialogResult::Accepted && pendingDelete_) deleteEntry(*pendingDelete_);
  pendingDelete_.reset();
}

void KitBrowser::deleteEntry(const tm::KitEntry& entry) {
  std::string error;
  if (tm::deleteKitFile(entry.ref, &error))
    status = Status{"Deleted " + entry.name, false, {}};
  else
    status = Status{failedStatus("delete", entry.name, error)};
  rescan();
}

void KitBrowser::newKit() {
  const tm::Part& current = context_.project().part;
  const int n = current.numTracks > 0 ? std::min<int>(current.numTracks, tm::kTracksPerPart) : 1;
  tm::Part kit{};
  kit.numTracks = static_cast<std::uint8_t>(n);
  for (int i = 0; i < n; ++i) {
    tm::resetSound(kit.sounds[static_cast<std::size_t>(i)], tm::MachineKind::Drum);
    kit.tracks[static_cast<std::size_t>(i)].soundIndex = static_cast<std::int8_t>(i);
    kit.tracks[static_cast<std::size_t>(i)].length = 16;
  }
  context_.pushUndo();
  tm::applyKitToPart(context_.project().part, kit);
  context_.commitProject(true);
  context_.revalidateSelection();
  markSaved();
  if (kitReplaced) kitReplaced();
  status = Status{"New kit", false, {}};
}

void KitBrowser::stepKit(int delta) {
  rescan();
  if (entries_.empty()) return;
  const int n = static_cast<int>(entries_.size());
  const std::string name = currentKitName();
  int target = delta < 1 ? n - 1 : 0;
  for (int i = 0; i < n; ++i)
    if (entries_[static_cast<std::size_t>(i)].name == name) {
      target = ((i + delta) % n + n) % n;
      break;
    }
  const tm::KitEntry entry = entries_[static_cast<std::size_t>(target)];
  loadKit(entry);
}

// ---------------------------------------------------------------------------
// [SECTION] Modified mark
// ---------------------------------------------------------------------------

void KitBrowser::markSaved() {
  savedKitText_ = tm::kitToLegacyJson(context_.project().part);
  comparedEditCount_ = lastEditCount_;
  modified_ = false;
}

bool KitBrowser::isModified(std::uint64_t editCounter) {
  lastEditCount_ = editCounter;
  if (editCounter != comparedEditCount_) {
    comparedEditCount_ = editCounter;
    modified_ = tm::kitToLegacyJson(context_.project().part) != savedKitText_;
  }
  return modified_;
}

}  // namespace tavi
