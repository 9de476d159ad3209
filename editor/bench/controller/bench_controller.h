#pragma once

#include <array>
#include <string>
#include <vector>

#include "editor/bench/bench_page.h"
#include "editor/bench/controller/param_help.h"
#include "editor/bench/controller/step_preview_queue.h"
#include "editor/bench/chain/velocity_tile.h"
#include "editor/common/editor_context.h"
#include "engine/model/sample_table.h"
#include "engine/model/part.h"
#include "engine/model/sound.h"

struct ImGuiContext;

namespace tavi {

// Binds the bench page's callbacks to edits through the context and pushes
// the project back into the page's views after every change.
class BenchController {
 public:
  BenchController(EditorContext* context, BenchPage* page) : context_(context), page_(page) {}

  /// Installs every view callback; once, from the editor view's constructor.
  void wire();
  /// Re-reads the selection and the current part into every bench view, at
  /// once. Inside a frame of the editor view the hits' pictures follow over
  /// the next frames (`flushRefresh`); anywhere else they are rendered here.
  void refresh();
  /// What a gesture's handler asks for: a refresh at once, or, while a frame
  /// of the editor view is drawing, one refresh when the frame flushes, however
  /// many edits the frame makes.
  void requestRefresh();
  /// The end of the bench's part of a frame: the refresh the frame asked for,
  /// then the hits' pictures still to render, as many as fit a frame's share.
  /// Once a frame, from the editor view, after the bench page and its popups.
  void flushRefresh();
  /// Whether some hits' pictures are still to be rendered.
  bool previewsPending() const { return !previewQueue_.empty(); }
  /// How many refreshes have run.
  std::uint64_t refreshCount() const { return refreshCount_; }
  /// Hands the drum graphs a source of the engine's live parameter values.
  void tickLive();
  /// The add-track picker, the track menu and the pool-full dialog.
  void drawTrackPopups();
  /// The help row of a sound's parameter by combined index; null when the
  /// catalogue has no id there or no table names it. Reads only static tables.
  static const ParamHelp* paramHelp(std::uint8_t machineKind, std::uint32_t index) noexcept;

  /// The track's sound with the selected hit's locks over it when that hit is on.
  tm::Sound effectiveSound(const tm::Part& part, int track) const;
  /// The current track's gain; 1 without a current track.
  float trackGain() const;
  /// The selected hit's velocity / 127 when it is on and above 0, else 1.
  float auditionVelocity() const;
  /// Plays the effective sound as the selected hit would.
  void auditionSound();
  /// Plays one half of the effective sound.
  void auditionHalf(int half);

  // Slice markers of the current sample slot; nothing unless the current
  // sound is a sample sound in slices mode. Marker 0 never moves.
  /// Drags marker i to a position between its neighbours (a drag is one undo step).
  void moveSlice(int marker, float position);
  void removeSlice(int marker);
  void clearChops();
  /// Markers at n even positions (1..64).
  void divideSlices(int n);
  /// Markers at the onsets of the slot's audio.
  void detectSlices();

  // --- Edits the panels' gestures turn into ---
  /// A parameter of the current track: a lock on the selected hit when it is on, else the sound's value.
  void setParam(int index, float value);
  /// setParam by id in the effective sound's machine; nothing for an unknown id.
  void setParamById(const char* id, float value);
  /// Whether a hit is selected and on.
  bool stepSelected() const;
  /// One field of a step of the current track.
  void editStep(int step, std::uint8_t field, float value);
  /// The retrig count of a step; raising an unrated step to a roll also gives it a rate.
  void setRetrigCount(int step, int count);
  void setLayers(int count, int mode);
  void setChokeGroup(int track, int group);
  void setRandDepth(int param, float depth);
  void assignLfo(int param, float depth);
  void cycleLfoShape(int lfo);
  void cycleLfoRate(int lfo);
  void cycleLfoTrig(int lfo);
  /// Solos a track, or unmutes all when it already is soloed.
  void soloTrack(int track);
  /// Sets up the chain view's and its tiles' callbacks.
  void bindChainStages();

  // --- What the views show ---
  /// The track's sound name, or "TRK n".
  std::string trackLabel(int track) const;
  /// The hits panel title: the label and the hit, or " / base" without one.
  void hitLabel(const std::string& label, int step);
  /// Pushes the current track's sound into the chain, velocity and sound views.
  void syncSoundViews();
  void syncChainView(const tm::Sound& sound);
  VelocityModel buildVelocityModel(const tm::Sound& base) const;
  /// The drum views: half previews, graphs, ghosts, drive block, drawer and the whole drum.
  void syncDrumViews(const tm::Sound& sound, const tm::Sound& base);
  /// One graph's layout from the handle tables of its half's type.
  void buildGraphLayout(NodeGraph& graph, const tm::Sound& sound, bool body, int type, int paramOffset);
  /// A half browser's type record and presets: the named ones sorted by the
  /// type they select, the one the sound is on marked, the recorded halves after.
  void buildPanelPresets(HalfBrowser& browser, const tm::Sound& sound, const char* typeId, int group,
                         const char* prefix);
  /// One preset per recorded hit or body of the factory samples; each loads its half when picked.
  void appendRecordedHalves(std::vector<ParamWidget::ResolvedPreset>& presets, const tm::Sound& sound, int group,
                            const char* prefix);
  /// The first-hit and body graphs' ghosts of the selected hit's randomisations.
  void buildVariations(const tm::Sound& sound);
  /// Modulation marks of a drum handle: LFO, envelope, macro, the hit's randomisation.
  void decorateHandle(NodeGraph::Handle& handle) const;
  /// The sample panel, its pills and lanes, and the drawer of a sample or granular sound.
  void syncSamplerView(const tm::Sound& sound);
  /// Empties the sample view, so it keeps no pointer into a pool sample the
  /// current sound does not play.
  void clearSampleView();
  /// A panel's records of these parameters of the sound, with their modulation marks.
  void bindWidgetParams(ParamWidget& widget, const tm::Sound& sound, std::initializer_list<const char*> ids);
  /// The 16 step records, the base picture and the hits' pictures.
  void renderStepPreviews();
  /// Renders queued hits' pictures until `budgetMs` has passed (at least one hit).
  void renderQueuedPreviews(double budgetMs);

  // --- Tracks ---
  /// The machine picker under "+ TRACK"; `chosen` gets the machine kind picked this frame.
  void drawAddTrackPopup(bool& request, int& chosen, const ui::Rect& anchor);
  /// Builds the track's menu and asks for it to open at the pointer.
  void openTrackMenu(int track);
  /// The disabled menu text that says why a track cannot go.
  static std::string removalBlocker(std::uint8_t reason, int otherTrack);
  /// Carries out a track menu command.
  void runTrackAction(int track, std::uint32_t command);
  /// Locks "slice" on the track's on-steps: in order, or at random from `seed`.
  void fillSlicesAcrossTrigs(int track, bool random, std::uint32_t seed);
  /// The help row of a parameter; the id, "Other" and no life when it has none.
  static ParamHelp paramRow(tm::MachineKind kind, int param);
  /// Whether the track holds every randomisation that "Add life" gives its sound.
  bool hasLife(const tm::Part& part, int track) const;

  bool addTrackRequested = false;
  ui::Rect addTrackAnchor;
  bool poolFullRequested = false;
  std::vector<ui::MenuItem> trackMenu;
  int menuTrack = -1;
  bool openMenuRequested = false;

 private:
  /// Submits a command for the current track and refreshes.
  void command(tm::EditCommand cmd);
  const tm::Track* currentTrackRecord() const;
  void rebuildSampleTable();
  /// Renders one queued hit's picture (or eight) and hands it to the groove view.
  void renderStepPreview(int step);
  /// A frame of the editor view is drawing: it flushes before it ends.
  bool inFrameLoop() const;
  /// Inside such a frame, before its flush.
  bool beforeFlush() const;

  EditorContext* context_;
  BenchPage* page_;
  tm::SampleTable table_;  // the controller's own, for offline renders
  std::vector<std::string> slotNames_;
  std::vector<float> basePreview_;
  std::array<std::vector<float>, 16> stepPreviews_;
  std::array<std::vector<std::vector<float>>, 16> stepVariations_;  // the groove view keeps spans of these
  std::array<std::vector<float>, 3> halfPreviews_;  // hit, second hit, body
  std::vector<float> drumWave_;
  std::vector<const char*> slotNamePointers_;  // choices of sample-slot handles
  StepPreviewQueue previewQueue_;
  std::array<int, 2> previewSource_{-1, -1};  // track and sound the hits' pictures were made of
  bool refreshRequested_ = false;
  std::uint64_t refreshCount_ = 0;
  const ImGuiContext* flushedContext_ = nullptr;  // the frames' context, once a flush has run
  int flushedFrame_ = -1;                         // the frame of the last flush
};

/// What modulates parameter `param` of a track's sound: its lock on the
/// step, the span of the LFOs and envelopes aimed at it, a macro's target.
ModulationSummary modulationSummary(const tm::Part& part, int soundIndex, int track, int step, bool locked,
                                    tm::MachineKind kind, int param);

/// A copy of the sound with each randomised parameter moved by a repeatable
/// offset of the seed: the same parameter moves the same way for the same seed.
tm::Sound randomisedSound(const tm::Sound& sound, const tm::ParamRand* entries, int count, std::uint64_t seed);

}  // namespace tavi
