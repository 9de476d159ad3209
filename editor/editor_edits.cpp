// The editor view as the editor context: edits, undo snapshots and their
// coalescing, undo and redo, whole-project hand-overs and auditions.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "editor/audition_level.h"
#include "editor/editor_view.h"
#include "engine/dsp/voice/offline_render.h"
#include "engine/edits/edit_command_apply.h"

namespace tavi {
namespace {

bool sameSlots(const tm::Project& a, const tm::Project& b) {
  return a.slotCount == b.slotCount && std::memcmp(&a.slots, &b.slots, sizeof a.slots) == 0;
}

bool slotInUse(const tm::Project& project, std::size_t i) {
  return i < project.slotCount && project.slots[i].name[0] != '\0';
}

// Imports, splits and factory layers add audio to the pool without an undo
// snapshot, so an older snapshot lacks their slots while the pool keeps the
// audio. Restoring it as it is would orphan that audio (gone at the next
// save); the snapshot keeps every slot it lacks that the current project
// uses and the pool holds, and its slot count grows to cover them. Slots the
// snapshot has stay as it has them, so tag and slice edits still undo.
void keepPooledSlots(tm::Project& restored, const tm::Project& current, const tm::SamplePool& pool) {
  const std::size_t slots = std::min(pool.samples.size(), tm::kSampleSlotCount);
  for (std::size_t i = 0; i < slots; ++i) {
    const tm::Sample* sample = pool.samples[i].get();
    if (sample == nullptr || sample->frames <= 0 || slotInUse(restored, i) || !slotInUse(current, i)) continue;
    restored.slots[i] = current.slots[i];
    restored.slotCount = std::max(restored.slotCount, static_cast<std::uint8_t>(i + 1));
  }
}

}  // namespace

bool EditorView::sameProject(const tm::Project& a, const tm::Project& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

int EditorView::currentSound() {
  const tm::Part& part = host_.project.part;
  if (track_ < 0 || track_ >= static_cast<int>(part.tracks.size())) return -1;
  return part.tracks[static_cast<std::size_t>(track_)].soundIndex;
}

void EditorView::selectPart(int part) {
  if (part < 0 || part >= host_.project.partCount) return;
  part_ = part;
  macros_.selectedMacro = -1;
  const int tracks = host_.project.part.numTracks;
  if (track_ >= tracks) track_ = std::max(tracks - 1, 0);
  step_ = -1;
  bench_.refresh();
}

void EditorView::takeSnapshot() {
  closeStep();
  OpenStep step{currentPress(), 0, std::move(redoHistory_), std::nullopt};
  redoHistory_.clear();
  undoHistory_.push_back(host_.project);
  if (undoHistory_.size() > kUndoLimit) {
    step.oldest = std::move(undoHistory_.front());
    undoHistory_.pop_front();
  }
  step.depth = undoHistory_.size();
  openStep_ = std::move(step);
}

bool EditorView::closeStep() {
  if (!openStep_) return false;
  OpenStep step = std::move(*openStep_);
  openStep_.reset();
  // A history opened or restored since is not this step's.
  if (undoHistory_.size() != step.depth || undoHistory_.empty() || !sameProject(undoHistory_.back(), host_.project))
    return false;
  undoHistory_.pop_back();
  if (step.oldest) undoHistory_.push_front(std::move(*step.oldest));
  if (redoHistory_.empty()) redoHistory_ = std::move(step.redo);
  // Whatever comes next, a press still held included, opens a step of its own
  // rather than joining an older one.
  steppedPress_.reset();
  lastSnapshotTime_ = -std::numeric_limits<double>::infinity();
  return true;
}

bool EditorView::stepLive(double nowMs) const {
  if (!openStep_) return false;
  if (openStep_->press) {
    // Between frames the button may still be down: only a frame tells.
    const ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || !g->WithinFrameScope) return true;
    return currentPress() == openStep_->press && g->IO.MouseDown[ImGuiMouseButton_Left];
  }
  return nowMs - lastSnapshotTime_ < kCoalesceMs;
}

bool EditorView::canUndo() const {
  if (undoHistory_.empty()) return false;
  return undoHistory_.size() > 1 || !openStep_ || !sameProject(undoHistory_.back(), host_.project);
}

std::optional<EditorView::Press> EditorView::currentPress() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (g == nullptr || !g->WithinFrameScope) return std::nullopt;
  const ImGuiIO& io = g->IO;
  if (!io.MouseDown[ImGuiMouseButton_Left] && !io.MouseReleased[ImGuiMouseButton_Left]) return std::nullopt;
  return Press{g, io.MouseClickedTime[ImGuiMouseButton_Left]};
}

// One press of the button is one undo step, however many frames its drag
// sends edits in and whatever their class: a drag of the loop tab sends a
// command of its own class each frame, and a release frame may repeat the
// last value, long after the 450 ms that join coalesced edits. Edits with
// the button up (keys, the wheel, a typed value) follow their class alone.
// Either way the step stays open while it may take edits, and one that
// leaves the project as it was is dropped when it closes.
void EditorView::stepFor(UndoClass kind) {
  if (kind == UndoClass::None) return;
  const std::optional<Press> press = currentPress();
  const bool joins = press && press == steppedPress_ && !undoHistory_.empty();
  if (!joins) {
    if (kind == UndoClass::Always || undoHistory_.empty() || now_ - lastSnapshotTime_ >= kCoalesceMs) {
      takeSnapshot();
    } else if (!openStep_) {
      // Joined to the newest step, which these edits may yet bring back to where it began.
      openStep_ = OpenStep{press, undoHistory_.size(), {}, std::nullopt};
    } else if (press) {
      openStep_->press = press;
    }
    steppedPress_ = press;
  }
  if (kind == UndoClass::Coalesced) lastSnapshotTime_ = now_;
}

void EditorView::applyEdit(tm::EditCommand& cmd) {
  cmd.part = static_cast<std::uint8_t>(part_);
  stepFor(undoClassFor(cmd.kind, cmd.index));
  tm::applyEditCommand(host_.project, cmd);
  // A full ring drops the command; the engine catches up with the next whole-project post.
  host_.engine.queueCommand(cmd);
  ++editCounter;
}

void EditorView::pushUndo() {
  takeSnapshot();
  steppedPress_ = currentPress();
}

void EditorView::pushUndoCoalesced() { stepFor(UndoClass::Coalesced); }

void EditorView::postProject(bool keepPosition) {
  host_.engine.postProjectSnapshot(new tm::Project(host_.project), keepPosition);
}

void EditorView::commitProject(bool keepPosition) {
  postProject(keepPosition);
  ++editCounter;
}

void EditorView::publishSampleTable() {
  host_.publishSampleTable();
  // Audio put into a slot is unsaved too, though it takes no snapshot and no post.
  ++poolChanges_;
}

void EditorView::toggleTrackMute(int track) {
  const tm::Part& part = host_.project.part;
  if (track < 0 || track >= part.numTracks) return;
  tm::EditCommand cmd;
  cmd.kind = tm::EditKind::MuteTrack;
  cmd.track = static_cast<std::uint32_t>(track);
  cmd.value = (part.muteMask >> track & 1u) != 0 ? 0.0f : 1.0f;
  applyEdit(cmd);
}

void EditorView::askHistoryMove(HistoryMove move) {
  heldHistoryMoves_.push_back(move);
  // The release frame counts as held: the gesture's last move comes in it.
  if (!currentPress()) runHeldHistoryMoves();
}

bool EditorView::runHeldHistoryMoves() {
  if (heldHistoryMoves_.empty() || ImGui::GetIO().MouseDown[ImGuiMouseButton_Left]) return false;
  for (const HistoryMove move : heldHistoryMoves_) {
    if (move == HistoryMove::Undo) undo();
    else redo();
  }
  heldHistoryMoves_.clear();
  return true;
}

void EditorView::undo() { restoreFrom(undoHistory_, redoHistory_); }

void EditorView::redo() { restoreFrom(redoHistory_, undoHistory_); }

void EditorView::restoreFrom(std::deque<tm::Project>& from, std::deque<tm::Project>& to) {
  // A step that changed nothing is not undone: the one before it is.
  closeStep();
  if (from.empty()) return;
  keepPooledSlots(from.back(), host_.project, host_.pool);
  const bool slotsMove = !sameSlots(host_.project, from.back());
  to.push_back(host_.project);
  // The step a running drag had is gone: its next edit opens another.
  steppedPress_.reset();
  host_.project = from.back();
  from.pop_back();
  if (slotsMove) host_.publishSampleTable();
  postProject(true);
  ++editCounter;
  revalidateSelection();
}

void EditorView::revalidateSelection() {
  const int parts = host_.project.partCount;
  if (part_ >= parts) part_ = parts - 1;
  if (part_ < 0) part_ = 0;
  const int tracks = host_.project.part.numTracks;
  if (track_ >= tracks) track_ = std::max(tracks - 1, 0);
  if (step_ >= 16) step_ = -1;
  bench_.refresh();
}

void EditorView::audition(const tm::Sound& sound, float velocity, float gain) {
  // Rendered straight into the slot the editor holds: the callback plays another one, so nothing it reads changes.
  tm::PreviewHandOver& preview = host_.preview;
  std::vector<float>& buffer = auditionBuffers_[preview.writableIndex()];
  tm::renderSoundOffline(sound, host_.engine.sampleTable.load(std::memory_order_acquire), kAuditionRate,
                         kAuditionFrames, buffer, velocity);
  levelAudition(buffer, gain);
  if (buffer.empty()) return;
  tm::PreviewSlot& slot = preview.writable();
  slot.buffer = buffer.data();
  slot.length = static_cast<std::uint32_t>(buffer.size());
  slot.step = kAuditionRate / host_.sampleRate;
  preview.publish();
}

}  // namespace tavi
