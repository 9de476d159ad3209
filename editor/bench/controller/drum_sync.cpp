// The drum's views read back from the project: the half previews and
// graphs with their handles and ghosts, the drive block, the drawer's level
// faders and the whole drum's picture.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/bench/controller/bench_controller.h"
#include "editor/bench/controller/derived_view_data.h"
#include "editor/bench/controller/panel_presets.h"
#include "engine/dsp/maths/unit_clamp.h"
#include "engine/dsp/voice/offline_render.h"
#include "engine/param_catalogue.h"

namespace tavi {
namespace {

// Refreshes the drum page from a sound. syncDrumViews is the entry point: it refills the drawer,
// the preset browsers and the drive block, renders each half on its own into halfPreviews_, and
// gives the graphs those samples. It then has buildGraphLayout lay out the handles, each passed
// through decorateHandle, which gets its modulation from modulationSummary. buildVariations adds
// the ghosts, and the whole drum is rendered last into drumWave_. Index 0 is the first hit, 1 the
// second hit and 2 the body in the browsers, graphs and preview buffers alike.
constexpr double kDrumPreviewRate = 22050.0;
// At 22050 Hz these are 0.4 seconds for a forward drum and 1 second for a reversed one.
constexpr int kWholeDrumFrames = 8820, kReversedDrumFrames = 22050;
constexpr float kTrimFloor = 0.0001f;  // a reversed drum's silent tail is trimmed below this
constexpr int kGhostVariations = 8;
constexpr int kSecondHitOffset = 7;  // the second hit's parameters follow the first's seven

// Works on a copy, so the caller's sound keeps its values; ids the machine lacks are skipped.
// Zeroing a half's type is how the previews leave that half out.
tm::Sound withZeroed(const tm::Sound& sound, std::initializer_list<const char*> ids) {
  tm::Sound out = sound;
  for (const char* id : ids) {
    const int i = tm::paramIndexById(out.machine, id);
    if (i >= 0) out.params[static_cast<std::size_t>(i)] = 0.0f;
  }
  return out;
}

}  // namespace

ModulationSummary modulationSummary(const tm::Part& part, int soundIndex, int track, int step, bool locked,
                                    tm::MachineKind kind, int param) {
  ModulationSummary s;
  if (track < 0 || track > 7 || param < 0 || param > 63) return s;
  const tm::ParamInfo info = tm::paramInfoAt(kind, param);
  const float lo = info.minValue, hi = info.maxValue, range = hi - lo;
  const float base = soundIndex >= 0 && soundIndex <= 7
                         ? part.sounds[static_cast<std::size_t>(soundIndex)].params[static_cast<std::size_t>(param)]
                         : info.defaultValue;
  const tm::Track& t = part.tracks[static_cast<std::size_t>(track)];
  if (locked && step >= 0 && step < 16) {
    const tm::Step& st = t.steps[static_cast<std::size_t>(step)];
    // The stored count is capped at the array's size, so a count that is too large can't read past
    // the end. The macro and randomisation loops below do the same.
    for (int i = 0; i < std::min<int>(st.lockCount, static_cast<int>(st.locks.size())); ++i)
      if (st.locks[static_cast<std::size_t>(i)].param == param) {
        s.hasLock = 1;
        s.lock = st.locks[static_cast<std::size_t>(i)].value;
        break;
      }
  }
  float span = 0.0f;
  // Depths add up by size, so LFOs with opposite signs widen the range and don't cancel. On a 0 to
  // 1 parameter, depths 0.5 and -0.25 reach 0.25 + 0.125 = 0.375 either side; around a base of 0.8
  // that is 0.425 to 1 after clamping.
  for (const tm::TrackLfo& l : t.lfos)
    if (l.on != 0 && l.dest == param) {
      span += std::fabs(l.depth) * range * 0.5f;
      s.hasLfo = 1;
    }
  if (s.hasLfo) {
    s.lfoLow = std::clamp(base - span, lo, hi);
    s.lfoHigh = std::clamp(base + span, lo, hi);
  }
  float offset = 0.0f;
  // Envelope depths keep their sign, so opposite ones do cancel. The range runs from the base to
  // the summed target: base 0.3 with depth -0.5 on a 0 to 1 parameter aims at -0.2 and is shown as
  // 0 to 0.3.
  for (const tm::TrackModEnv& e : t.modEnvs)
    if (e.on != 0 && e.dest == param) {
      offset += range * e.depth;
      s.hasEnvelope = 1;
    }
  if (s.hasEnvelope) {
    const float target = base + offset;
    s.envelopeLow = std::clamp(std::min(base, target), lo, hi);
    s.envelopeHigh = std::clamp(std::max(base, target), lo, hi);
  }
  // When several macros reach the same parameter, the last one found supplies the target.
  for (const tm::Macro& m : part.macros)
    for (int d = 0; d < std::min<int>(m.destCount, static_cast<int>(m.dests.size())); ++d)
      if (m.dests[static_cast<std::size_t>(d)].track == track && m.dests[static_cast<std::size_t>(d)].param == param) {
        s.hasMacro = 1;
        s.macroTarget = m.dests[static_cast<std::size_t>(d)].target;
      }
  return s;
}

// Adds the current track's modulation to a handle. The handle's param, value, paramMin and
// paramMax must be set before the call, since the spans and positions here are fractions of that
// range. Without a current track the handle is left as it came.
void BenchController::decorateHandle(NodeGraph::Handle& handle) const {
  const int t = context_->currentTrack();
  const tm::Part& part = context_->project().part;
  if (t < 0 || t >= part.numTracks) return;
  const tm::Track& track = part.tracks[static_cast<std::size_t>(t)];
  const int step = context_->currentStep();
  const bool selected = stepSelected();
  const ModulationSummary s =
      modulationSummary(part, track.soundIndex, t, step, selected, tm::MachineKind::Drum, handle.param);
  // The floor keeps the divisions below finite when a parameter's minimum equals its maximum.
  const float range = std::max(handle.paramMax - handle.paramMin, 1e-9f);
  if (s.hasLfo) {
    handle.hasLfo = 1;
    handle.lfoSpan = (s.lfoHigh - s.lfoLow) / range;
  }
  // lfoSpan covers the LFOs together, but the handle has room for one LFO's settings, so the first
  // active one aimed at this parameter supplies shape, rate and sync.
  for (int i = 0; i < 2; ++i) {
    const tm::TrackLfo& l = track.lfos[static_cast<std::size_t>(i)];
    if (l.on == 0 || l.dest != handle.param) continue;
    handle.lfoIndex = i;
    handle.lfoShape = l.shape;
    handle.lfoTrigger = l.trig;
    handle.lfoSync = l.sync;
    handle.lfoDivision = l.rateDiv;
    handle.lfoRate = l.rate;
    break;
  }
  if (s.hasEnvelope) {
    // Keeps the end of the envelope range that lies farther from the handle, with its sign; a tie
    // goes upwards. For a handle at 0.3 and a range of 0 to 0.3, up is 0 and down is -0.3, so the
    // excursion is -0.3 on a 0 to 1 parameter.
    const float up = s.envelopeHigh - handle.value, down = s.envelopeLow - handle.value;
    handle.hasEnvelope = 1;
    handle.envelopeExcursion = (std::fabs(up) >= std::fabs(down) ? up : down) / range;
  }
  if (s.hasMacro) {
    handle.hasMacro = 1;
    handle.macroPosition = std::clamp((s.macroTarget - handle.paramMin) / range, 0.0f, 1.0f);
  }
  // Locks, macros and step randomisation don't make a handle live; an LFO or an envelope does.
  handle.live = s.hasLfo || s.hasEnvelope;
  if (selected && step >= 0 && step < 16) {
    const tm::Step& st = track.steps[static_cast<std::size_t>(step)];
    for (int i = 0; i < std::min<int>(st.randCount, static_cast<int>(st.rands.size())); ++i)
      if (st.rands[static_cast<std::size_t>(i)].param == handle.param) {
        handle.hasStepBreathe = 1;
        handle.stepBreatheDepth = st.rands[static_cast<std::size_t>(i)].depth;
        break;
      }
  }
}

// Builds the handles of one half from the definition table of its type. paramOffset is 0 for the
// first hit and the body, and 7 for the second hit. An unknown type gets no handles from the
// table, though a body can still get its tune handle below.
void BenchController::buildGraphLayout(NodeGraph& graph, const tm::Sound& sound, bool body, int type,
                                       int paramOffset) {
  NodeGraph::Layout layout;
  layout.body = body;
  layout.type = static_cast<std::uint32_t>(std::max(type, 0));
  const HalfSummary h = halfSummary(sound, body, paramOffset != 0 ? kSecondHitOffset : 0);
  layout.model = NodeGraph::Model{h.pitch, h.tone, h.aux1, h.aux2, h.decay};
  const bool known = body ? type >= 0 && type < NodeGraph::kBodyTypes : type >= 0 && type < NodeGraph::kHitTypes;
  if (known) {
    const NodeGraph::HandleDef* defs =
        body ? NodeGraph::kBodyDefs[static_cast<std::size_t>(type)] : NodeGraph::kHitDefs[static_cast<std::size_t>(type)];
    const int widthParam = tm::paramIndexById(sound.machine, paramOffset != 0 ? "exc2_width" : "exc1_width");
    // Row k of a definition table belongs to entry k here, so the two orders must be kept in step.
    // For the second hit the offset of 7 turns the first row into parameter 8 and the third into
    // 11. A row past the fifth is the width for a hit and is dropped for the body.
    const int hitParams[5] = {paramOffset + 1, paramOffset + 2, paramOffset + 4, paramOffset + 5, paramOffset + 6};
    const int bodyParams[5] = {18, 17, 20, 21, 22};
    for (int k = 0; k < NodeGraph::kDefRows; ++k) {
      const NodeGraph::HandleDef& def = defs[k];
      if (def.kind == NodeGraph::HandleKind::None) continue;
      const int param = body ? (k < 5 ? bodyParams[k] : -1) : (k < 5 ? hitParams[k] : widthParam);
      // Also catches the width parameter when the machine has none, as its lookup then gives a
      // negative index.
      if (param < 0 || param > 63) continue;
      const tm::ParamInfo info = tm::paramInfoAt(sound.machine, param);
      NodeGraph::Handle handle;
      handle.param = param;
      handle.kind = def.kind;
      handle.value = sound.params[static_cast<std::size_t>(param)];
      handle.paramMin = info.minValue;
      handle.paramMax = info.maxValue;
      handle.displayLo = def.displayLo;
      handle.displayHi = def.displayHi;
      handle.label = def.label;
      handle.unit = def.unit;
      handle.choices = def.choices;
      handle.choiceCount = def.choiceCount;
      // The slot names come from the project and not from the table. The handle points into
      // slotNamePointers_, so if that list is reallocated the layout has to be built again.
      if (def.kind == NodeGraph::HandleKind::SampleSlot) {
        handle.choices = slotNamePointers_.data();
        handle.choiceCount = static_cast<std::uint32_t>(slotNamePointers_.size());
      }
      if (def.kind == NodeGraph::HandleKind::Rate) {
        const int aux1 = body ? 20 : paramOffset + 4;
        // The parameter stores the slot as a 0 to 1 fraction of 63: 0.5 gives 31.5, which rounds
        // to slot 32. The clamps keep the table index within 0 to 63.
        const int slot = std::clamp(wholeValue(tm::clamp01(sound.params[static_cast<std::size_t>(aux1)]) * 63.0f), 0, 63);
        const tm::SampleTableEntry& e = table_.entries[static_cast<std::size_t>(slot)];
        // An empty slot leaves sampleSeconds at its default. A missing sample rate counts as
        // 44100, so 22050 frames then last 0.5 seconds.
        if (e.left != nullptr && e.frames > 0)
          handle.sampleSeconds = static_cast<float>(e.frames / (e.sampleRate > 0.0 ? e.sampleRate : 44100.0));
      }
      handle.isPitch = !body && type == 2;
      decorateHandle(handle);
      layout.handles.push_back(handle);
    }
  }
  const int tune = tm::paramIndexById(sound.machine, "res_tune");
  // The tune handle isn't in the definition tables, so it is added here for body types other than
  // 4. Its display range is the parameter's own range.
  if (body && type != 4 && tune >= 0) {
    const tm::ParamInfo info = tm::paramInfoAt(sound.machine, tune);
    NodeGraph::Handle handle;
    handle.param = tune;
    handle.kind = NodeGraph::HandleKind::Frequency;
    handle.value = sound.params[static_cast<std::size_t>(tune)];
    handle.paramMin = info.minValue;
    handle.paramMax = info.maxValue;
    handle.displayLo = info.minValue;
    handle.displayHi = info.maxValue;
    handle.label = "tune";
    handle.unit = "Hz";
    handle.isPitch = 1;
    decorateHandle(handle);
    layout.handles.push_back(handle);
  }
  graph.setLayout(std::move(layout));
}

// Shows where randomisation could take the sound: eight randomised copies, reduced to the values a
// graph draws. No audio is rendered for them. The hit's pitch is 0, as an exciter has none, and
// the second hit's graph gets no ghosts.
void BenchController::buildVariations(const tm::Sound& sound) {
  const int t = context_->currentTrack();
  const tm::Part& part = context_->project().part;
  AnatomyView& anatomy = page_->anatomy;
  std::vector<NodeGraph::Variation> hit, body;
  if (t >= 0 && t <= 7) {
    const tm::Track& track = part.tracks[static_cast<std::size_t>(t)];
    const bool selected = stepSelected();
    const int step = context_->currentStep();
    std::array<RandPair, StepPreviewQueue::kMaxRands> pairs{};
    const int n = collectRands(track, selected ? &track.steps[static_cast<std::size_t>(step)] : nullptr, pairs.data(),
                               StepPreviewQueue::kMaxRands);
    std::array<tm::ParamRand, StepPreviewQueue::kMaxRands> entries{};
    for (int k = 0; k < n; ++k)
      entries[static_cast<std::size_t>(k)] = {pairs[static_cast<std::size_t>(k)].param, pairs[static_cast<std::size_t>(k)].depth};
    const std::int64_t s = selected ? step : -1;
    // With nothing randomised both lists stay empty, and setting them below still replaces the
    // ghosts of an earlier track or step.
    for (int k = 0; n > 0 && k < kGhostVariations; ++k) {
      // The seed depends on the step and k alone, so a refresh asks for the same eight seeds
      // again. Step 3 uses 2932 to 2939, and the factor 977 keeps the steps from sharing seeds.
      // Without a step the sum is negative and wraps to a large unsigned value, which is well
      // defined.
      const auto seed = static_cast<std::uint64_t>(s * 977 + 1 + k);
      const tm::Sound v = randomisedSound(sound, entries.data(), n, seed);
      hit.push_back({0.0f, soundValue(v, "exc1_tone"), soundValue(v, "exc1_aux1"), soundValue(v, "exc1_aux2"),
                     soundValue(v, "exc1_decay")});
      body.push_back({soundValue(v, "res_tune"), soundValue(v, "res_tone"), soundValue(v, "res_aux1"), soundValue(v, "res_aux2"),
                      soundValue(v, "res_decay")});
    }
  }
  anatomy.graphs[0].setVariations(std::move(hit));
  anatomy.graphs[2].setVariations(std::move(body));
  // A shift-drag is how breathe starts, so it is offered before any entry exists.
  anatomy.graphs[0].breatheEnabled = true;
  anatomy.graphs[2].breatheEnabled = true;
}

// sound supplies the values shown and played; base only gives each level fader its second value.
void BenchController::syncDrumViews(const tm::Sound& sound, const tm::Sound& base) {
  AnatomyView& anatomy = page_->anatomy;
  const bool locked = stepSelected();
  const int hitType = wholeValue(soundValue(sound, "exc1_type"));
  const int secondType = wholeValue(soundValue(sound, "exc2_type"));
  const int bodyType = wholeValue(soundValue(sound, "res_type"));

  // The drawer holds the hits' levels; everything else is on the graphs.
  ParamDrawer& drawer = page_->drawer;
  drawer.entries.clear();
  const auto levelFader = [&](const char* id, const char* label) {
    const int p = tm::paramIndexById(sound.machine, id);
    if (p < 0) return;
    const tm::ParamInfo info = tm::paramInfoAt(sound.machine, p);
    drawer.entries.push_back(FaderEntry{p, label, "", info.minValue, info.maxValue, 0.0f, 1.0f,
                                        sound.params[static_cast<std::size_t>(p)],
                                        base.params[static_cast<std::size_t>(p)], static_cast<std::uint8_t>(locked), 1});
  };
  levelFader("exc1_level", "hit level");
  if (secondType != 0) levelFader("exc2_level", "hit 2 level");
  // The second hit's fader comes and goes with its type, so the page is laid out again after the
  // entries change.
  drawer.setEntries();
  page_->layout();
  buildPanelPresets(anatomy.browsers[0], sound, "exc1_type", kPanelGroupHits, "exc1_");
  // The prefix changes none of the body table's ids, as retargetExciterId rewrites only those that
  // start with "exc1_".
  buildPanelPresets(anatomy.browsers[2], sound, "res_type", kPanelGroupBody, "exc1_");

  anatomy.bleed = tm::clamp01(soundValue(sound, "bleed"));
  anatomy.bodyLevel = tm::clamp01(soundValue(sound, "res_level"));
  anatomy.drive.drive = tm::clamp01(soundValue(sound, "dist_amt"));
  anatomy.drive.bias = tm::clamp01(soundValue(sound, "dist_bias"));
  anatomy.drive.fold = tm::clamp01(soundValue(sound, "dist_fold"));
  // A negative value would become a huge number in the unsigned cast, hence the floor at 0.
  anatomy.drive.position = static_cast<std::uint32_t>(std::max(wholeValue(soundValue(sound, "dist_pos")), 0));

  // Renders into a member buffer, because the browser here and the graphs later are given pointers
  // to it. The length returned comes from the frames asked for: 11025 frames are 0.5 seconds.
  const auto render = [&](int which, const tm::Sound& half, int frames) {
    std::vector<float>& buffer = halfPreviews_[static_cast<std::size_t>(which)];
    tm::renderSoundOffline(half, &table_, kDrumPreviewRate, frames, buffer, 1.0f);
    anatomy.browsers[static_cast<std::size_t>(which)].setPreview(buffer.data(), static_cast<int>(buffer.size()));
    return static_cast<float>(frames / kDrumPreviewRate);
  };
  const int h = halfPreviewFrames(table_, sound, false, 0);
  const int b = halfPreviewFrames(table_, sound, true, 0);
  // Each preview switches off the other two halves and the reversal, so a half is drawn forwards
  // even when the drum plays backwards.
  const float hitSeconds = render(0, withZeroed(sound, {"voice_rev", "exc2_type", "res_type"}), h);
  anatomy.hasSecondHit = secondType != 0;
  anatomy.browsers[0].title = secondType != 0 ? "HIT 1" : "HIT";
  anatomy.browsers[1].title = "HIT 2";
  // Without a second hit its browser and graph keep their old contents, and hasSecondHit is what
  // tells the view.
  if (secondType != 0) {
    const int h2 = halfPreviewFrames(table_, sound, false, kSecondHitOffset);
    const float seconds = render(1, withZeroed(sound, {"voice_rev", "exc1_type", "res_type"}), h2);
    anatomy.graphs[1].setSample(halfPreviews_[1].data(), static_cast<int>(halfPreviews_[1].size()), seconds);
    buildPanelPresets(anatomy.browsers[1], sound, "exc2_type", kPanelGroupHits, "exc2_");
    buildGraphLayout(anatomy.graphs[1], sound, false, secondType, kSecondHitOffset);
  }
  const float bodySeconds = render(2, withZeroed(sound, {"voice_rev", "exc1_type", "exc2_type"}), b);
  anatomy.graphs[0].setSample(halfPreviews_[0].data(), static_cast<int>(halfPreviews_[0].size()), hitSeconds);
  anatomy.graphs[2].setSample(halfPreviews_[2].data(), static_cast<int>(halfPreviews_[2].size()), bodySeconds);
  buildGraphLayout(anatomy.graphs[0], sound, false, hitType, 0);
  buildGraphLayout(anatomy.graphs[2], sound, true, bodyType, 0);
  buildVariations(sound);

  // The whole drum; a reversed one plays its silent tail first, so that is trimmed.
  const bool reversed = soundValue(sound, "voice_rev") >= 0.5f;
  anatomy.reversed = reversed;
  tm::renderSoundOffline(sound, &table_, kDrumPreviewRate, reversed ? kReversedDrumFrames : kWholeDrumFrames, drumWave_,
                         1.0f);
  // Quiet samples are dropped from the end of the buffer until one reaches the floor or 8820
  // frames remain, so a reversed picture is never shorter than a forward one. If the last loud
  // sample is the 15000th, 15000 are kept.
  if (reversed)
    while (static_cast<int>(drumWave_.size()) > kWholeDrumFrames && std::fabs(drumWave_.back()) < kTrimFloor)
      drumWave_.pop_back();
  anatomy.setDrumWave(drumWave_.data(), static_cast<int>(drumWave_.size()));
}

}  // namespace tavi
