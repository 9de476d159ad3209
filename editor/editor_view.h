#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/bench/bench_page.h"
#include "editor/bench/controller/bench_controller.h"
#include "editor/common/editor_context.h"
#include "editor/header/header_bar.h"
#include "editor/macros/macros_view.h"
#include "editor/page_scroll.h"
#include "editor/pages/kit_browser.h"
#include "editor/pages/sample_credits.h"
#include "editor/pages/samples_view.h"
#include "engine/host/preview_hand_over.h"
#include "engine/jam/friday_jam.h"
#include "ui/view.h"

namespace tavi {

class EditorView;

/// The path with ".project.tavi" appended unless its file name already ends
/// with it (letter case counts).
std::filesystem::path withProjectExtension(const std::filesystem::path& path);

// The one view the window draws: it owns every editor component, ties them
// together in one frame and is the editor context through which every edit
// passes, with undo. Constructing it calls no Dear ImGui function, so it may
// exist before the window does.
class EditorView : public ui::View, public EditorContext {
 public:
  /// `jam` may be null; a non-zero `displayOption` hides the header's swing.
  EditorView(EngineHost& host, tm::FridayJam* jam, std::uint32_t displayOption);
  ~EditorView() override = default;
  EditorView(const EditorView&) = delete;
  EditorView& operator=(const EditorView&) = delete;

  void draw(const ui::FrameInfo& frame) override;
  /// While playing, with previews still to render or a prompt to open.
  bool wantsFrame() override;
  /// While the only reason for frames is the playing groove.
  bool calmFramesSuffice() override;
  /// Housekeeping without a frame.
  void idle(double time) override;
  /// True without unsaved changes; otherwise opens the "Unsaved changes" prompt.
  bool closeRequested() override;

  // --- EditorContext ---
  tm::Project& project() override { return host_.project; }
  EngineHost& host() override { return host_; }
  tm::SamplePool& pool() override { return host_.pool; }
  StepClipboard& clipboard() override { return clipboard_; }
  std::deque<tm::Project>& undoHistory() override { return undoHistory_; }
  int currentPart() override { return part_; }
  int currentTrack() override { return track_; }
  int currentStep() override { return step_; }
  int currentSound() override;
  void setCurrentTrack(int track) override { track_ = track; }
  void setCurrentStep(int step) override { step_ = step; }
  void selectPart(int part) override;
  void applyEdit(tm::EditCommand& cmd) override;
  void applyEditWithoutSnapshot(tm::EditCommand& cmd) override;
  void pushUndo() override;
  void pushUndoCoalesced() override;
  void commitProject(bool keepPosition) override;
  void publishSampleTable() override;
  void toggleTrackMute(int track) override;
  void audition(const tm::Sound& sound, float velocity, float gain) override;
  void revalidateSelection() override;
  void onEdited() override {}
  void spareHook() override {}

  /// Steps back through the undo history; nothing when it is empty.
  void undo();
  /// Steps forward again; nothing when the redo history is empty.
  void redo();
  /// Replaces the status line; `detail` is its tooltip.
  void setStatus(std::string text, bool isError, std::string detail = {}, std::string shortText = {});

  // --- Project files and clipboard ---
  void openProject(const std::filesystem::path& path);
  void saveProject(const std::filesystem::path& path);
  /// Whether the project differs from what it was at start-up or its last
  /// save or open, or audio came into its slots since: an edit undone back
  /// to it is none.
  bool unsaved();
  /// How prompts name the project: the file it was last saved to or opened from.
  std::string projectLabel() const;
  void copy();
  void paste();
  void clearTrack();
  void clearStep();
  static void copyTrack(StepClipboard& clipboard, const tm::Track& track);
  /// The 16 clipboard steps over the track's, their parameters carried from
  /// the copied sound's machine to `target`'s (unknown: as they are).
  static void pasteTrack(const StepClipboard& clipboard, tm::Track& track,
                         std::optional<tm::MachineKind> target = std::nullopt);

  // Read by tests and the frame's helpers.
  const std::deque<tm::Project>& redoHistory() const { return redoHistory_; }
  double now() const { return now_; }
  std::int32_t page() const { return page_; }
  float playheadPosition() const { return playheadPosition_; }
  std::int32_t displayedStep() const { return displayedStep_; }
  std::int32_t stepChange() const { return stepChange_; }
  const std::string& statusText() const { return statusText_; }
  bool statusIsError() const { return statusIsError_; }
  const std::string& statusDetail() const { return statusDetail_; }
  const std::string& statusShortText() const { return statusShortText_; }
  BenchPage& benchPage() { return benchPage_; }
  BenchController& benchController() { return bench_; }
  KitBrowser& kitBrowser() { return kitBrowser_; }
  SamplesView& samplesView() { return samples_; }
  MacrosView& macrosView() { return macros_; }
  /// The macros card as last laid out.
  const ui::Rect& macrosCard() const { return macrosCard_; }
  /// The scroll of the bench page and the macros strip under the header.
  PageScroll& pageScroll() { return pageScroll_; }
  /// The scroll of the samples page and the macros strip under the header.
  PageScroll& samplesScroll() { return samplesScroll_; }
  const HeaderBar& headerBar() const { return header_; }
  SampleCredits& credits() { return credits_; }

  std::uint64_t editCounter = 0;  // grows with every edit, commit, undo and redo
  std::string audioStatus;        // set by the program while no sound is made ("No sound: ...")
  // Called every frame and idle tick, with true after a press of Play: the
  // program looks after its sound output here. True when the sound stopped or
  // came back, so the next frame shows it.
  std::function<bool(bool playPressed)> keepSound;

 private:
  static constexpr std::size_t kUndoLimit = 32;
  static constexpr double kCoalesceMs = 450.0;
  static constexpr double kHousekeepingPeriod = 1.0 / 30.0;
  static constexpr std::int32_t kRetiredPoolFrames = 60;
  static constexpr std::int32_t kAuditionFrames = 88200;  // two seconds at the audition rate
  static constexpr double kAuditionRate = 44100.0;

  void takeSnapshot();
  // The snapshot an edit of class `kind` asks for, unless the pointer gesture
  // it comes in already has its undo step.
  void stepFor(UndoClass kind);
  // Ends the open step. One that left the project as it was is no step:
  // it goes, what its snapshot pushed out (the redo history, the oldest
  // step) comes back, and the next edit opens a step of its own. True then.
  bool closeStep();
  // Whether the open step may still take edits at `nowMs`: its press is
  // held, or the coalescing window of its last edit is open.
  bool stepLive(double nowMs) const;
  // Ends the open step once it can take no more edits; true when it was no step.
  bool settleStep(double nowMs) { return openStep_ && !stepLive(nowMs) && closeStep(); }
  // Undo would change the project: an open step that changed nothing does not count.
  bool canUndo() const;
  // The transport runs and sound is made: only then does the playhead move.
  bool sounding() const;
  // Work spread over frames waits (previews to render, a kit loading) or a
  // frame is due for a prompt or a change the idle ticks found.
  bool busyOverFrames();
  // The current track of the current part; null when the selection names none.
  tm::Track* selectedTrack();
  // Moves the newest project of `from` in and the current one onto `to`.
  void restoreFrom(std::deque<tm::Project>& from, std::deque<tm::Project>& to);
  enum class HistoryMove { Undo, Redo };
  // An undo or redo asked for while the button is held waits for the
  // gesture's end, so that none of its later moves writes back what the
  // undo took; one asked for otherwise runs at once, after any still waiting.
  void askHistoryMove(HistoryMove move);
  // Runs the waiting undos and redos, in order, once the button is up; true when it ran any.
  bool runHeldHistoryMoves();
  void postProject(bool keepPosition);
  // Takes the project as it is now as the one saved.
  void markProjectSaved();
  // Byte for byte: a snapshot is a copy of the project, and an edit that
  // writes back what was there leaves every byte as it was.
  static bool sameProject(const tm::Project& a, const tm::Project& b);
  void housekeeping(double time);
  void updateLights(const ui::FrameInfo& frame, bool playing);
  // The close prompt, opened by closeRequested; Discard closes the window.
  void drawClosePrompt(const ui::FrameInfo& frame);
  void agePools();
  void updatePlayhead();
  void layoutPage(ui::Rect content);
  // The bench page and the macros strip in the region under the header, scrolled when taller.
  void layoutBenchPage(const ui::Rect& region);
  // The samples page and the macros strip in the region under the header, scrolled when taller.
  void layoutSamplesPage(const ui::Rect& region);
  void drawMacrosCard(const ui::Rect& card);
  ui::Rect macrosCard_;
  PageScroll pageScroll_;
  PageScroll samplesScroll_{"samples.scroll"};

  EngineHost& host_;
  tm::FridayJam* jam_;
  std::uint32_t displayOption_;
  double now_ = 0.0;
  bool firstFrameDone_ = false;
  std::int32_t page_ = 0;
  std::int32_t part_ = 0;
  std::int32_t track_ = 0;
  std::int32_t step_ = -1;
  double housekeepingPeriod_ = kHousekeepingPeriod;
  double nextHousekeeping_ = 0.0;
  std::int32_t lastEngineStep_ = -1;
  std::int32_t previousEngineStep_ = -1;
  double lastStepSeenAt_ = 0.0;
  double previousStepSeenAt_ = 0.0;
  std::int32_t displayedStep_ = -1;
  float playheadPosition_ = -1.0f;
  std::int32_t stepChange_ = -1;
  std::deque<tm::Project> undoHistory_;
  std::deque<tm::Project> redoHistory_;
  std::vector<HistoryMove> heldHistoryMoves_;  // asked for during a gesture, oldest first
  double lastSnapshotTime_ = 0.0;
  // A press of the left button, told apart by its UI context and the UI's
  // time of the press: the gesture that runs until the button comes up.
  struct Press {
    const void* ui = nullptr;
    double time = 0.0;
    bool operator==(const Press&) const = default;
  };
  // The press whose gesture has its undo step: later edits of it take none.
  std::optional<Press> steppedPress_;
  // The newest step while it may still take edits, with what its snapshot
  // pushed out of the histories.
  struct OpenStep {
    std::optional<Press> press;           // none for keys, the wheel, typed values
    std::size_t depth = 0;                // the undo history's size with this step
    std::deque<tm::Project> redo;         // the redo history it cleared
    std::optional<tm::Project> oldest;    // the step the cap dropped for it
  };
  std::optional<OpenStep> openStep_;
  // The press whose gesture this frame is part of, its release frame
  // included; none outside a frame or while the button is up.
  static std::optional<Press> currentPress();
  StepClipboard clipboard_;
  HeaderBar header_;
  MacrosView macros_;
  SampleCredits credits_;
  BenchPage benchPage_;
  BenchController bench_;
  SamplesView samples_;
  KitBrowser kitBrowser_;
  ui::Rect kitPopupAnchor_{};
  std::string statusText_;
  bool statusIsError_ = false;
  std::string statusDetail_;
  std::string statusShortText_;  // what the header shows where the text does not fit
  std::uint64_t poolChanges_ = 0;       // slot audio published outside edits
  // The project at start-up or its last save or open, and the slot audio
  // published by then: the pool's audio is no part of the project, so audio
  // that came since counts as unsaved whatever undo does.
  tm::Project savedProject_{};
  std::uint64_t savedPoolChanges_ = 0;
  // The edit counter the project was last compared with the saved one at,
  // and what that showed: compared again only once something changed.
  std::uint64_t comparedEditCount_ = 0;
  bool differsFromSaved_ = false;
  std::string projectFile_;             // file name of the last save or open
  bool closePromptWanted_ = false;      // a close came outside a frame; the next one asks
  bool closeConfirmed_ = false;         // the user chose to discard the changes
  bool frameWanted_ = false;            // the idle lights' clock changed what the header shows
  // The audio behind each of the preview hand-over's slots, by slot.
  std::array<std::vector<float>, tm::PreviewHandOver::slotCount> auditionBuffers_;
};

}  // namespace tavi
