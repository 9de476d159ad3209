// [SECTION] Index
//   Edits        setParam and the handlers every panel gesture ends in
//   Wiring       the bench page's, groove view's, chain's and velocity tile's callbacks
//   Refresh      the project read back into the page after every change, one
//                refresh a frame for the gestures the frame brings
//   Previews     the hits' pictures and records, spread over frames
#include "editor/bench/controller/bench_controller.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "documents/state/fnv1a_bytes.h"
#include "editor/bench/controller/derived_view_data.h"
#include "editor/bench/controller/effective_sound.h"
#include "editor/bench/controller/slice_edits.h"
#include "editor/bench/groove/retrig_rates.h"
#include "editor/common/track_label.h"
#include "engine/dsp/core/chain_params.h"
#include "engine/dsp/maths/unit_clamp.h"
#include "engine/dsp/voice/offline_render.h"
#include "engine/param_catalogue.h"
#include "engine/samples/sample_table_builder.h"

namespace tavi {
namespace {

constexpr int kSteps = 16;
constexpr int kVariations = 8;
constexpr double kPreviewRate = 22050.0;
constexpr int kPreviewFrames = 8820;  // 0.4 s
constexpr int kMaxRands = StepPreviewQueue::kMaxRands;
// The hits' pictures a frame renders take about this long, so that a frame
// in which a knob moves the sound of 16 randomised hits stays well inside
// 16 ms; the rest follow in the next frames.
constexpr double kPreviewShareMs = 6.0;
// No elapsed time reaches this, so renderQueuedPreviews empties the whole queue when given it.
constexpr double kNoLimitMs = 1e300;
// Indexed by a track's rate. The count has to match the modulo in onCycleRate and the bound in
// refresh.
constexpr const char* kRateLabels[] = {"1/8", "1/16", "1/32", "1/8T", "1/16T", "1/32T"};

// The SplitMix64 step as a pure function: equal input gives equal output, which is what keeps the
// randomised previews the same from one refresh to the next.
std::uint64_t splitmix(std::uint64_t x) {
  std::uint64_t z = x + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace

// [SECTION] Edits

const tm::Track* BenchController::currentTrackRecord() const {
  const int t = context_->currentTrack();
  const tm::Part& part = context_->project().part;
  // The bound is the size of the track array, not numTracks, so a track that is not in use still
  // yields a record. Callers that need one in use compare with numTracks themselves.
  return t >= 0 && t < static_cast<int>(part.tracks.size()) ? &part.tracks[static_cast<std::size_t>(t)] : nullptr;
}

bool BenchController::stepSelected() const {
  const int step = context_->currentStep();
  const tm::Track* track = currentTrackRecord();
  // A selected step counts only while its hit is on. setParam and setRandDepth use this answer to
  // choose between the hit and the whole track.
  return track != nullptr && step >= 0 && step < kSteps && track->steps[static_cast<std::size_t>(step)].on != 0;
}

// With a hit selected the value becomes a lock on that step; otherwise it changes the track's
// sound. Panels therefore report plain index and value pairs and need not know about the
// selection.
void BenchController::setParam(int index, float value) {
  tm::EditCommand cmd;
  const bool locked = stepSelected();
  cmd.kind = locked ? tm::EditKind::SetStepLock : tm::EditKind::SoundParam;
  cmd.track = static_cast<std::uint32_t>(context_->currentTrack());
  cmd.step = locked ? static_cast<std::uint32_t>(context_->currentStep()) : 0;
  cmd.index = static_cast<std::uint32_t>(index);
  cmd.value = value;
  context_->applyEdit(cmd);
  requestRefresh();
  context_->onEdited();
}

// The index is looked up in the current track's machine on every call, because the same id may sit
// elsewhere in another machine. An id that the machine lacks does nothing.
void BenchController::setParamById(const char* id, float value) {
  const tm::Sound sound = effectiveSound(context_->project().part, context_->currentTrack());
  const int index = tm::paramIndexById(sound.machine, id);
  if (index >= 0) setParam(index, value);
}

// Sends an edit to the current track, overwriting any track the caller put in the command. Edits
// aimed at another track, such as a choke group, go to applyEdit directly.
void BenchController::command(tm::EditCommand cmd) {
  cmd.track = static_cast<std::uint32_t>(context_->currentTrack());
  context_->applyEdit(cmd);
  requestRefresh();
}

void BenchController::editStep(int step, std::uint8_t field, float value) {
  tm::EditCommand cmd;
  cmd.kind = tm::EditKind::StepField;
  cmd.step = static_cast<std::uint32_t>(step);
  cmd.index = field;
  cmd.value = value;
  command(cmd);
}

void BenchController::setRetrigCount(int step, int count) {
  const tm::Track* track = currentTrackRecord();
  // Read before the count is edited, since the decision depends on the step as it was. A step with
  // rate 0 set to 3 hits gets the count and then the default rate; a count of 1 needs no rate.
  const bool unrated =
      track != nullptr && step >= 0 && step < kSteps && track->steps[static_cast<std::size_t>(step)].rateTicks == 0;
  editStep(step, tm::StepFieldKind::RetrigCount, static_cast<float>(count));
  if (!unrated || count < 2) return;
  // A stored rate of 0 would stack every hit on the first; the hits take the
  // sixteenth the groove shows, in the undo step the count opened.
  tm::EditCommand cmd;
  cmd.kind = tm::EditKind::StepField;
  cmd.track = static_cast<std::uint32_t>(context_->currentTrack());
  cmd.step = static_cast<std::uint32_t>(step);
  cmd.index = tm::StepFieldKind::RateTicks;
  cmd.value = static_cast<float>(defaultRetrigTicks);
  context_->applyEditWithoutSnapshot(cmd);
  requestRefresh();
}

void BenchController::soloTrack(int track) {
  const tm::Part& part = context_->project().part;
  if (track < 0 || track >= part.numTracks) return;
  unsigned mask = 0;
  // Builds the mask that mutes every other track in use. With four tracks, soloing track 1 gives
  // binary 1101, or 13; soloing it again finds 13 already set and sends 0.
  for (int i = 0; i < part.numTracks && i < 8; ++i)
    if (i != track) mask |= 1u << i;
  if (part.muteMask == mask) mask = 0;  // a second solo unmutes all
  tm::EditCommand cmd;
  cmd.kind = tm::EditKind::MuteMask;
  cmd.value = static_cast<float>(mask);
  context_->applyEdit(cmd);
  requestRefresh();
}

void BenchController::setLayers(int count, int mode) {
  const int t = context_->currentTrack();
  if (t < 0) return;
  const tm::Part& part = context_->project().part;
  const int soundIndex = t < static_cast<int>(part.tracks.size()) ? part.tracks[static_cast<std::size_t>(t)].soundIndex : -1;
  // The count before the edit. It tells a new count, which spreads the zones again, from a mere
  // change of mode, which leaves the dividers where the user put them.
  const int old = soundIndex >= 0 && soundIndex <= 7 ? part.sounds[static_cast<std::size_t>(soundIndex)].layers.zoneCount : 0;
  tm::EditCommand cmd;
  cmd.kind = tm::EditKind::LayerMode;
  cmd.track = static_cast<std::uint32_t>(t);
  cmd.index = static_cast<std::uint32_t>(mode);
  cmd.value = static_cast<float>(count);
  context_->applyEdit(cmd);
  if (count != old && count > 0) {
    // A new count spreads the zones evenly over the velocities.
    for (int z = 0; z < count; ++z) {
      // Three zones get the tops 42, 85 and 127, four get 32, 64, 95 and 127. The last is set to
      // 127 outright, so the zones reach the highest velocity whatever the rounding does.
      tm::EditCommand top;
      top.kind = tm::EditKind::LayerVelMax;
      top.track = static_cast<std::uint32_t>(t);
      top.index = static_cast<std::uint32_t>(z);
      top.value = z + 1 == count ? 127.0f
                                 : static_cast<float>(std::lroundf(static_cast<float>(z + 1) * 127.0f /
                                                                   static_cast<float>(count)));
      context_->applyEdit(top);
    }
  }
  requestRefresh();
}

void BenchController::setChokeGroup(int track, int group) {
  if (track < 0 || track >= context_->project().part.numTracks) return;
  tm::EditCommand cmd;
  cmd.kind = tm::EditKind::ChokeGroup;
  cmd.track = static_cast<std::uint32_t>(track);
  cmd.value = static_cast<float>(group);
  context_->applyEdit(cmd);
  requestRefresh();
}

// Follows the same choice as setParam: a selected hit gets its own random depth, otherwise the
// track does. command fills in the track and asks for the refresh.
void BenchController::setRandDepth(int param, float depth) {
  tm::EditCommand cmd;
  const bool locked = stepSelected();
  cmd.kind = locked ? tm::EditKind::SetStepRand : tm::EditKind::TrackRand;
  cmd.step = locked ? static_cast<std::uint32_t>(context_->currentStep()) : 0;
  cmd.index = static_cast<std::uint32_t>(param);
  cmd.value = depth;
  command(cmd);
}

namespace {

// An edit of one LFO of the current track; nothing without a current track in use or a valid LFO.
bool lfoOf(EditorContext& context, int lfo, const tm::TrackLfo*& out) {
  const int t = context.currentTrack();
  const tm::Part& part = context.project().part;
  if (t < 0 || t >= part.numTracks || lfo < 0 || lfo > 1) return false;
  // The pointer leads into the project itself, so callers work out the new value from it before
  // they send an edit. On failure out is left untouched.
  out = &part.tracks[static_cast<std::size_t>(t)].lfos[static_cast<std::size_t>(lfo)];
  return true;
}

// Leaves the track unset: command fills it in, and callers that use applyEdit directly have to do
// so themselves.
tm::EditCommand lfoCommand(std::uint8_t kind, int lfo, float value) {
  tm::EditCommand cmd;
  cmd.kind = kind;
  cmd.index = static_cast<std::uint32_t>(lfo);
  cmd.value = value;
  return cmd;
}

}  // namespace

// Steps through shapes 0 to 5 and wraps, so shape 5 is followed by 0.
void BenchController::cycleLfoShape(int lfo) {
  const tm::TrackLfo* l = nullptr;
  if (!lfoOf(*context_, lfo, l)) return;
  command(lfoCommand(tm::EditKind::LfoShape, lfo, static_cast<float>((l->shape + 1) % 6)));
}

// Steps through trigger modes 0 to 4 and wraps to 0.
void BenchController::cycleLfoTrig(int lfo) {
  const tm::TrackLfo* l = nullptr;
  if (!lfoOf(*context_, lfo, l)) return;
  command(lfoCommand(tm::EditKind::LfoTrig, lfo, static_cast<float>((l->trig + 1) % 5)));
}

// The cycle has eleven stations: sync off, then divisions 0 to 9 with sync on. From division 9
// only sync is cleared; the stale division does no harm, because leaving free running sets it to 0
// again.
void BenchController::cycleLfoRate(int lfo) {
  const tm::TrackLfo* l = nullptr;
  if (!lfoOf(*context_, lfo, l)) return;
  // Free-running, then the ten tempo divisions, then free again.
  if (l->sync == 0) {
    // Sync on and the first division are one click: one undo step, so that
    // undo goes straight back to free running.
    tm::EditCommand sync = lfoCommand(tm::EditKind::LfoSync, lfo, 1.0f);
    sync.track = static_cast<std::uint32_t>(context_->currentTrack());
    context_->applyEdit(sync);
    tm::EditCommand division = lfoCommand(tm::EditKind::LfoRateDiv, lfo, 0.0f);
    division.track = sync.track;
    context_->applyEditWithoutSnapshot(division);
    requestRefresh();
  } else if (l->rateDiv + 1 < 10) {
    command(lfoCommand(tm::EditKind::LfoRateDiv, lfo, static_cast<float>(l->rateDiv + 1)));
  } else {
    command(lfoCommand(tm::EditKind::LfoSync, lfo, 0.0f));
  }
}

void BenchController::assignLfo(int param, float depth) {
  const int t = context_->currentTrack();
  const tm::Part& part = context_->project().part;
  if (t < 0 || t >= part.numTracks) return;
  const auto& lfos = part.tracks[static_cast<std::size_t>(t)].lfos;
  // An LFO already running on this parameter is preferred, so a repeated drag adjusts it rather
  // than taking the second one. Failing that, the first LFO that is off is used, and with both
  // busy elsewhere nothing happens. With LFO 0 on parameter 12 and LFO 1 off, a drag on parameter
  // 5 takes LFO 1.
  int picked = -1;
  for (int i = 0; i < 2 && picked < 0; ++i)
    if (lfos[static_cast<std::size_t>(i)].on != 0 && lfos[static_cast<std::size_t>(i)].dest == param) picked = i;
  for (int i = 0; i < 2 && picked < 0; ++i)
    if (lfos[static_cast<std::size_t>(i)].on == 0) picked = i;
  if (picked < 0) return;
  const tm::TrackLfo& l = lfos[static_cast<std::size_t>(picked)];
  // Dragging the reach down to zero switches the LFO off, which makes it available to another
  // parameter.
  const bool on = depth > 0.0f;
  // Bypasses command so that up to three edits share the one refresh at the end.
  const auto submit = [&](std::uint8_t kind, float value) {
    tm::EditCommand cmd = lfoCommand(kind, picked, value);
    cmd.track = static_cast<std::uint32_t>(t);
    context_->applyEdit(cmd);
  };
  if (l.dest != param) submit(tm::EditKind::LfoDest, static_cast<float>(param));
  if ((l.on != 0) != on) submit(tm::EditKind::LfoOn, on ? 1.0f : 0.0f);
  submit(tm::EditKind::LfoDepth, depth);
  requestRefresh();
}

// [SECTION] Wiring

void BenchController::wire() {
  // The handlers below capture this controller by pointer, so it must live as long as the page can
  // call them. page_ has to be set before this runs.
  BenchPage& page = *page_;
  page.onSelectTrack = [this](int track) {
    context_->setCurrentTrack(track);
    // Without this the step number would carry over to the new track, and the next knob movement
    // could lock a hit there instead of changing the sound.
    context_->setCurrentStep(-1);
    requestRefresh();
    context_->onEdited();
  };
  page.onSelectStep = [this](int step) {
    context_->setCurrentStep(step);
    // The selection and title are written at once, because the refresh that also sets them may
    // wait until the end of the frame.
    page_->groove.selectedStep = step;
    hitLabel(trackLabel(context_->currentTrack()), step);
    requestRefresh();
    context_->onEdited();
  };
  page.onToggleStep = [this](int step) {
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::ToggleStep;
    cmd.step = static_cast<std::uint32_t>(step);
    command(cmd);
  };
  page.onToggleMute = [this](int track) {
    context_->toggleTrackMute(track);
    requestRefresh();
  };
  page.onSoloTrack = [this](int track) { soloTrack(track); };
  page.onCycleRate = [this] {
    const tm::Track* track = currentTrackRecord();
    if (track == nullptr || context_->currentTrack() >= context_->project().part.numTracks) return;
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::TrackRate;
    // Rates run from 0 to 5 and wrap, one for each entry of kRateLabels.
    cmd.value = static_cast<float>((track->rate + 1) % 6);
    command(cmd);
  };
  page.onTrackMenu = [this](int track) { openTrackMenu(track); };
  page.onAddTrack = [this] {
    if (context_->project().part.numTracks >= 8) return;
    // Only records the wish and the row to anchor to; no track is added here. The check above
    // keeps the number of tracks at eight or fewer.
    addTrackRequested = true;
    addTrackAnchor = page_->addTrackRow;
  };

  GrooveView& groove = page.groove;
  // The view works in fractions and the step stores 64ths: 0.25 is sent as 16, and
  // renderStepPreviews divides by 64 to show 0.25 again.
  groove.onMicroTiming = [this](int step, float amount) { editStep(step, tm::StepFieldKind::Micro, amount * 64.0f); };
  groove.onLoopLength = [this](int length) {
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::TrackLength;
    cmd.value = static_cast<float>(length);
    command(cmd);
  };
  groove.onRetrigCount = [this](int step, int count) { setRetrigCount(step, count); };
  groove.onRetrigRamp = [this](int step, int curve) {
    editStep(step, tm::StepFieldKind::VelCurve, static_cast<float>(curve));
  };
  groove.onRetrigRate = [this](int step, bool faster) {
    const tm::Track* track = currentTrackRecord();
    if (track == nullptr || step < 0 || step >= kSteps) return;
    const int ticks = track->steps[static_cast<std::size_t>(step)].rateTicks;
    // Steps from the stored rate, read when the gesture arrives, rather than from anything the
    // view holds.
    editStep(step, tm::StepFieldKind::RateTicks, static_cast<float>(steppedRetrigRate(ticks, faster)));
  };

  const auto drumId = [this](const char* id) {
    // The id is captured as a pointer, not as text, so it must outlive the handler; string
    // literals do. The lookup is in the drum machine whatever the current track plays, unlike
    // setParamById.
    return [this, id](float v) {
      const int p = tm::paramIndexById(tm::MachineKind::Drum, id);
      if (p >= 0) setParam(p, v);
    };
  };
  const auto change = [this](int index, float value) { setParam(index, value); };
  const auto hear = [this] { auditionSound(); };
  AnatomyView& anatomy = page.anatomy;
  anatomy.onAddSecondHit = [this, drumId] {
    // Both values are set before the sound is played once, so the audition has the second hit's
    // type and level together.
    drumId("exc2_type")(1.0f);
    drumId("exc2_level")(0.6f);
    auditionSound();
  };
  anatomy.onHear = hear;
  anatomy.onBleedChanged = drumId("bleed");
  anatomy.onBodyLevelChanged = drumId("res_level");
  anatomy.onReverseChanged = [this](bool reversed) {
    setParamById("voice_rev", reversed ? 1.0f : 0.0f);
    auditionSound();
  };
  for (int i = 0; i < 3; ++i) {
    anatomy.browsers[static_cast<std::size_t>(i)].onParamChanged = change;
    // i is captured by value; a reference to the loop variable would dangle by the time a handler
    // runs.
    anatomy.browsers[static_cast<std::size_t>(i)].onHalfApplied = [this, i] { auditionHalf(i); };
    NodeGraph& graph = anatomy.graphs[static_cast<std::size_t>(i)];
    graph.onParamChanged = change;
    graph.onGestureEnd = [this, i] { auditionHalf(i); };
    graph.onLfoReach = [this](int param, float depth) { assignLfo(param, depth); };
    graph.onBreathe = [this](int param, float depth) { setRandDepth(param, depth); };
    // The second hit's LFO chips stay without handlers.
    if (i == 1) continue;
    // Anything wired from here on reaches graphs 0 and 2 only, so handlers that all three graphs
    // need belong above the continue.
    graph.onLfoShape = [this](int lfo) { cycleLfoShape(lfo); };
    graph.onLfoRate = [this](int lfo) { cycleLfoRate(lfo); };
    graph.onLfoTrig = [this](int lfo) { cycleLfoTrig(lfo); };
  }
  anatomy.drive.onDriveChanged = drumId("dist_amt");
  anatomy.drive.onBiasChanged = drumId("dist_bias");
  anatomy.drive.onFoldChanged = drumId("dist_fold");
  anatomy.drive.onPositionChanged = [drumId](int position) { drumId("dist_pos")(static_cast<float>(position)); };
  anatomy.drive.onHear = hear;
  page.drawer.onParamChanged = change;

  SamplerView& sampler = page.sampler;
  SampleView& panel = sampler.samplePanel;
  panel.onParamChanged = change;
  panel.onWindowModeChanged = [this](bool slices) {
    const int p = tm::paramIndexById(tm::MachineKind::Sample, "window_mode");
    if (p >= 0) setParam(p, slices ? 1.0f : 0.0f);
  };
  panel.onToggleParam = [this](int param) {
    if (param < 0) return;
    // The effective sound includes the selected hit's locks, so the toggle flips the value in
    // force for that hit. A value of 0.5 or more counts as on and becomes 0, a lower one becomes
    // 1.
    const tm::Sound sound = effectiveSound(context_->project().part, context_->currentTrack());
    const float v = param < static_cast<int>(sound.params.size()) ? sound.params[static_cast<std::size_t>(param)] : 0.0f;
    setParam(param, v >= 0.5f ? 0.0f : 1.0f);
  };
  panel.onDetectTransients = [this] { detectSlices(); };
  panel.onDivide = [this](int count) { divideSlices(count); };
  panel.onClearChops = [this] { clearChops(); };
  panel.onMoveSlice = [this](int marker, float position) { moveSlice(marker, position); };
  panel.onAddSlice = [this](float position) {
    addSlicePoint(*context_, position);
    requestRefresh();
  };
  panel.onRemoveSlice = [this](int marker) { removeSlice(marker); };
  for (SamplerLane* lane : std::initializer_list<SamplerLane*>{&sampler.speed, &sampler.tone, &sampler.grains, &sampler.amp}) {
    lane->onParamChanged = change;
    lane->onHear = hear;
  }

  ChainView& chain = page.chain;
  chain.room.onSizeChanged = [this](float v) { setParamById("space_size", v); };
  chain.room.onMixChanged = [this](float v) { setParamById("space_mix", v); };
  chain.room.onDampChanged = [this](float v) { setParamById("space_damp", v); };
  chain.room.onHear = [this] { auditionSound(); };
  bindChainStages();

  VelocityTile& velocity = page.velocity;
  // These edits take no account of a selected hit: routes and zones belong to the track's sound,
  // and buildVelocityModel reads them from the base sound too.
  const auto velocityCommand = [this](std::uint8_t kind, int index, float value) {
    if (context_->currentTrack() < 0) return;
    tm::EditCommand cmd;
    cmd.kind = kind;
    cmd.index = static_cast<std::uint32_t>(index);
    cmd.value = value;
    command(cmd);
  };
  velocity.onRouteChanged = [velocityCommand](int param, float depth) {
    velocityCommand(tm::EditKind::VelocityRoute, param, depth);
  };
  velocity.onZoneVelMax = [velocityCommand](int zone, int top) {
    velocityCommand(tm::EditKind::LayerVelMax, zone, static_cast<float>(top));
  };
  velocity.onZoneSlot = [velocityCommand](int zone, int slot) {
    velocityCommand(tm::EditKind::LayerSlot, zone, static_cast<float>(slot));
  };
  velocity.onLayersChanged = [this](int count, int mode) { setLayers(count, mode); };
}

void BenchController::bindChainStages() {
  ChainView& chain = page_->chain;
  const auto byId = [this](const char* id) { return [this, id](float v) { setParamById(id, v); }; };
  const auto hear = [this] { auditionSound(); };
  chain.onAddStage = [this](tm::chainstage::Stage stage) {
    // Adding a stage means giving its parameters values that take effect. Which stages appear is
    // then worked out from the sound by chainStagesOf in syncChainView, so no separate flag has to
    // be kept in step.
    switch (static_cast<int>(stage)) {
      case 0:
        setParamById("ts_attack", 0.35f);
        break;
      case 1:
        setParamById("amp_hold", 0.12f);
        setParamById("amp_decay", 0.35f);
        break;
      case 2:
        setParamById("fx_drive", 2.5f);
        break;
      case 3:
        setParamById("flt_cutoff", 4000.0f);
        break;
      case 4:
        setParamById("space_mix", 0.35f);
        break;
      default:
        break;
    }
    auditionSound();
  };
  chain.transient.onStrikeChanged = byId("ts_attack");
  chain.transient.onBodyChanged = byId("ts_sustain");
  chain.transient.onHear = hear;
  chain.amp.onAttackChanged = byId("amp_attack");
  chain.amp.onHoldChanged = byId("amp_hold");
  chain.amp.onDecayChanged = byId("amp_decay");
  chain.amp.onSyncChanged = [this](bool on) { setParamById("amp_sync", on ? 1.0f : 0.0f); };
  chain.amp.onAttackDivisionChanged = [this](int d) { setParamById("amp_atk_div", static_cast<float>(d)); };
  chain.amp.onDecayDivisionChanged = [this](int d) { setParamById("amp_dec_div", static_cast<float>(d)); };
  chain.amp.onHear = hear;
  chain.drive.onDriveChanged = byId("fx_drive");
  chain.drive.onCrushChanged = byId("fx_crush");
  chain.drive.onRateChanged = byId("fx_srr");
  chain.drive.onShapeChanged = [this](int shape) { setParamById("fx_shape", static_cast<float>(shape)); };
  chain.drive.onHear = hear;
  // Filter 0 uses the flt ids and any other number the flt2 ids; the resonance and type handlers
  // follow the same rule.
  chain.filter.onCutoffChanged = [this](int f, float hz) { setParamById(f == 0 ? "flt_cutoff" : "flt2_cutoff", hz); };
  chain.filter.onResonanceChanged = [this](int f, float r) { setParamById(f == 0 ? "flt_reso" : "flt2_reso", r); };
  chain.filter.onTypeChanged = [this](int f, int type) {
    setParamById(f == 0 ? "flt_type" : "flt2_type", static_cast<float>(type));
  };
  chain.filter.onHear = hear;
}

void BenchController::tickLive() {
  const int t = context_->currentTrack();
  if (t < 0) return;
  // Asks the engine for the value now sounding, not the one stored in the project, so the graphs
  // can follow modulation. The negative track was rejected above, before the cast to unsigned.
  const auto live = [this, t](int param) {
    return context_->host().engine.liveParamValue(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(param));
  };
  page_->anatomy.graphs[0].syncLive(live);
  page_->anatomy.graphs[2].syncLive(live);
}

// [SECTION] Refresh

std::string BenchController::trackLabel(int track) const {
  return tavi::trackLabel(context_->project().part, track);
}

void BenchController::hitLabel(const std::string& label, int step) {
  // Steps count from 0 inside and from 1 on screen: step 3 of a track labelled "Kick" reads "Kick
  // / hit 4", and a negative step reads "Kick / base".
  page_->hitsTitle = step < 0 ? label + " / base" : label + " / hit " + std::to_string(step + 1);
}

bool BenchController::inFrameLoop() const {
  const ImGuiContext* current = ImGui::GetCurrentContext();
  // True only inside a frame of the context that flushRefresh last ran in. Before the first flush,
  // or outside a frame, nothing may come to carry out a postponed refresh, so callers then have to
  // work at once.
  return current != nullptr && current == flushedContext_ && current->WithinFrameScope;
}

// If the last flush was in frame 100, a request in frame 101 can wait for that frame's flush. Once
// frame 101 has flushed the numbers match and a late request refreshes immediately.
bool BenchController::beforeFlush() const { return inFrameLoop() && ImGui::GetFrameCount() != flushedFrame_; }

void BenchController::requestRefresh() {
  // A preset sets seven parameters in one frame, a drag one each frame: the
  // page shows the result once the frame's gestures are all in.
  if (beforeFlush()) refreshRequested_ = true;
  else refresh();
}

void BenchController::flushRefresh() {
  // The frame is noted before the refresh, so that beforeFlush already answers false for anything
  // requested from here to the end of the frame. Previews get their share of time on every flush,
  // refreshed or not, which is how the queue drains over several frames.
  flushedContext_ = ImGui::GetCurrentContext();
  flushedFrame_ = flushedContext_ != nullptr ? ImGui::GetFrameCount() : -1;
  if (refreshRequested_) refresh();
  renderQueuedPreviews(kPreviewShareMs);
}

void BenchController::refresh() {
  // Cleared first, so a direct call also settles a refresh that was waiting for the flush.
  refreshRequested_ = false;
  ++refreshCount_;
  // A selected hit that went (undone, removed, cleared, pasted or loaded
  // over) leaves no hit to name: the bench goes back to the sound itself,
  // which is what an edit then changes.
  if (context_->currentStep() >= 0 && !stepSelected()) context_->setCurrentStep(-1);
  const tm::Part& part = context_->project().part;
  const int t = context_->currentTrack();
  std::vector<TrackRow> rows;
  for (int i = 0; i < std::min<int>(part.numTracks, 8); ++i) {
    const tm::Track& track = part.tracks[static_cast<std::size_t>(i)];
    TrackRow row;
    row.label = trackLabel(i);
    for (int s = 0; s < kSteps; ++s) row.steps[static_cast<std::size_t>(s)] = track.steps[static_cast<std::size_t>(s)].on;
    row.muted = (part.muteMask >> i & 1u) != 0;
    // Groups 0 to 7 are shown; any larger stored number means no group and becomes -1.
    row.choke = track.chokeGroup < 8 ? track.chokeGroup : -1;
    if (track.soundIndex >= 0 && track.soundIndex < static_cast<int>(tm::kSoundsPerPart))
      row.needs = anatomyNeedsOf(part.sounds[static_cast<std::size_t>(track.soundIndex)]);
    rows.push_back(std::move(row));
  }
  page_->trackRows = std::move(rows);
  page_->currentTrack = t;
  hitLabel(trackLabel(t), context_->currentStep());
  page_->groove.selectedStep = context_->currentStep();
  page_->groove.cellCount = std::clamp<int>(part.length, 1, kSteps);
  if (t >= 0 && t < part.numTracks) {
    const tm::Track& track = part.tracks[static_cast<std::size_t>(t)];
    // A track length of 0 follows the part: with a part of 12 steps the loop is 12. The clamp
    // keeps the result within the 16 cells the groove has.
    page_->groove.loopLength = std::clamp<int>(track.length != 0 ? track.length : part.length, 1, kSteps);
    page_->rateLabel = track.rate < 6 ? kRateLabels[track.rate] : "1/16";
  }
  renderStepPreviews();
  syncSoundViews();
}

void BenchController::rebuildSampleTable() {
  const tm::Project& project = context_->project();
  tm::buildSampleTable(context_->pool(), table_, project.slots);
  const int n = std::min<int>(project.slotCount, 64);
  slotNames_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const char* name = project.slots[static_cast<std::size_t>(i)].name;
    // Reads at most 63 characters, so a name that fills its field without a terminator does not
    // run on. An empty name becomes "slot N", counted from 0.
    const std::size_t len = strnlen(name, 63);
    slotNames_[static_cast<std::size_t>(i)] = len > 0 ? std::string(name, len) : "slot " + std::to_string(i);
  }
  // These point into the strings of slotNames_, so they are collected only after every name is
  // final. Changing slotNames_ elsewhere would leave them dangling.
  slotNamePointers_.clear();
  for (const std::string& name : slotNames_) slotNamePointers_.push_back(name.c_str());
}

void BenchController::syncSoundViews() {
  rebuildSampleTable();
  const int t = context_->currentTrack();
  const tm::Part& part = context_->project().part;
  // On a track or sound index out of range the views keep what they last showed; only the sample
  // table and slot names have been renewed by then.
  if (t < 0 || t > 7) return;
  const int soundIndex = part.tracks[static_cast<std::size_t>(t)].soundIndex;
  if (soundIndex < 0 || soundIndex > 7) return;
  // Two readings of one sound: the effective one carries the selected hit's locks and feeds the
  // room, chain and sampler, while base is the stored sound. The drum views take both.
  const tm::Sound sound = effectiveSound(part, t);
  const tm::Sound& base = part.sounds[static_cast<std::size_t>(soundIndex)];

  RoomTile& room = page_->chain.room;
  const double rate = context_->host().sampleRate;
  room.sampleRate = rate > 0.0 ? rate : 44100.0;
  room.size = tm::clamp01(soundValue(sound, "space_size"));
  room.mix = tm::clamp01(soundValue(sound, "space_mix"));
  room.damp = tm::clamp01(soundValue(sound, "space_damp"));
  syncChainView(sound);
  page_->velocity.setModel(buildVelocityModel(base));

  const bool drum = sound.machine == tm::MachineKind::Drum;
  const bool sampler = sound.machine == tm::MachineKind::Sample || sound.machine == tm::MachineKind::Granular;
  page_->showAnatomy = drum;
  page_->showSampler = sampler;
  page_->showDrawer = drum || sampler;
  if (drum) syncDrumViews(sound, base);
  if (sampler)
    syncSamplerView(sound);
  else
    clearSampleView();
  // Comes last, because the flags set above decide which panels there are to lay out.
  page_->layout();
}

void BenchController::syncChainView(const tm::Sound& sound) {
  ChainView& chain = page_->chain;
  chain.transient.strike = soundValue(sound, "ts_attack");
  chain.transient.body = soundValue(sound, "ts_sustain");
  AmpTile& amp = chain.amp;
  amp.attack = soundValue(sound, "amp_attack");
  amp.hold = soundValue(sound, "amp_hold");
  amp.decay = soundValue(sound, "amp_decay");
  amp.sync = soundValue(sound, "amp_sync") >= 0.5f;
  // Ten divisions exist, so a stored value outside 0 to 9 is pulled to the nearest end.
  amp.attackDivision = std::clamp(wholeValue(soundValue(sound, "amp_atk_div")), 0, 9);
  amp.decayDivision = std::clamp(wholeValue(soundValue(sound, "amp_dec_div")), 0, 9);
  const float bpm = context_->project().part.bpm;
  amp.bpm = bpm > 0.0f ? bpm : 120.0;
  DriveTile& drive = chain.drive;
  drive.drive = soundValue(sound, "fx_drive");
  drive.crush = soundValue(sound, "fx_crush");
  drive.rate = soundValue(sound, "fx_srr");
  drive.shape = wholeValue(soundValue(sound, "fx_shape"));
  FilterTile& filter = chain.filter;
  const double rate = context_->host().sampleRate;
  filter.sampleRate = rate > 0.0 ? rate : 48000.0;
  filter.filters[0].cutoff = soundValue(sound, "flt_cutoff");
  filter.filters[0].resonance = soundValue(sound, "flt_reso");
  // Negative values are raised to 0 before the cast; -1 would otherwise turn into 4294967295.
  filter.filters[0].type = static_cast<std::uint32_t>(std::max(wholeValue(soundValue(sound, "flt_type")), 0));
  filter.filters[1].cutoff = soundValue(sound, "flt2_cutoff");
  filter.filters[1].resonance = soundValue(sound, "flt2_reso");
  filter.filters[1].type = static_cast<std::uint32_t>(std::max(wholeValue(soundValue(sound, "flt2_type")), 0));

  // Derived from the sound on each refresh, so a stage comes and goes with its parameter values,
  // through undo as well.
  chain.present = chainStagesOf(sound);
}

VelocityModel BenchController::buildVelocityModel(const tm::Sound& base) const {
  VelocityModel m;
  m.sampler = base.machine == tm::MachineKind::Sample || base.machine == tm::MachineKind::Granular;
  m.layerCount = base.layers.zoneCount;
  m.layerMode = base.layers.mode;
  // The zone lists stop at eight entries, while layerCount above carries the stored count as it
  // is.
  for (int z = 0; z < std::min<int>(base.layers.zoneCount, 8); ++z) {
    m.zoneTop.push_back(base.layers.velMax[static_cast<std::size_t>(z)]);
    m.zoneSlot.push_back(base.layers.slot[static_cast<std::size_t>(z)]);
  }
  m.slotNames = slotNames_;
  for (int r = 0; r < std::min<int>(base.velDestCount, 8); ++r) {
    const tm::VelocityDest& d = base.velDests[static_cast<std::size_t>(r)];
    m.routes.push_back({d.param, tm::paramInfoAt(base.machine, d.param).id, d.depth});
  }
  const int count = static_cast<int>(tm::paramCountForKind(base.machine));
  for (int p = 0; p < count; ++p) {
    const tm::ParamInfo info = tm::paramInfoAt(base.machine, p);
    // A parameter whose range is empty or reversed has nothing for velocity to move and is left
    // off the add menu.
    if (info.maxValue > info.minValue) m.routable.push_back({p, info.id});
  }
  return m;
}

// [SECTION] Previews

tm::Sound randomisedSound(const tm::Sound& sound, const tm::ParamRand* entries, int count, std::uint64_t seed) {
  // Works on a copy and draws one offset per entry. The draw depends on the parameter's id and the
  // seed, not on the order of entries, so adding an entry does not disturb the outcome for the
  // others.
  tm::Sound out = sound;
  for (int i = 0; i < count; ++i) {
    const tm::ParamRand& e = entries[i];
    // Written as a negated comparison so that a depth that is not a number is skipped along with
    // zero and negative ones. The index check protects the write into params below.
    if (e.param >= 64 || !(e.depth > 0.0f)) continue;
    const tm::ParamInfo info = tm::paramInfoAt(sound.machine, e.param);
    // std::clamp needs its lower bound first, so a reversed range is put in order here.
    const float low = std::min(info.minValue, info.maxValue), high = std::max(info.minValue, info.maxValue);
    const std::uint64_t h = tm::fnv1aBytes(info.id, std::strlen(info.id));
    const std::uint64_t r = splitmix(splitmix(splitmix(h) ^ seed));
    // The top 53 bits of r, scaled by 2 to the power of -53, give a double from 0 up to but not
    // including 1 with full precision.
    const double u = static_cast<double>(r >> 11) * 0x1.0p-53;
    // The offset reaches at most half the range times the depth either way. For a range of 0 to 10
    // and a depth of 0.4 that is 2 up or down, and u = 0.75 gives +1.
    const float offset = static_cast<float>(2.0 * u - 1.0) * e.depth * (info.maxValue - info.minValue) * 0.5f;
    float& v = out.params[e.param];
    v = std::clamp(v + offset, low, high);
  }
  return out;
}

void BenchController::renderStepPreviews() {
  const int t = context_->currentTrack();
  const tm::Part& part = context_->project().part;
  if (t < 0 || t > 7) return;
  const tm::Track& track = part.tracks[static_cast<std::size_t>(t)];
  if (track.soundIndex < 0 || track.soundIndex > 7) return;
  rebuildSampleTable();
  GrooveView& groove = page_->groove;
  // The base sound is rendered at once on every refresh. Only hits with locks or random depths go
  // through the queue.
  tm::renderSoundOffline(part.sounds[static_cast<std::size_t>(track.soundIndex)], &table_, kPreviewRate,
                         kPreviewFrames, basePreview_, 1.0f);
  groove.basePeaks = basePreview_.empty()
                         ? ui::WaveformPeaks()
                         : ui::WaveformPeaks(basePreview_, 1.0);
  // A hit waiting for its turn keeps the picture it had while the same
  // sound is shown, so a drag does not blank the row; another track's
  // pictures never stand in for this one's.
  const std::array<int, 2> source{t, track.soundIndex};
  const bool sameSource = source == previewSource_;
  previewSource_ = source;
  // Jobs left from the previous refresh hold sounds that may be out of date, so the queue is
  // filled anew.
  previewQueue_.clear();
  std::array<GrooveView::Cell, kSteps> cells{};
  for (int i = 0; i < kSteps; ++i) {
    const tm::Step& step = track.steps[static_cast<std::size_t>(i)];
    std::array<RandPair, kMaxRands> pairs{};
    const int n = collectRands(track, &step, pairs.data(), kMaxRands);
    GrooveView::Cell& c = cells[static_cast<std::size_t>(i)];
    // A hit at velocity 0 is on but makes no sound: the cell is marked silent instead of on.
    c.on = step.on != 0 && step.velocity > 0;
    c.locked = step.lockCount > 0;
    c.breathes = step.on != 0 && n > 0;
    c.silent = step.on != 0 && step.velocity == 0;
    c.level = static_cast<float>(step.velocity) / 127.0f;
    c.micro = static_cast<float>(step.micro) / 64.0f;
    c.retrigCount = step.retrigCount;
    c.retrigRate = shownRetrigTicks(step.rateTicks);
    c.retrigCurve = step.velCurve;
    // Hits that are on but have neither locks nor random depths sound like the base and need no
    // render. For these, and for steps that are off, any earlier picture is removed below.
    const bool rendered = step.on != 0 && (step.lockCount > 0 || n > 0);
    if (!rendered || !sameSource) {
      groove.setStepPreview(i, nullptr, 0);
      groove.setStepVariations(i, {});
    }
    if (!rendered) continue;
    std::array<tm::ParamRand, kMaxRands> entries{};
    for (int k = 0; k < n; ++k) entries[static_cast<std::size_t>(k)] = {pairs[static_cast<std::size_t>(k)].param, pairs[static_cast<std::size_t>(k)].depth};
    // The locks are applied before the job is stored, so random offsets later spread around the
    // locked values.
    previewQueue_.put(i, applyStepLocks(part, track.soundIndex, step), entries.data(), n);
  }
  groove.cells = cells;
  // A knob dragged on a hit changes only that hit: its picture comes first.
  if (stepSelected()) previewQueue_.startFrom(context_->currentStep());
  // Outside the frame loop no flush follows to work off the queue, so everything is rendered now,
  // without a time limit.
  if (!inFrameLoop()) renderQueuedPreviews(kNoLimitMs);
}

void BenchController::renderQueuedPreviews(double budgetMs) {
  // Leaves before the sample table is rebuilt, so a frame with nothing queued costs next to
  // nothing.
  if (previewQueue_.empty()) return;
  // The pool may have changed since the refresh that queued these.
  tm::buildSampleTable(context_->pool(), table_, context_->project().slots);
  const auto start = std::chrono::steady_clock::now();
  for (int step = previewQueue_.take(); step >= 0; step = previewQueue_.take()) {
    renderStepPreview(step);
    // Time is checked after a hit is finished, so each call completes at least one even if it
    // alone exceeds the budget. The queue therefore always shrinks, and a call can overrun by up
    // to one hit's render.
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    if (spent.count() >= budgetMs) break;
  }
}

void BenchController::renderStepPreview(int i) {
  const StepPreviewQueue::Job& job = previewQueue_.job(i);
  GrooveView& groove = page_->groove;
  // A locked hit is one picture; a randomised one is eight outcomes.
  if (job.count == 0) {
    std::vector<float>& buffer = stepPreviews_[static_cast<std::size_t>(i)];
    tm::renderSoundOffline(job.sound, &table_, kPreviewRate, kPreviewFrames, buffer, 1.0f);
    groove.setStepPreview(i, buffer.data(), static_cast<int>(buffer.size()));
    // A step shows one kind of picture at a time, so setting one clears the other; the randomised
    // case below does the reverse.
    groove.setStepVariations(i, {});
    return;
  }
  std::vector<std::vector<float>>& renders = stepVariations_[static_cast<std::size_t>(i)];
  renders.resize(kVariations);
  for (int k = 0; k < kVariations; ++k) {
    // The seeds are fixed per step and outcome, so repeated refreshes draw the same eight
    // variations and the picture changes only with the sound. Step 2 uses 1955 to 1962; steps are
    // 977 apart, so their seeds do not overlap.
    const std::uint64_t seed = static_cast<std::uint64_t>(i) * 977 + 1 + static_cast<std::uint64_t>(k);
    tm::renderSoundOffline(randomisedSound(job.sound, job.entries.data(), job.count, seed), &table_, kPreviewRate,
                           kPreviewFrames, renders[static_cast<std::size_t>(k)], 1.0f);
  }
  groove.setStepVariations(i, renders);
  groove.setStepPreview(i, nullptr, 0);
}

}  // namespace tavi
