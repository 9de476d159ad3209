// Tracks from the bench: the machine picker that adds one, the track menu
// (remove, duplicate, life, choke group, slice fill) and the pool-full notice.
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "editor/bench/controller/bench_controller.h"
#include "editor/bench/controller/slice_edits.h"
#include "engine/edits/track_list_edits.h"
#include "engine/param_catalogue.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/popups/menus.h"
#include "ui/popups/popups.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/interaction.h"

namespace tavi {
namespace {

// The ids the menu items carry and runTrackAction decodes. Choke groups take 11 to 18, kChokeFirst
// plus the zero-based group, so a new command must stay out of that range.
constexpr std::uint32_t kRemove = 1, kFillInOrder = 2, kFillRandom = 3, kDuplicate = 4, kLife = 5;
constexpr std::uint32_t kChokeNone = 10, kChokeFirst = 11;

// One row of the picker. The kind is what the picker reports; the row's index serves only as its
// ImGui id.
struct MachineRow {
  tm::MachineKind kind;
  const char* label;
};
constexpr MachineRow kMachineRows[] = {
    {tm::MachineKind::Drum, "Drum"}, {tm::MachineKind::Sample, "Sample"}, {tm::MachineKind::Granular, "Granul"}};

// A start value named by catalogue id. The id is turned into an index when the track is made, and
// one the machine does not have is skipped.
struct InitialValue {
  const char* id;
  float value;
};
// What a new track's sound starts with, so it is heard at once.
constexpr InitialValue kDrumStart[] = {
    {"exc1_type", 1},      {"exc1_tone", 0.5f},  {"exc1_decay", 0.003f}, {"exc1_level", 0.5f}, {"bleed", 1},
    {"res_type", 1},       {"res_tune", 55},     {"res_decay", 0.35f},   {"res_tone", 0},      {"res_level", 0.9f},
    {"res_aux1", 0.583f}, {"res_aux2", 0.114f}, {"level", 0.9f}};
constexpr InitialValue kSampleStart[] = {{"attack", 0.001f}, {"decay", 8}, {"loop", 0}, {"reverse", 0}};
constexpr InitialValue kGranularStart[] = {
    {"size", 80}, {"density", 30}, {"position", 0.2f}, {"spray", 0.3f}, {"decay", 2}};

// Kinds the picker does not offer get an empty list, so their sound keeps what the AddTrack edit
// gave it. The spans point into the constant tables above and stay valid.
std::span<const InitialValue> initialValues(tm::MachineKind kind) {
  switch (kind) {
    case tm::MachineKind::Drum:
      return kDrumStart;
    case tm::MachineKind::Sample:
      return kSampleStart;
    case tm::MachineKind::Granular:
      return kGranularStart;
    default:
      return {};
  }
}

}  // namespace

// Reports through `chosen` the MachineKind of the row pressed in this call, else -1. The request
// flag is cleared by the call that opens the popup, so one request opens it once.
void BenchController::drawAddTrackPopup(bool& request, int& chosen, const ui::Rect& anchor) {
  chosen = -1;
  const float s = ui::currentScale();
  if (request) {
    ui::openPopup("bench.addTrack");
    request = false;
  }
  if (!ui::beginAnchoredPopup("bench.addTrack", anchor, ImVec2(180 * s, 100 * s))) return;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ui::Rect box{at.x, at.y, 160 * s, 80 * s};
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Rows are cut from the top of the box. At scale 1, 24 + 4 + 24 + 4 + 24 uses up the 80, and the
  // gap after the last row shrinks to 0; a fourth machine would get a row of height 0 unless the
  // box grows.
  for (int i = 0; i < static_cast<int>(std::size(kMachineRows)); ++i) {
    const float h = std::min(24 * s, box.h);
    const ui::Rect row{box.x, box.y, box.w, h};
    box.y += h;
    box.h -= h;
    const float gap = std::min(4 * s, box.h);
    box.y += gap;
    box.h -= gap;
    // The rows share the id "machine", so the index is what keeps them apart.
    ImGui::PushID(i);
    ui::InteractSpec spec;
    spec.rect = row;
    if (ui::interact("machine", spec).pressed) chosen = static_cast<int>(kMachineRows[i].kind);
    ImGui::PopID();
    ui::fillRect(dl, row, 0xFF1A2214, 4);
    ui::strokeRect(dl, ui::Rect{row.x + 0.5f, row.y + 0.5f, std::max(row.w - 1, 0.0f), std::max(row.h - 1, 0.0f)},
                   0xFF2A3520, 4, 1);
    ui::drawText(dl, ui::Rect{row.x + 8 * s, row.y, std::max(row.w - 16 * s, 0.0f), row.h}, kMachineRows[i].label,
                 ui::TextRole::Body, 0xFFF0EED8, ui::Align::Start);
  }
  // Painting into the draw list takes no room in ImGui's layout; the dummy claims the box for the
  // popup.
  ImGui::Dummy(ImVec2(160 * s, 80 * s));
  if (chosen >= 0) ui::closePopup();
  ui::endPopup();
}

// Turns the request flags into open popups and carries out what is chosen in them within the same
// call. openTrackMenu only fills the menu and raises its flag, so the menu appears when this next
// runs.
void BenchController::drawTrackPopups() {
  int chosen = -1;
  // The picker hangs from the "+ TRACK" row where the page drew it this
  // frame (scrolled, or moved by a resize); it closes where the row is gone.
  if (page_ != nullptr) addTrackAnchor = page_->addTrackRow;
  drawAddTrackPopup(addTrackRequested, chosen, addTrackAnchor);
  tm::Part& part = context_->project().part;
  if (chosen >= 0 && part.numTracks < 8) {
    // Read before the edit: the old count is the index of the track being added, so with 3 tracks
    // the new one is 3. `part` is a reference and shows the new count afterwards.
    const int count = part.numTracks;
    tm::EditCommand add;
    add.kind = tm::EditKind::AddTrack;
    add.index = static_cast<std::uint32_t>(chosen);
    context_->applyEdit(add);
    // The start values are written straight into the project after the edit has made the sound and
    // before commitProject, so that the commit takes them in.
    tm::Sound& sound = part.sounds[static_cast<std::size_t>(std::clamp(count, 0, 7))];
    for (const InitialValue& v : initialValues(static_cast<tm::MachineKind>(chosen))) {
      const int p = tm::paramIndexById(sound.machine, v.id);
      if (p >= 0) sound.params[static_cast<std::size_t>(p)] = v.value;
    }
    context_->commitProject(true);
    context_->setCurrentTrack(count);
    context_->setCurrentStep(-1);
    refresh();
    context_->onEdited();
  }
  if (openMenuRequested) {
    ui::openMenuPopup("bench.trackMenu");
    openMenuRequested = false;
  }
  // menuTrack is the track the menu was opened for, which need not be the current one.
  const ui::MenuChoice choice = ui::menuPopup("bench.trackMenu", trackMenu);
  if (choice.chosen) runTrackAction(menuTrack, choice.command);
  if (poolFullRequested) {
    ui::openPopup("bench.poolFull");
    poolFullRequested = false;
  }
  ui::confirmDialog("bench.poolFull", "Sample pool full",
                    "Every loadable slot is in use. Free one on the SAMPLES page to load another recorded half.", "OK",
                    nullptr);
}

// otherTrack is zero-based and matters only for a shared sound: 2 reads as "track 3".
std::string BenchController::removalBlocker(std::uint8_t reason, int otherTrack) {
  if (reason == tm::kRemovalOnlyTrack) return "Can't remove - a Part needs one track";
  if (reason == tm::kRemovalSoundShared) return "Can't remove - track " + std::to_string(otherTrack + 1) + " uses this sound";
  return "Can't remove this track";
}

// Builds the menu from the part as it is now. A track out of range leaves the previous menu and
// its flag alone. When removal is blocked the row stays but shows the reason instead, and
// runTrackAction tests the removal again.
void BenchController::openTrackMenu(int track) {
  const tm::Part& part = context_->project().part;
  if (track < 0 || track >= part.numTracks) return;
  const tm::TrackRemovalCheck check = tm::checkTrackRemoval(part, track);
  std::vector<ui::MenuItem> items;
  ui::MenuItem heading;
  heading.kind = ui::MenuItemKind::Heading;
  heading.label = trackLabel(track);
  items.push_back(heading);
  if (check.reason != tm::kRemovalAllowed)
    items.emplace_back(removalBlocker(check.reason, check.otherTrack), kRemove, false, false, "");
  else
    items.emplace_back("Remove track", kRemove, false, true, "");
  if (part.numTracks < 8) items.emplace_back("Duplicate track", kDuplicate, false, true, "");
  items.emplace_back(hasLife(part, track) ? "Remove life" : "Add life", kLife, false, true, "");
  // 255 means no choke group; 0 to 7 are the groups shown as 1 to 8.
  const std::uint8_t choke = part.tracks[static_cast<std::size_t>(track)].chokeGroup;
  std::vector<ui::MenuItem> groups;
  groups.emplace_back("None", kChokeNone, choke == 255, true, "");
  for (std::uint32_t g = 0; g < 8; ++g)
    groups.emplace_back(std::to_string(g + 1), kChokeFirst + g, choke == g, true, "");
  items.emplace_back("Choke group", std::move(groups));
  // The slice rows need a table of at least two slices, the same bound fillSlicesAcrossTrigs
  // tests.
  const int slot = currentSampleSlot(*context_);
  if (slot >= 0 && context_->project().slots[static_cast<std::size_t>(slot)].sliceCount >= 2)
    items.emplace_back("Fill slices across trigs",
                       std::vector<ui::MenuItem>{ui::MenuItem("Linear (in order)", kFillInOrder, false, true, ""),
                                                 ui::MenuItem("Random", kFillRandom, false, true, "")});
  trackMenu = std::move(items);
  menuTrack = track;
  openMenuRequested = true;
}

// Carries out a command from the track menu; an id that fits no branch does nothing.
void BenchController::runTrackAction(int track, std::uint32_t command) {
  tm::Part& part = context_->project().part;
  // Selects a track with no step selected. Both callers commit the project first, so refresh reads
  // the changed track list.
  const auto reselect = [this](int t) {
    context_->setCurrentTrack(t);
    context_->setCurrentStep(-1);
    refresh();
    context_->onEdited();
  };
  if (command == kRemove) {
    if (tm::checkTrackRemoval(part, track).reason != tm::kRemovalAllowed) return;
    const int current = context_->currentTrack();
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::RemoveTrack;
    cmd.track = static_cast<std::uint32_t>(track);
    context_->applyEdit(cmd);
    context_->commitProject(true);
    // Tracks after the removed one move down: with 4 current and 2 removed, 3 is selected and the
    // same track stays current. When the current track itself goes, its index passes to the track
    // that followed, or the clamp falls back to the last one.
    const int next = current > track ? current - 1 : current;
    reselect(std::clamp(next, 0, std::max(part.numTracks - 1, 0)));
  } else if (command == kFillInOrder || command == kFillRandom) {
    // A seed is drawn at each call, so the random fill varies; the in-order fill ignores it.
    fillSlicesAcrossTrigs(track, command == kFillRandom, std::random_device{}());
  } else if (command == kDuplicate) {
    const int count = part.numTracks;
    if (track < 0 || track >= count || count >= 8) return;
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::DuplicateTrack;
    cmd.track = static_cast<std::uint32_t>(track);
    context_->applyEdit(cmd);
    context_->commitProject(true);
    reselect(count);
  } else if (command == kLife) {
    if (track < 0 || track >= part.numTracks) return;
    // Decided once before the loop. The edits below change what hasLife answers, so asking again
    // for each parameter would switch from removing to adding half way.
    const bool remove = hasLife(part, track);
    const tm::MachineKind kind = effectiveSound(part, track).machine;
    // The same limit of 64 parameters as in hasLife, so that both look at the same ones.
    const int count = std::min<int>(static_cast<int>(tm::paramCountForKind(kind)), 64);
    for (int p = 0; p < count; ++p) {
      const ParamHelp row = paramRow(kind, p);
      const auto submit = [&](std::uint8_t k, float value) {
        tm::EditCommand cmd;
        cmd.kind = k;
        cmd.track = static_cast<std::uint32_t>(track);
        cmd.index = static_cast<std::uint32_t>(p);
        cmd.value = value;
        context_->applyEdit(cmd);
      };
      // Removing submits 0 to the same parameters that adding gives their listed amounts;
      // parameters without any are left alone. A velocity amount counts with either sign, a depth
      // only above 0.
      if (row.lifeDepth > 0.0f) submit(tm::EditKind::TrackRand, remove ? 0.0f : row.lifeDepth);
      if (row.lifeVelocity != 0.0f) submit(tm::EditKind::VelocityRoute, remove ? 0.0f : row.lifeVelocity);
    }
    refresh();
  } else if (command == kChokeNone) {
    setChokeGroup(track, -1);
  } else if (command >= kChokeFirst && command < kChokeFirst + 8) {
    setChokeGroup(track, static_cast<int>(command - kChokeFirst));
  }
}

// Gives each step that is on, within the track's length, a lock on the slice parameter. The tests
// come before pushUndo, so a call that is turned away leaves no undo step.
void BenchController::fillSlicesAcrossTrigs(int track, bool random, std::uint32_t seed) {
  const int slot = currentSampleSlot(*context_);
  tm::Project& project = context_->project();
  tm::Part& part = project.part;
  if (slot < 0 || track < 0 || track >= part.numTracks) return;
  const int n = project.slots[static_cast<std::size_t>(slot)].sliceCount;
  if (n < 2) return;
  tm::Track& t = part.tracks[static_cast<std::size_t>(track)];
  // A length of 0 counts as 16. A track of 12 steps is filled over those 12, one of 32 over its
  // first 16.
  const int length = std::min(t.length != 0 ? static_cast<int>(t.length) : 16, 16);
  const int sliceParam = tm::paramIndexById(tm::MachineKind::Sample, "slice");
  if (sliceParam < 0) return;
  context_->pushUndo();
  // The shifts below would keep a zero at zero for good, so a zero seed is replaced. The same seed
  // gives the same filling.
  std::uint32_t x = seed != 0 ? seed : 0x9e3779b9u;
  int c = 0;
  for (int i = 0; i < length; ++i) {
    tm::Step& step = t.steps[static_cast<std::size_t>(i)];
    if (step.on == 0) continue;
    int v = 0;
    if (random) {
      // One xorshift round for each step that is on; the remainder lies in 0..n-1, and
      // neighbouring hits may draw the same slice.
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      v = static_cast<int>(x % static_cast<std::uint32_t>(n));
    } else {
      // c counts hits, not steps: with 3 slices, hits on steps 0, 4, 8 and 12 get slices 0, 1, 2
      // and 0.
      v = c++ % n;
    }
    const int locks = std::min<int>(step.lockCount, static_cast<int>(step.locks.size()));
    // A slice lock already there gets the new value, so the step does not gain a second one.
    // Otherwise a lock is appended, and a step whose locks are full stays as it is, though its
    // slice has been counted.
    auto lock = std::find_if(step.locks.begin(), step.locks.begin() + locks,
                             [sliceParam](const tm::StepLock& l) { return l.param == sliceParam; });
    if (lock != step.locks.begin() + locks)
      lock->value = static_cast<float>(v);
    else if (locks < static_cast<int>(step.locks.size()))
      step.locks[static_cast<std::size_t>(step.lockCount++)] = {static_cast<std::uint8_t>(sliceParam), static_cast<float>(v)};
  }
  context_->commitProject(true);
  refresh();
  context_->onEdited();
}

// A parameter without a help row gets one made from its id, with zero life amounts, so the life
// loops pass over it.
ParamHelp BenchController::paramRow(tm::MachineKind kind, int param) {
  const tm::ParamInfo info = tm::paramInfoAt(kind, param);
  if (const ParamHelp* row = findParamHelp(kind, info.id)) return *row;
  return ParamHelp{info.id, info.id, "Other", "", 0, 0.0f, 0.0f};
}

// True when each parameter with a life depth has a randomisation entry on the track, whatever the
// entry's amount. One missing entry gives false, so the menu offers to add life again. Velocity
// routes are not looked at, and a machine with no such parameter answers true.
bool BenchController::hasLife(const tm::Part& part, int track) const {
  if (track < 0 || track >= part.numTracks) return false;
  const tm::Track& t = part.tracks[static_cast<std::size_t>(track)];
  const tm::MachineKind kind = effectiveSound(part, track).machine;
  const int count = std::min<int>(static_cast<int>(tm::paramCountForKind(kind)), 64);
  const int entries = std::min<int>(t.trackRandCount, static_cast<int>(t.trackRands.size()));
  for (int p = 0; p < count; ++p) {
    if (!(paramRow(kind, p).lifeDepth > 0.0f)) continue;
    const bool held = std::any_of(t.trackRands.begin(), t.trackRands.begin() + entries,
                                  [p](const tm::ParamRand& r) { return r.param == p; });
    if (!held) return false;
  }
  return true;
}

}  // namespace tavi
