// Opening and saving whole projects, what is unsaved and the close prompt
// that guards it, and the step clipboard. Open, paste and clear replace the
// project at once: they change it directly and hand a copy to the engine,
// instead of sending edit commands.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "documents/project/unreadable_samples.h"
#include "editor/common/load_status.h"
#include "editor/editor_view.h"
#include "engine/edits/machine_change.h"
#include "engine/factory/factory_slots.h"
#include "ui/header/header_dialogs.h"
#include "ui/popups/popups.h"
#include "ui/widgets/dialogs.h"

namespace tavi {
namespace {

constexpr char kProjectEnding[] = ".project.tavi";
constexpr char kClosePrompt[] = "tavi.close.discard";
constexpr char kUntitledProject[] = "Untitled project";

// Where the open's diagnostics name the slots it could not read audio for:
// the slot's member of "assets", and the archive's entry for it.
std::vector<std::string> unreadableSamplePointers(const tm::Project& project, const tm::SamplePool& pool) {
  std::vector<std::string> pointers;
  for (std::size_t slot = 0; slot < tm::kSampleSlotCount; ++slot) {
    const tm::UnreadableSample* sample = tm::unreadableSampleAt(project, pool, slot);
    if (sample == nullptr) continue;
    pointers.push_back(sample->toldAt);
    if (sample->entry) pointers.push_back("/" + sample->entry->name);
  }
  return pointers;
}

}  // namespace

std::filesystem::path withProjectExtension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::size_t n = sizeof kProjectEnding - 1;
  if (name.size() >= n && name.compare(name.size() - n, n, kProjectEnding) == 0) return path;
  std::filesystem::path out = path;
  out += kProjectEnding;
  return out;
}

void EditorView::openProject(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  tm::SamplePool loaded;
  std::string error;
  tm::Diagnostics diagnostics;
  if (!tm::loadProjectFile(path.string(), host_.project, loaded, &error, &diagnostics)) {
    const LoadStatus failed = failedStatus("open", name, error);
    setStatus(failed.text, true, {}, failed.shortText);
    return;
  }
  tm::loadFactorySamples(host_.project, loaded);
  // The old pool stays alive until the audio thread is known to be done with it.
  host_.retiredPools.push_back(tm::RetiredPool{std::move(host_.pool), 0, -1});
  host_.pool = std::move(loaded);
  host_.publishSampleTable();
  const std::uint32_t ticket = host_.raiseReleaseRequest();
  host_.retiredPools.back().releaseTicket = ticket;
  // Without sound no audio thread will ever acknowledge, and nothing reads the old pool.
  if (!audioStatus.empty()) host_.engine.releaseAcknowledged.store(ticket, std::memory_order_release);
  undoHistory_.clear();
  redoHistory_.clear();
  part_ = 0;
  track_ = 0;
  step_ = -1;
  macros_.selectedMacro = -1;
  commitProject(false);
  revalidateSelection();
  kitBrowser_.markSaved();
  samples_.projectReplaced();
  markProjectSaved();
  projectFile_ = name;
  // What the open could not use is a failure of its own: said in the error tone, though the rest
  // of the project opened. Unreadable samples are told slot by slot, and their own diagnostics
  // are not counted again.
  const LoadStatus status = loadStatus("Opened " + name, tm::unreadableSamplesText(host_.project, host_.pool),
                                       diagnostics, unreadableSamplePointers(host_.project, host_.pool));
  setStatus(status.text, status.isError, status.detail, status.shortText);
}

void EditorView::saveProject(const std::filesystem::path& path) {
  const std::filesystem::path target = withProjectExtension(path);
  const std::string name = target.filename().string();
  std::string error;
  if (!tm::writeProjectFile(target.string(), host_.project, host_.pool, &error)) {
    const LoadStatus failed = failedStatus("save", name, error);
    setStatus(failed.text, true, {}, failed.shortText);
    return;
  }
  markProjectSaved();
  projectFile_ = name;
  setStatus("Saved " + name, false);
}

void EditorView::markProjectSaved() {
  savedProject_ = host_.project;
  savedPoolChanges_ = poolChanges_;
  comparedEditCount_ = editCounter;
  differsFromSaved_ = false;
}

bool EditorView::unsaved() {
  if (poolChanges_ != savedPoolChanges_) return true;
  // Asked every frame: the two are compared only after an edit.
  if (editCounter != comparedEditCount_) {
    comparedEditCount_ = editCounter;
    differsFromSaved_ = !sameProject(host_.project, savedProject_);
  }
  return differsFromSaved_;
}

std::string EditorView::projectLabel() const { return projectFile_.empty() ? kUntitledProject : projectFile_; }

bool EditorView::closeRequested() {
  if (closeConfirmed_ || !unsaved()) return true;
  // Asked from the window's event handling as well, outside any frame: the
  // prompt opens in the next one.
  closePromptWanted_ = true;
  return false;
}

void EditorView::drawClosePrompt(const ui::FrameInfo& frame) {
  if (closePromptWanted_) {
    ui::openPopup(kClosePrompt);
    closePromptWanted_ = false;
  }
  const std::string question = ui::discardQuestion(projectLabel());
  if (ui::confirmDialog(kClosePrompt, "Unsaved changes", question, "Discard", "Keep", ui::ConfirmKind::Destructive) !=
      ui::DialogResult::Accepted)
    return;
  closeConfirmed_ = true;
  if (frame.window != nullptr) frame.window->close();
}

tm::Track* EditorView::selectedTrack() {
  tm::Part& part = host_.project.part;
  if (track_ < 0 || track_ >= static_cast<int>(part.tracks.size())) return nullptr;
  return &part.tracks[static_cast<std::size_t>(track_)];
}

namespace {

// The machine of the sound a track plays; unknown when it plays none.
std::optional<tm::MachineKind> machineOfTrack(const tm::Part& part, const tm::Track& track) {
  if (track.soundIndex < 0 || track.soundIndex >= static_cast<int>(part.sounds.size())) return std::nullopt;
  return part.sounds[static_cast<std::size_t>(track.soundIndex)].machine;
}

// A pasted step's locks and randomisations name the copied sound's
// parameters; on another machine they move to the rows that mean the same
// thing, as a machine change carries them, or go.
void carryPasted(tm::Step& step, std::optional<tm::MachineKind> from, std::optional<tm::MachineKind> to) {
  if (!from || !to) return;
  tm::ParamCarry(*from, *to).carryStep(step);
}

}  // namespace

void EditorView::copy() {
  const tm::Track* track = selectedTrack();
  if (track == nullptr) return;
  if (step_ < 0) {
    copyTrack(clipboard_, *track);
  } else if (step_ < 16) {
    clipboard_.step = track->steps[static_cast<std::size_t>(step_)];
    clipboard_.kind = 1;
  } else {
    return;
  }
  clipboard_.machine = machineOfTrack(host_.project.part, *track);
}

void EditorView::copyTrack(StepClipboard& clipboard, const tm::Track& track) {
  std::copy(track.steps.begin(), track.steps.end(), clipboard.steps.begin());
  clipboard.kind = 2;
  clipboard.machine.reset();  // copy() names the machine; without it the steps paste as they are
}

void EditorView::pasteTrack(const StepClipboard& clipboard, tm::Track& track,
                            std::optional<tm::MachineKind> target) {
  std::copy(clipboard.steps.begin(), clipboard.steps.end(), track.steps.begin());
  for (tm::Step& step : track.steps) carryPasted(step, clipboard.machine, target);
}

void EditorView::paste() {
  tm::Track* track = selectedTrack();
  if (track == nullptr || clipboard_.kind == 0) return;
  const std::optional<tm::MachineKind> target = machineOfTrack(host_.project.part, *track);
  if (clipboard_.kind == 1) {
    // A single step needs a step to land on.
    if (step_ < 0 || step_ >= 16) return;
    pushUndo();
    tm::Step& step = track->steps[static_cast<std::size_t>(step_)];
    step = clipboard_.step;
    carryPasted(step, clipboard_.machine, target);
  } else {
    pushUndo();
    pasteTrack(clipboard_, *track, target);
  }
  commitProject(true);
  revalidateSelection();
}

void EditorView::clearTrack() {
  tm::Track* track = selectedTrack();
  if (track == nullptr) return;
  pushUndo();
  track->steps.fill(tm::Step{});
  commitProject(true);
  revalidateSelection();
}

void EditorView::clearStep() {
  tm::Track* track = selectedTrack();
  if (track == nullptr || step_ < 0 || step_ >= 16) return;
  pushUndo();
  track->steps[static_cast<std::size_t>(step_)] = tm::Step{};
  commitProject(true);
  revalidateSelection();
}

}  // namespace tavi
