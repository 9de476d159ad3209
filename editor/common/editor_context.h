#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "engine/host/engine_host.h"
#include "engine/model/edit_command.h"
#include "engine/model/machine_kind.h"
#include "engine/model/project.h"
#include "engine/model/sample_pool.h"
#include "engine/model/sound.h"
#include "engine/model/step.h"

namespace tavi {

// The editor's in-memory clipboard of steps. Only steps are copied, never a
// track's other settings, and nothing goes to the system clipboard.
struct StepClipboard {
  std::uint32_t kind = 0;  // 0 empty, 1 one step, 2 the 16 steps of a track
  tm::Step step{};
  std::array<tm::Step, 16> steps{};
  // The machine of the copied track's sound when the steps were copied: their
  // locks and randomisations name its parameters. Unknown when the track
  // played no sound; such steps paste as they are.
  std::optional<tm::MachineKind> machine;
};

// How an edit command enters the undo history. Whatever the class, the edits
// of one press of the pointer's button, from the frame it goes down to the
// frame it comes up, make one undo step: the first takes the snapshot its
// class asks for and the later ones none.
enum class UndoClass : std::uint8_t {
  None,       // no snapshot (mutes)
  Coalesced,  // one snapshot per gesture: edits within 450 ms of the last one join it
  Always,     // a snapshot per command
};

/// The undo class of a command of `kind`; `subKind` matters for step fields.
UndoClass undoClassFor(std::uint8_t kind, std::uint32_t subKind) noexcept;

// What every panel and controller of the editor works through: the editor's
// project and selection, small edits as commands, undo snapshots, whole
// project hand-overs, the sample table and auditions. The editor view is the
// one implementation.
struct EditorContext {
  virtual ~EditorContext() = default;
  virtual tm::Project& project() = 0;
  virtual EngineHost& host() = 0;
  virtual tm::SamplePool& pool() = 0;
  virtual StepClipboard& clipboard() = 0;
  virtual std::deque<tm::Project>& undoHistory() = 0;
  virtual int currentPart() = 0;
  virtual int currentTrack() = 0;
  /// -1 when no step is selected.
  virtual int currentStep() = 0;
  /// The sound index that the current track plays; negative for none.
  virtual int currentSound() = 0;
  virtual void setCurrentTrack(int track) = 0;
  virtual void setCurrentStep(int step) = 0;
  virtual void selectPart(int part) = 0;
  /// Stamps the current part, takes the snapshot the command's class asks
  /// for, applies it to the editor's project and queues it for the engine.
  virtual void applyEdit(tm::EditCommand& cmd) = 0;
  /// Like applyEdit but takes no snapshot, whatever the command's class: for
  /// a command that belongs to the undo step an earlier one of the same
  /// gesture opened.
  virtual void applyEditWithoutSnapshot(tm::EditCommand& cmd) = 0;
  /// Snapshot before a direct change of the project.
  virtual void pushUndo() = 0;
  /// Snapshot unless the last one was taken within 450 ms or the press of
  /// the pointer this comes in already has its undo step.
  virtual void pushUndoCoalesced() = 0;
  /// Hands a copy of the whole project to the engine.
  virtual void commitProject(bool keepPosition) = 0;
  virtual void publishSampleTable() = 0;
  virtual void toggleTrackMute(int track) = 0;
  /// Renders the sound offline and plays it through the preview voice.
  virtual void audition(const tm::Sound& sound, float velocity, float gain) = 0;
  /// Pulls the selection back into the project's bounds and refreshes the bench.
  virtual void revalidateSelection() = 0;
  virtual void onEdited() = 0;
  virtual void spareHook() = 0;
};

}  // namespace tavi
