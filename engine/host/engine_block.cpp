// The audio thread's block: hand-overs first, then edits, the sequencer and
// the voices. A block is cut at the frame of every step event, so each hit
// starts exactly on its frame, and every voice runs on one 8-frame control
// grid locked to the engine's sample clock.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/dsp/voice/fade_ramp.h"
#include "engine/edits/edit_command_apply.h"
#include "engine/edits/track_list_edits.h"
#include "engine/factory/demo_project.h"
#include "engine/host/engine.h"

namespace tavi::tm {

namespace {

constexpr double fallbackRate = 44100.0;
constexpr std::int32_t fallbackBlock = 512;
// Every track sits this far below full scale, so eight tracks hitting at once
// leave room before the output clips.
constexpr float trackHeadroom = 0.55f;
constexpr double stepsPerBeat = 4.0;
// A transport stop fades every voice out this fast, as a preview cut short
// by another fades: quick enough to be heard as a stop, long enough not to
// click.
constexpr double stopFadeSeconds = 0.003;

bool isPositiveTempo(double bpm) noexcept { return bpm > 0.0 && std::isfinite(bpm); }

double framesPerStep(double bpm, double rate) noexcept { return 60.0 / bpm / stepsPerBeat * rate; }

}  // namespace

int Engine::tracksInUse() const noexcept {
  return std::min<int>(project.part.numTracks, trackCount);
}

void Engine::prepare(double rate, std::int32_t frames) {
  sampleRate = rate > 0.0 ? rate : fallbackRate;
  blockSize = frames > 0 ? frames : fallbackBlock;
  scratchLeft.assign(static_cast<std::size_t>(blockSize), 0.0f);
  scratchRight.assign(static_cast<std::size_t>(blockSize), 0.0f);
  events.clear();
  events.reserve(eventCapacity);
  scheduler.setSampleRate(sampleRate);
  stopFadeLength = stopFadeDone = 0;
  for (Voice& v : voices) v.prepare(sampleRate);
  // Until the editor hands over its own project the engine plays the demo.
  loadProject(buildDemoProject());
}

void Engine::loadProject(const Project& p) {
  project = p;
  scheduler.projectSeed = project.seed;
  currentPart = 0;
  blockTable = sampleTable.load();
  rebuildVoices();
  refreshVoices();
  scheduler.reset(&playingPart());
  publishLiveValues();
}

void Engine::adoptSnapshot(bool keep) noexcept {
  scheduler.projectSeed = project.seed;
  if (keep) {
    if (currentPart < 0 || currentPart >= project.partCount) currentPart = 0;
    rebuildVoices();
    refreshVoices();
    scheduler.reloadPart(&playingPart());
  } else {
    currentPart = 0;
    rebuildVoices();
    refreshVoices();
    scheduler.reset(&playingPart());
  }
}

void Engine::handTableToVoices() noexcept {
  // Name the table before using it and check it is still the published one:
  // a publication that slipped in between would otherwise see no reader and
  // rebuild the table this block is about to read.
  const SampleTable* table = sampleTable.load(std::memory_order_seq_cst);
  for (;;) {
    tableInUse.store(table, std::memory_order_seq_cst);
    const SampleTable* again = sampleTable.load(std::memory_order_seq_cst);
    if (again == table) break;
    table = again;
  }
  // Every voice gets the newest table, the B voices too, so no voice keeps
  // reading a table that the user-interface thread may rebuild.
  blockTable = table;
  for (Voice& v : voices) {
    v.sample.sampleTable = table;
    v.granular.sampleTable = table;
    v.drum.sampleTable = table;
  }
}

void Engine::publishLiveValues() noexcept {
  for (int t = 0; t < trackCount; ++t) {
    const ParamLayers& layers = voiceA[static_cast<std::size_t>(t)]->params;
    // Each slot summed as ParamLayers::value() sums it, row by row, but
    // all slots side by side.
    std::array<float, paramSlots> sums;
    for (int p = 0; p < paramSlots; ++p) sums[static_cast<std::size_t>(p)] = 0.0f + layers.rows[0][p];
    for (int r = 1; r < ParamLayers::rowCount; ++r) {
      for (int p = 0; p < paramSlots; ++p) sums[static_cast<std::size_t>(p)] += layers.rows[r][p];
    }
    for (int p = 0; p < paramSlots; ++p) {
      liveValues[static_cast<std::size_t>(t * paramSlots + p)].store(sums[static_cast<std::size_t>(p)],
                                                                     std::memory_order_relaxed);
    }
  }
}

void Engine::panGains(std::int32_t track, float& left, float& right) const noexcept {
  const Track& t = project.part.tracks[static_cast<std::size_t>(track)];
  const float p = std::clamp(panOffset[static_cast<std::size_t>(track)] + t.pan, -1.0f, 1.0f);
  const float g = t.gain * trackHeadroom;
  const float angle = (p + 1.0f) * 0.25f * std::numbers::pi_v<float>;
  left = std::cos(angle) * g;
  right = std::sin(angle) * g;
}

void Engine::renderSegment(float* left, float* right, std::int32_t from, std::int32_t to) noexcept {
  const std::int32_t n = to - from;
  const int tracks = tracksInUse();
  for (int t = 0; t < tracks; ++t) {
    const auto i = static_cast<std::size_t>(t);
    Voice& a = *voiceA[i];
    if (a.active != 0) {
      panGains(t, gainLeftA[i], gainRightA[i]);
      renderVoiceInto(a, t, gainLeftA[i], gainRightA[i], left + from, right + from, n, from);
    } else {
      advanceIdleVoice(a, n);
    }
    Voice& b = *voiceB[i];
    if (b.active != 0) {
      renderVoiceInto(b, t, gainLeftB[i], gainRightB[i], left + from, right + from, n, from);
    } else {
      advanceIdleVoice(b, n);
    }
  }
}

std::int32_t Engine::scheduleChunk(std::int32_t frames) noexcept {
  // The scheduler appends to `events`, which must never grow here: it
  // releases no more hits than the reserved room holds, stopping within a
  // frame if it must, and the frame's other hits open the next chunk.
  return scheduleFrames(scheduler, frames, events, std::max<std::size_t>(events.capacity(), 1));
}

void Engine::process(float* left, float* right, std::int32_t frames, const ProcessContext& context) noexcept {
  // Never more than the scratch buffers hold; anything beyond stays silent.
  const std::int32_t n = std::clamp(frames, 0, static_cast<std::int32_t>(scratchLeft.size()));
  std::fill(left + n, left + std::max(frames, n), 0.0f);
  std::fill(right + n, right + std::max(frames, n), 0.0f);
  takeSnapshot();
  updateReleaseHandshake();
  handTableToVoices();
  for (Voice& v : voices) {
    // The control grid is a power of two long: a mask instead of a division.
    const std::uint64_t block = v.controlBlock;
    const std::uint64_t at = (block & (block - 1)) == 0 ? sampleClock & (block - 1) : sampleClock % block;
    v.controlPos = static_cast<std::uint32_t>(at);
  }
  drainCommands();
  refreshVoices();

  if (wasPlaying != 0 && context.transportPlaying == 0) beginStop();
  wasPlaying = context.transportPlaying;

  const double tempo = context.tempo > 0.0 ? context.tempo : static_cast<double>(project.part.bpm);
  const bool sequencing = context.sequencerRuns != 0;
  if (!sequencing) {
    events.clear();
    if (!anyVoiceActive()) {
      std::fill(left, left + n, 0.0f);
      std::fill(right, right + n, 0.0f);
      for (Voice& v : voices) advanceIdleVoice(v, n);
      sampleClock += static_cast<std::uint64_t>(n);
      publishLiveValues();
      tableInUse.store(nullptr);
      return;
    }
  } else if (isPositiveTempo(tempo)) {
    scheduler.samplesPerStep = framesPerStep(tempo, scheduler.sampleRate);
  }

  std::fill(left, left + n, 0.0f);
  std::fill(right, right + n, 0.0f);
  if (isPositiveTempo(tempo)) {
    for (Voice& v : voices) {
      v.tempo = tempo;
      v.chain.tempo = tempo;
      v.scratchChain.tempo = tempo;
      v.params.tempo = tempo;
      v.syncLfoRatesToTempo();
    }
  }

  // A stop's fade takes the front of the block, and the sequencer waits for
  // its end: a start within the fade starts as one after a finished stop,
  // on voices that have been stopped, at most 3 ms later.
  const std::int32_t faded = stopFadeLength > 0 ? renderStopFade(left, right, n) : 0;
  if (faded > 0 && !sequencing && !anyVoiceActive()) {
    for (Voice& v : voices) advanceIdleVoice(v, n - faded);  // stopped: the rest of the block is silence
  } else {
    renderSequenced(left, right, faded, n, sequencing);
  }
  if (sequencing) currentStep.store(scheduler.currentStep(), std::memory_order_relaxed);
  sampleClock += static_cast<std::uint64_t>(n);
  publishLiveValues();
  tableInUse.store(nullptr);
}

bool Engine::anyVoiceActive() const noexcept {
  return std::any_of(voices.begin(), voices.end(), [](const Voice& v) { return v.active != 0; });
}

void Engine::beginStop() noexcept {
  if (stopFadeLength > 0) return;  // a stop already fading goes on as it was
  if (!anyVoiceActive()) {
    for (Voice& v : voices) v.stop();
    return;
  }
  stopFadeLength = fadeFrames(sampleRate, stopFadeSeconds);
  stopFadeDone = 0;
}

std::int32_t Engine::renderStopFade(float* left, float* right, std::int32_t n) noexcept {
  const std::int32_t frames = std::min(n, stopFadeLength - stopFadeDone);
  events.clear();
  renderSegment(left, right, 0, frames);
  // A linear fall that reaches silence on the fade's last frame, as a
  // preview cut short by another falls.
  const auto span = static_cast<float>(stopFadeLength);
  for (std::int32_t i = 0; i < frames; ++i) {
    const float gain = static_cast<float>(stopFadeLength - 1 - (stopFadeDone + i)) / span;
    left[i] *= gain;
    right[i] *= gain;
  }
  stopFadeDone += frames;
  if (stopFadeDone == stopFadeLength) {
    for (Voice& v : voices) v.stop();
    stopFadeLength = stopFadeDone = 0;
  }
  return frames;
}

void Engine::renderSequenced(float* left, float* right, std::int32_t from, std::int32_t n, bool sequencing) noexcept {
  std::int32_t chunkStart = from;
  while (chunkStart < n) {
    const std::int32_t chunkFrames = sequencing ? scheduleChunk(n - chunkStart) : n - chunkStart;
    const std::int32_t chunkEnd = chunkStart + chunkFrames;
    // Each event is handled before the frame it falls on is rendered; the
    // last may fall on the frame just past the chunk, which the next chunk
    // renders after handling the rest of that frame's events.
    std::size_t e = 0;
    std::int32_t pos = chunkStart;
    for (;;) {
      while (e < events.size() && chunkStart + events[e].offset == pos) {
        StepEvent shifted = events[e];
        shifted.offset = pos;
        handleEvent(shifted);
        ++e;
      }
      if (pos >= chunkEnd) break;
      const std::int32_t next = e < events.size() ? std::min(chunkStart + events[e].offset, chunkEnd) : chunkEnd;
      renderSegment(left, right, pos, next);
      pos = next;
    }
    chunkStart = chunkEnd;
  }
}

void Engine::applyCommand(const EditCommand& cmd) noexcept {
  // A removal moves the later tracks down a place; what waits on a track
  // in the sequencer goes with it, and the removed track's hits go too.
  const TrackPlaces places = cmd.kind == EditKind::RemoveTrack && cmd.track < kTracksPerPart
                                 ? placesAfterRemoval(project.part, static_cast<int>(cmd.track))
                                 : TrackPlaces{};
  applyEditCommand(project, cmd);
  scheduler.followTracks(places);
  if (cmd.part != currentPart) return;
  const Part& part = project.part;
  const bool trackOk = cmd.track < kTracksPerPart;
  const auto t = static_cast<std::size_t>(cmd.track);
  // The LFO and envelope kinds each form one run of numbers.
  if (cmd.kind >= EditKind::LfoOn && cmd.kind <= EditKind::LfoRateDiv) {
    if (trackOk && cmd.index < kLfosPerTrack) {
      voiceA[t]->setLfo(static_cast<int>(cmd.index), part.tracks[t].lfos[cmd.index]);
      voiceA[t]->applyLfos();  // an LFO switched off leaves its destination now, not at the next note
    }
    return;
  }
  if (cmd.kind >= EditKind::EnvOn && cmd.kind <= EditKind::EnvDecayDiv) {
    if (trackOk && cmd.index < kModEnvsPerTrack) {
      voiceA[t]->setModEnv(static_cast<int>(cmd.index), part.tracks[t].modEnvs[cmd.index]);
      voiceA[t]->advanceModEnvs(0);  // the same for an envelope
    }
    return;
  }
  switch (cmd.kind) {
    case EditKind::SoundParam:
      if (trackOk && cmd.index < kSoundParamCount) voiceA[t]->params.rows[0][cmd.index] = cmd.value;
      break;
    case EditKind::Tempo:
      if (isPositiveTempo(part.bpm)) scheduler.samplesPerStep = framesPerStep(part.bpm, scheduler.sampleRate);
      break;
    case EditKind::SoundMachine:
      if (trackOk) reloadTracksPlaying(part.tracks[t].soundIndex, cmd.track);
      break;
    case EditKind::TrackChromatic:
      if (trackOk && part.tracks[t].soundIndex >= 0 && part.tracks[t].soundIndex < static_cast<int>(kSoundsPerPart)) {
        const Sound& sound = part.sounds[static_cast<std::size_t>(part.tracks[t].soundIndex)];
        voiceA[t]->chromatic = chromaticFor(part.tracks[t], sound);
      }
      break;
    default:
      break;
  }
}

void Engine::refreshVoices() noexcept {
  const Part& part = project.part;
  const int tracks = tracksInUse();
  for (int t = 0; t < tracks; ++t) {
    float* row = voiceA[static_cast<std::size_t>(t)]->params.rows[3];
    std::fill(row, row + paramSlots, 0.0f);
  }
  for (const Macro& macro : part.macros) {
    const float a = std::clamp(macro.value, 0.0f, 1.0f);
    if (a == 0.0f) continue;
    const int count = std::min<int>(macro.destCount, static_cast<int>(kListCapacity));
    for (int i = 0; i < count; ++i) {
      const MacroDest& d = macro.dests[static_cast<std::size_t>(i)];
      if (d.track >= tracks || d.param >= kSoundParamCount) continue;
      ParamLayers& layers = voiceA[d.track]->params;
      layers.rows[3][d.param] += (d.target - layers.rows[0][d.param]) * a;
    }
  }
}

void Engine::renderVoiceInto(Voice& voice, std::int32_t /*track*/, float gainLeft, float gainRight, float* left,
                             float* right, std::int32_t n, std::int32_t /*offset*/) noexcept {
  float* l = scratchLeft.data();
  float* r = scratchRight.data();
  std::fill(l, l + n, 0.0f);
  std::fill(r, r + n, 0.0f);
  // The voice's own driver walks the shared control grid, the reverse
  // render and the stereo sub-blocks exactly as a block needs them.
  voice.renderStereo(l, r, n);
  for (std::int32_t k = 0; k < n; ++k) {
    left[k] += gainLeft * l[k];
    right[k] += gainRight * r[k];
  }
}

void Engine::renderVoiceStereo(Voice& voice, float* left, float* right, std::int32_t n) noexcept {
  voice.renderStereoBlock(left, right, n);
}

void Engine::advanceIdleVoice(Voice& voice, std::int32_t n) noexcept {
  if (n <= 0) return;
  const std::uint32_t block = voice.controlBlock;
  const auto frames = static_cast<std::uint32_t>(n);
  if (voice.glideActive == 0 && !voice.hasActiveLfo() && !voice.hasActiveModEnv()) {
    const std::uint32_t c = voice.controlPos + frames;
    if (c < block) {
      voice.pendingSamples += frames;
      voice.controlPos = c;
    } else {
      voice.pendingSamples = voice.controlPos = c % block;
    }
    return;
  }
  // Nothing reads the LFOs' row while the voice is idle here, so it is
  // rebuilt once after the last step rather than on every control block.
  const std::uint32_t toGrid = block - std::min(voice.controlPos, block - 1);
  if (frames < toGrid) {
    voice.pendingSamples += frames;
    voice.controlPos += frames;
    return;
  }
  const std::uint32_t past = frames - toGrid;
  const std::uint32_t first = voice.pendingSamples + toGrid;
  voice.pendingSamples = voice.controlPos = past % block;
  const auto steps = static_cast<int>(1 + past / block);
  if (voice.glideActive == 0 && !voice.hasActiveModEnv()) {
    // The LFOs alone: all their steps in one go.
    voice.stepLfosOver(static_cast<int>(first), static_cast<int>(block), steps);
    voice.applyLfos();
    return;
  }
  bool lfosMoved = false;
  for (int i = 0; i < steps; ++i) {
    voice.pendingSamples = i == 0 ? first : block;
    lfosMoved = voice.flushPendingModulation(false) || lfosMoved;
  }
  voice.pendingSamples = voice.controlPos;
  if (lfosMoved) voice.applyLfos();
}

}  // namespace tavi::tm
