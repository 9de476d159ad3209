// Each track plays through a pair of voices: the A voice takes every note,
// the B voice lets the previous sound ring out after the track's sound
// changed. Step data (locks, randomness, pan, velocity routes, layers,
// chokes and slides) reaches a voice at the track's next step.
#include <algorithm>
#include <cmath>

#include "engine/host/engine.h"
#include "engine/param_catalogue.h"
#include "engine/samples/pick_layer_zone.h"
#include "engine/sequencer/step_timing.h"

namespace tavi::tm {

namespace {

// Per-track noise seeds, so two tracks playing the same sound never share noise.
constexpr std::uint32_t drumSeedBase = 809;
constexpr std::uint32_t grainSeedBase = 405;
constexpr std::uint32_t grainSeedMix = 0x9E3779B9u;
constexpr std::uint32_t slotParam = 0;  // "slot" of the sample and granular machines
constexpr float velocitySteps = 127.0f;

bool playsSamples(MachineKind kind) noexcept { return kind == MachineKind::Sample || kind == MachineKind::Granular; }

bool locksParam(const Step& step, std::uint32_t param) noexcept {
  const int count = std::min<int>(step.lockCount, static_cast<int>(kListCapacity));
  for (int i = 0; i < count; ++i) {
    if (step.locks[static_cast<std::size_t>(i)].param == param) return true;
  }
  return false;
}

// Row 1 offsets that make each locked parameter play its lock's value.
void lockOffsets(const Step& step, const float* base, float* offsets) noexcept {
  const int count = std::min<int>(step.lockCount, static_cast<int>(kListCapacity));
  for (int i = 0; i < count; ++i) {
    const StepLock& lock = step.locks[static_cast<std::size_t>(i)];
    if (lock.param < kSoundParamCount) offsets[lock.param] = lock.value - base[lock.param];
  }
}

}  // namespace

std::uint8_t Engine::chromaticFor(const Track& track, const Sound& sound) noexcept {
  return track.chromatic != 0 && static_cast<int>(sound.machine) < 4 ? 1 : 0;
}

void Engine::reloadTrackVoice(std::int32_t track, std::int32_t sound) noexcept {
  if (track < 0 || track >= trackCount || sound < 0 || sound >= static_cast<int>(kSoundsPerPart)) return;
  const auto t = static_cast<std::size_t>(track);
  const Sound& s = project.part.sounds[static_cast<std::size_t>(sound)];
  if (voiceA[t]->active != 0) {
    // The sounding note rings on in the B voice with the gains it had; what
    // the B voice still played is cut.
    std::swap(voiceA[t], voiceB[t]);
    gainLeftB[t] = gainLeftA[t];
    gainRightB[t] = gainRightA[t];
    voiceA[t]->stop();
  }
  Voice& v = *voiceA[t];
  v.selectMachine(static_cast<std::uint8_t>(s.machine));
  // The table of this block, not a newer one: only that one is safe from a rebuild.
  v.sample.sampleTable = blockTable;
  v.granular.sampleTable = blockTable;
  v.drum.sampleTable = blockTable;
  v.drum.seed = static_cast<std::uint32_t>(track) + drumSeedBase;
  v.granular.randomState = (static_cast<std::uint32_t>(track) + grainSeedBase) ^ grainSeedMix;
  const auto count = std::min<std::uint32_t>(paramCountForKind(s.machine), kSoundParamCount);
  std::copy(s.params.begin(), s.params.begin() + count, v.params.rows[0]);
  const Track& tr = project.part.tracks[t];
  for (int i = 0; i < static_cast<int>(kLfosPerTrack); ++i) v.setLfo(i, tr.lfos[static_cast<std::size_t>(i)]);
  v.advanceLfos(0);
  for (int i = 0; i < static_cast<int>(kModEnvsPerTrack); ++i) v.setModEnv(i, tr.modEnvs[static_cast<std::size_t>(i)]);
  v.chromatic = chromaticFor(tr, s);
  loadedSound[t] = static_cast<std::int8_t>(sound);
}

void Engine::reloadTracksPlaying(std::int32_t sound, std::uint32_t track) noexcept {
  if (sound < 0) return;
  const int tracks = tracksInUse();
  for (int t = 0; t < trackCount; ++t) {
    const bool playing = project.part.tracks[static_cast<std::size_t>(t)].soundIndex == sound;
    if (playing && (t < tracks || static_cast<std::uint32_t>(t) == track)) reloadTrackVoice(t, sound);
  }
}

void Engine::rebuildVoices() noexcept {
  loadedSound.fill(-1);
  roundRobin.fill(0);
  panOffset.fill(0.0f);
  const int tracks = tracksInUse();
  for (int t = 0; t < tracks; ++t) {
    const int s = project.part.tracks[static_cast<std::size_t>(t)].soundIndex;
    if (s >= 0 && s < static_cast<int>(kSoundsPerPart)) reloadTrackVoice(t, s);
  }
}

void Engine::handleEvent(const StepEvent& e) noexcept {
  if (e.track < 0 || e.track >= trackCount || e.step == nullptr) return;
  const auto t = static_cast<std::size_t>(e.track);
  const Part& part = project.part;
  const Track& track = part.tracks[t];
  const Step& step = *e.step;

  voiceA[t]->glideActive = 0;
  if (track.soundIndex >= 0 && track.soundIndex != loadedSound[t]) reloadTrackVoice(e.track, track.soundIndex);
  Voice& a = *voiceA[t];

  float* offsets = a.params.rows[1];
  std::fill(offsets, offsets + paramSlots, 0.0f);
  lockOffsets(step, a.params.rows[0], offsets);

  a.applyRandomOffsets(step.rands.data(), std::min<int>(step.randCount, static_cast<int>(kListCapacity)), e.seed,
                       track.trackRands.data(),
                       std::min<int>(track.trackRandCount, static_cast<int>(kListCapacity)));

  float pan = step.panLocked != 0 ? step.panValue : track.pan;
  if (step.randPan > 0.0f) pan += step.randPan * static_cast<float>(2.0 * seedDraw(e.seed, kPanDraw) - 1.0);
  panOffset[t] = pan - track.pan;

  // A step without velocity only changes what is already sounding.
  if (e.isTrigger == 0) return;

  const int k = loadedSound[t];
  if (k >= 0) {
    const Sound& sound = part.sounds[static_cast<std::size_t>(k)];
    a.applyVelocityRoutes(e.velocity, sound.velDests.data(),
                          std::min<int>(sound.velDestCount, static_cast<int>(kListCapacity)));
    // A lock on the slot wins over the layers.
    if (!locksParam(step, slotParam) && sound.layers.zoneCount > 0 && playsSamples(sound.machine)) {
      const auto v = static_cast<std::int32_t>(
          std::clamp(std::trunc(e.velocity * velocitySteps + 0.5f), 0.0f, velocitySteps));
      const std::int32_t slot = pickLayerZone(sound.layers, v, roundRobin[t]);
      if (slot >= 0) offsets[slotParam] = static_cast<float>(slot) - a.params.rows[0][slotParam];
    }
  }

  a.startNote(static_cast<float>(e.note), e.velocity);

  if (track.chokeGroup != kNoChokeGroup) {
    const int tracks = tracksInUse();
    for (int o = 0; o < tracks; ++o) {
      const auto oi = static_cast<std::size_t>(o);
      if (o == e.track || part.tracks[oi].chokeGroup != track.chokeGroup) continue;
      voiceA[oi]->startChoke();
      voiceB[oi]->startChoke();
    }
  }

  if (step.slide != 0) startSlide(e);
}

void Engine::startSlide(const StepEvent& e) noexcept {
  std::int64_t targetCounter = 0;
  std::int32_t targetHit = 0;
  if (!scheduler.findSlideTarget(e.track, e.counter, e.hit, targetCounter, targetHit)) return;
  const StepTiming timing = scheduler.stepTiming(e.track, targetCounter, targetHit);
  const Track& track = project.part.tracks[static_cast<std::size_t>(e.track)];
  const int length = trackLoopLength(track);
  if (length <= 0) return;
  const Step& target = track.steps[static_cast<std::size_t>(targetCounter % length)];

  Voice& a = *voiceA[static_cast<std::size_t>(e.track)];
  float values[Voice::slotCount] = {};
  lockOffsets(target, a.params.rows[0], values);
  const double framesPerBeat = scheduler.samplesPerStep * 4.0;
  const double glide = std::floor(framesPerBeat * timing.beat + 0.5) - std::floor(framesPerBeat * e.beatTime + 0.5);
  a.setNoteOffsets(values, static_cast<int>(std::clamp(glide, -1.0, 2147483647.0)));
}

}  // namespace tavi::tm
