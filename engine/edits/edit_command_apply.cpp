/*
 * Changes a project in place from one edit command. Part-wide kinds are tried first; the rest need
 * a valid track and go on to a step, sound or track handler, which checks the other indices it
 * uses. Step locks, randomisation depths, velocity routes and macro destinations share one form: a
 * fixed array plus a count byte, live entries packed at the front. Their setters search before
 * appending, so an entry is updated rather than duplicated, and a full list refuses only new
 * entries. A bad index usually drops the command, while an out-of-range value is usually clamped
 * and stored.
 */
#include "engine/edits/edit_command_apply.h"

#include <algorithm>
#include <cstddef>

#include "engine/model/copy_bounded.h"
#include "engine/edits/machine_change.h"
#include "engine/model/model_limits.h"
#include "engine/edits/track_list_edits.h"

namespace tavi::tm {
namespace {

constexpr std::uint32_t kLastTrack = kTracksPerPart - 1;
constexpr std::uint32_t kLastStep = kStepsPerTrack - 1;
constexpr std::uint32_t kLastParam = kSoundParamCount - 1;
constexpr std::uint32_t kLastMacro = kMacrosPerPart - 1;
constexpr std::uint32_t kLastZone = kLayerZones - 1;
// A literal, unlike the limits above, so a MachineKind numbered past 3 is refused by
// applyEditCommand until this is raised.
constexpr std::uint32_t kLastMachine = 3;

// lo below the range, hi above it; NaN fails both tests and lands on hi, so a
// stored value is always inside the field's range.
float clampValue(float v, float lo, float hi) noexcept { return v < lo ? lo : (v < hi ? v : hi); }

// A whole-number field: the clamped value truncated toward zero.
template <typename T>
T clampWhole(float v, float lo, float hi) noexcept {
  // Clamping has to come first, because converting a float that the integer type cannot hold is
  // undefined. With the range 0..5, 4.9 gives 4, 9 gives 5 and NaN gives 5.
  return static_cast<T>(static_cast<int>(clampValue(v, lo, hi)));
}

// Exactly 0.5 is off. NaN is off too, since the comparison fails, whereas in clampValue it lands
// on the upper bound.
std::uint8_t flag(float v) noexcept { return v > 0.5f ? 1 : 0; }

// Decides whether cmd.step is checked as a step index. A new step kind must be listed here as well
// as in applyStepCommand, or it ends up in applyTrackCommand and is ignored there.
bool isStepKind(std::uint8_t kind) noexcept {
  switch (kind) {
    case EditKind::ToggleStep:
    case EditKind::SetStepLock:
    case EditKind::ClearStepLock:
    case EditKind::StepField:
    case EditKind::SetStepRand:
    case EditKind::ClearStepRand:
      return true;
    default:
      return false;
  }
}

// SpreadHits is named here and not in isStepKind because its cmd.step is an argument for
// fillStepsEvenly, not the index of a step.
bool marksGrooveEdited(std::uint8_t kind) noexcept {
  return isStepKind(kind) || kind == EditKind::TrackLength || kind == EditKind::SpreadHits;
}

// These kinds edit the sound the track points at, so the change reaches every track with the same
// soundIndex.
bool actsOnSound(std::uint8_t kind) noexcept {
  switch (kind) {
    case EditKind::SoundParam:
    case EditKind::SoundMachine:
    case EditKind::LayerMode:
    case EditKind::LayerSlot:
    case EditKind::LayerVelMax:
    case EditKind::VelocityRoute:
      return true;
    default:
      return false;
  }
}

// Index of the first of `count` entries whose param is `param`, compared as
// whole numbers so an index past a byte matches nothing; -1 when none.
template <typename Entry>
int findParam(const Entry* list, std::uint8_t count, std::uint32_t param) noexcept {
  // A stored count above the capacity is read as a full list, which keeps the scan inside the
  // array.
  const int n = std::min<int>(count, static_cast<int>(kListCapacity));
  for (int i = 0; i < n; ++i) {
    if (list[i].param == param) return i;
  }
  return -1;
}

// Removes entry `at` of a list, moving later ones down.
template <typename Entry>
void removeAt(Entry* list, std::uint8_t& count, int at) noexcept {
  const int n = std::min<int>(count, static_cast<int>(kListCapacity));
  // Refuses the -1 that findParam returns for a missing parameter, so removing something absent
  // changes nothing.
  if (at < 0 || at >= n) return;
  // Keeps the order of the remaining entries. With n = 4 and at = 1, entries 2 and 3 move to 1 and
  // 2 and the count becomes 3; slot 3 keeps its old content, which the count now hides.
  std::copy(list + at + 1, list + n, list + at);
  count = static_cast<std::uint8_t>(n - 1);
}

template <typename Entry>
void removeParam(Entry* list, std::uint8_t& count, std::uint32_t param) noexcept {
  removeAt(list, count, findParam(list, count, param));
}

// The caller has already checked which LFO is meant. A destination beyond the last parameter is
// pulled back to it, unlike a bad cmd.index, which drops the command.
void setLfoField(TrackLfo& lfo, std::uint8_t kind, float v) noexcept {
  switch (kind) {
    case EditKind::LfoOn: lfo.on = flag(v); break;
    case EditKind::LfoShape: lfo.shape = clampWhole<std::uint8_t>(v, 0, 5); break;
    case EditKind::LfoDest: lfo.dest = clampWhole<std::uint8_t>(v, 0, kLastParam); break;
    // The lower bound keeps the stored rate above zero.
    case EditKind::LfoRate: lfo.rate = clampValue(v, 0.01f, 50.0f); break;
    case EditKind::LfoDepth: lfo.depth = clampValue(v, -1.0f, 1.0f); break;
    case EditKind::LfoTrig: lfo.trig = clampWhole<std::uint8_t>(v, 0, 4); break;
    case EditKind::LfoSync: lfo.sync = flag(v); break;
    case EditKind::LfoRateDiv: lfo.rateDiv = clampWhole<std::uint8_t>(v, 0, 9); break;
    default: break;
  }
}

// Attack, hold and decay cannot go negative, but depth is signed. The accepted kinds must match
// the Env cases in applyTrackCommand, which forwards only those it lists.
void setEnvField(TrackModEnv& env, std::uint8_t kind, float v) noexcept {
  switch (kind) {
    case EditKind::EnvOn: env.on = flag(v); break;
    case EditKind::EnvDest: env.dest = clampWhole<std::uint8_t>(v, 0, kLastParam); break;
    case EditKind::EnvAttack: env.attack = clampValue(v, 0.0f, 8.0f); break;
    case EditKind::EnvHold: env.hold = clampValue(v, 0.0f, 8.0f); break;
    case EditKind::EnvDecay: env.decay = clampValue(v, 0.0f, 16.0f); break;
    case EditKind::EnvDepth: env.depth = clampValue(v, -1.0f, 1.0f); break;
    case EditKind::EnvSync: env.sync = flag(v); break;
    case EditKind::EnvAttackDiv: env.atkDiv = clampWhole<std::uint8_t>(v, 0, 9); break;
    case EditKind::EnvDecayDiv: env.decDiv = clampWhole<std::uint8_t>(v, 0, 9); break;
    default: break;
  }
}

// A destination names a track 0..7 and a sound parameter 0..63; larger
// indices would wrap onto another track or parameter when stored in a byte.
void setMacroDest(Macro& macro, std::uint32_t track, std::uint32_t param, float target) noexcept {
  if (track > kLastTrack || param > kLastParam) return;
  const int n = std::min<int>(macro.destCount, static_cast<int>(kListCapacity));
  for (int i = 0; i < n; ++i) {
    MacroDest& dest = macro.dests[static_cast<std::size_t>(i)];
    if (dest.track == track && dest.param == param) {
      dest.target = target;
      return;
    }
  }
  // Reached only when no entry matched, so a full list drops a new destination but can still have
  // its existing ones retargeted.
  if (n < static_cast<int>(kListCapacity)) {
    macro.dests[static_cast<std::size_t>(n)] =
        MacroDest{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(param), target};
    macro.destCount = static_cast<std::uint8_t>(n + 1);
  }
}

// Matches track and parameter together, which is why removeParam does not fit: the same parameter
// on another track must stay.
void removeMacroDest(Macro& macro, std::uint32_t track, std::uint32_t param) noexcept {
  const int n = std::min<int>(macro.destCount, static_cast<int>(kListCapacity));
  for (int i = 0; i < n; ++i) {
    const MacroDest& dest = macro.dests[static_cast<std::size_t>(i)];
    if (dest.track == track && dest.param == param) {
      removeAt(macro.dests.data(), macro.destCount, i);
      // Leave at once, because the later entries have moved down and n no longer matches the list.
      return;
    }
  }
}

void setAccentField(Part& part, std::uint32_t field, float v) noexcept {
  switch (field) {
    case AccentField::Amount: part.accentAmount = clampValue(v, 0.0f, 1.0f); break;
    // The lower bound is 1, so this setter cannot store an interval of zero.
    case AccentField::Every: part.accentEvery = clampWhole<std::uint8_t>(v, 1, 16); break;
    case AccentField::Curve: part.accentCurve = clampValue(v, 0.0f, 1.0f); break;
    default: break;
  }
}

// Negative depths are valid routes, so only a value equal to zero removes one: -0.4 is stored, 0
// deletes. NaN is not equal to zero and becomes depth 1. The caller must have checked param, which
// is narrowed to a byte here.
void setVelocityRoute(Sound& sound, std::uint32_t param, float value) noexcept {
  if (value == 0.0f) {
    removeParam(sound.velDests.data(), sound.velDestCount, param);
    return;
  }
  const float depth = clampValue(value, -1.0f, 1.0f);
  if (const int at = findParam(sound.velDests.data(), sound.velDestCount, param); at >= 0) {
    sound.velDests[static_cast<std::size_t>(at)].depth = depth;
  } else if (sound.velDestCount < kListCapacity) {
    sound.velDests[sound.velDestCount++] = VelocityDest{static_cast<std::uint8_t>(param), depth};
  }
}

// Kinds that carry their own index checks instead of the track check. True
// when the kind was one of them.
bool applyPartCommand(Part& part, const EditCommand& cmd) noexcept {
  switch (cmd.kind) {
    case EditKind::MacroValue:
      if (cmd.index <= kLastMacro) part.macros[cmd.index].value = cmd.value;
      // True even when the index was refused: it reports that the kind belongs here, so
      // applyEditCommand stops instead of trying the command on a track.
      return true;
    case EditKind::MuteTrack:
      if (cmd.track <= kLastTrack) {
        const auto bit = static_cast<std::uint8_t>(1u << cmd.track);
        // For track 3 the bit is 8: muting turns mask 1 into 9, and unmuting turns 9 back into 1.
        // The other tracks keep their bits.
        part.muteMask = static_cast<std::uint8_t>(cmd.value > 0.5f ? part.muteMask | bit : part.muteMask & ~bit);
      }
      return true;
    case EditKind::MuteMask:
      // Replaces the mutes of all tracks at once: 5 mutes tracks 0 and 2 and unmutes the rest. NaN
      // lands on 255, which mutes all eight.
      part.muteMask = clampWhole<std::uint8_t>(cmd.value, 0, 255);
      return true;
    case EditKind::AddTrack:
      addTrack(part, cmd.index, cmd.text);
      return true;
    case EditKind::RemoveTrack:
      if (cmd.track <= kLastTrack) removeTrack(part, static_cast<int>(cmd.track));
      return true;
    case EditKind::DuplicateTrack:
      if (cmd.track <= kLastTrack) duplicateTrack(part, static_cast<int>(cmd.track));
      return true;
    case EditKind::MacroName:
      if (cmd.index <= kLastMacro) {
        Macro& macro = part.macros[cmd.index];
        // copyBounded gets a single size, which bounds both arrays only while they are equally
        // long; changing one field means changing the other.
        static_assert(sizeof macro.name == sizeof cmd.text, "the name reads no further than the text field");
        copyBounded(macro.name, cmd.text, sizeof macro.name);
      }
      return true;
    case EditKind::SetMacroDest:
      // Here cmd.index picks the macro and cmd.track the destination's track, while cmd.step
      // carries the parameter number instead of a step.
      if (cmd.index <= kLastMacro) setMacroDest(part.macros[cmd.index], cmd.track, cmd.step, cmd.value);
      return true;
    case EditKind::RemoveMacroDest:
      if (cmd.index <= kLastMacro) removeMacroDest(part.macros[cmd.index], cmd.track, cmd.step);
      return true;
    case EditKind::Accent:
      // The index selects a field, not an array element, so an unknown one needs no check: it
      // falls through the switch.
      setAccentField(part, cmd.index, cmd.value);
      return true;
    default:
      return false;
  }
}

void applyStepCommand(Step& step, const EditCommand& cmd) noexcept {
  switch (cmd.kind) {
    case EditKind::ToggleStep:
      // Switching off clears only this flag, so the step keeps its note, locks and other fields.
      // The result depends on the current state: applying the same toggle twice undoes it, so each
      // copy of the project must apply it exactly once.
      if (step.on != 0) {
        step.on = 0;
      } else {
        switchStepOn(step);
      }
      break;
    case EditKind::SetStepLock: setStepLock(step, cmd.index, cmd.value); break;
    // No range check is needed, since a parameter that is not in the list matches nothing.
    case EditKind::ClearStepLock: removeParam(step.locks.data(), step.lockCount, cmd.index); break;
    case EditKind::StepField:
      // A sub-kind past a byte would otherwise wrap onto another field.
      if (cmd.index <= 0xFFu) setStepField(step, static_cast<std::uint8_t>(cmd.index), cmd.value);
      break;
    case EditKind::SetStepRand: setRandDepth(step.rands.data(), step.randCount, cmd.index, cmd.value); break;
    case EditKind::ClearStepRand: removeParam(step.rands.data(), step.randCount, cmd.index); break;
    default: break;
  }
}

// SoundMachine is handled in applyEditCommand instead, because it needs the whole part and not
// just this sound.
void applySoundCommand(Sound& sound, const EditCommand& cmd) noexcept {
  switch (cmd.kind) {
    case EditKind::SoundParam:
      if (cmd.index <= kLastParam) sound.params[cmd.index] = cmd.value;
      break;
    case EditKind::LayerMode:
      // This command carries two settings: the value is the zone count and the index is the mode.
      sound.layers.zoneCount = clampWhole<std::uint8_t>(cmd.value, 0, kLayerZones);
      // The signed cast lets the clamp work at both ends: index 7 becomes mode 2, and one that
      // turns negative in the cast becomes 0.
      sound.layers.mode = static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(cmd.index), 0, 2));
      break;
    case EditKind::LayerSlot:
      if (cmd.index <= kLastZone) sound.layers.slot[cmd.index] = clampWhole<std::uint8_t>(cmd.value, 0, 63);
      break;
    case EditKind::LayerVelMax:
      if (cmd.index <= kLastZone) sound.layers.velMax[cmd.index] = clampWhole<std::uint8_t>(cmd.value, 0, 127);
      break;
    case EditKind::VelocityRoute:
      if (cmd.index <= kLastParam) setVelocityRoute(sound, cmd.index, cmd.value);
      break;
    default: break;
  }
}

// The meaning of cmd.index depends on the kind: a parameter for TrackRand, an LFO or envelope
// number for those groups, and an argument for SpreadHits.
void applyTrackCommand(Track& track, const EditCommand& cmd) noexcept {
  const float v = cmd.value;
  switch (cmd.kind) {
    case EditKind::TrackGain: track.gain = v; break;
    case EditKind::TrackPan: track.pan = v; break;
    case EditKind::TrackRand:
      if (cmd.index <= kLastParam) setRandDepth(track.trackRands.data(), track.trackRandCount, cmd.index, v);
      break;
    case EditKind::LfoOn:
    case EditKind::LfoShape:
    case EditKind::LfoDest:
    case EditKind::LfoRate:
    case EditKind::LfoDepth:
    case EditKind::LfoTrig:
    case EditKind::LfoSync:
    case EditKind::LfoRateDiv:
      if (cmd.index < kLfosPerTrack) setLfoField(track.lfos[cmd.index], cmd.kind, v);
      break;
    case EditKind::EnvOn:
    case EditKind::EnvDest:
    case EditKind::EnvAttack:
    case EditKind::EnvHold:
    case EditKind::EnvDecay:
    case EditKind::EnvDepth:
    case EditKind::EnvSync:
    case EditKind::EnvAttackDiv:
    case EditKind::EnvDecayDiv:
      if (cmd.index < kModEnvsPerTrack) setEnvField(track.modEnvs[cmd.index], cmd.kind, v);
      break;
    case EditKind::TrackRate: track.rate = clampWhole<std::uint8_t>(v, 0, 5); break;
    // Only the length changes; steps beyond a shorter length keep their content and are there
    // again when it grows.
    case EditKind::TrackLength: track.length = clampWhole<std::uint16_t>(v, 1, kStepsPerTrack); break;
    case EditKind::TrackChromatic: track.chromatic = flag(v); break;
    // Any negative value is stored as exactly -1, which stays distinct from the 50..80 range. So
    // -7 gives -1, 20 gives 50, 65 stays and 95 gives 80.
    case EditKind::TrackSwing: track.swing = v < 0.0f ? -1.0f : clampValue(v, 50.0f, 80.0f); break;
    case EditKind::SpreadHits:
      // TrackLength cannot store 0, but a track may still hold it; the spread then covers the full
      // step count.
      fillStepsEvenly(track.steps.data(), track.length == 0 ? static_cast<int>(kStepsPerTrack) : track.length,
                      static_cast<std::int32_t>(cmd.index), static_cast<std::int32_t>(cmd.step));
      break;
    case EditKind::ChokeGroup:
      // Rounds to the nearest group instead of truncating, and does not clamp: 2.6 gives 3, while
      // -1, 7.2 and NaN all give no group.
      track.chokeGroup = v >= 0.0f && v <= 7.0f ? static_cast<std::uint8_t>(v + 0.5f) : kNoChokeGroup;
      break;
    default: break;
  }
}

}  // namespace

void setStepLock(Step& step, std::uint32_t param, float value) noexcept {
  if (param > kLastParam) return;
  // Searching first keeps one lock per parameter and lets a full list still change the locks it
  // has.
  if (const int at = findParam(step.locks.data(), step.lockCount, param); at >= 0) {
    step.locks[static_cast<std::size_t>(at)].value = value;
  } else if (step.lockCount < kListCapacity) {
    step.locks[step.lockCount++] = StepLock{static_cast<std::uint8_t>(param), value};
  }
}

// Serves both the step and the track lists, hence the bare pointer and separate count. The array
// must have room for kListCapacity entries, as that is the only bound used here.
void setRandDepth(ParamRand* list, std::uint8_t& count, std::uint32_t param, float depth) noexcept {
  if (list == nullptr || param > kLastParam) return;
  if (depth > 0.0f) {
    if (const int at = findParam(list, count, param); at >= 0) {
      list[at].depth = depth;
    } else if (count < kListCapacity) {
      list[count++] = ParamRand{static_cast<std::uint8_t>(param), depth};
    }
  } else if (depth <= 0.0f) {  // NaN is neither a depth nor a removal
    removeParam(list, count, param);
  }
}

void setStepField(Step& step, std::uint8_t subKind, float v) noexcept {
  switch (subKind) {
    case StepFieldKind::Velocity: step.velocity = clampWhole<std::uint8_t>(v, 0, 127); break;
    case StepFieldKind::Note: step.note = clampWhole<std::uint8_t>(v, 0, 127); break;
    // Length here and RateTicks below start at 1, so neither can be stored as zero, while
    // RetrigCount may be.
    case StepFieldKind::LengthTicks: step.lengthTicks = clampWhole<std::uint16_t>(v, 1, 1536); break;
    // Truncation goes toward zero on both sides: -3.7 is stored as -3 and 3.7 as 3.
    case StepFieldKind::Micro: step.micro = clampWhole<std::int8_t>(v, -64, 63); break;
    case StepFieldKind::Slide: step.slide = flag(v); break;
    case StepFieldKind::RetrigCount: step.retrigCount = clampWhole<std::uint8_t>(v, 0, 32); break;
    case StepFieldKind::RateTicks: step.rateTicks = clampWhole<std::uint16_t>(v, 1, 192); break;
    case StepFieldKind::VelCurve: step.velCurve = clampWhole<std::int8_t>(v, -128, 127); break;
    case StepFieldKind::Muted: step.muted = flag(v); break;
    case StepFieldKind::RandVel: step.randVel = clampValue(v, 0.0f, 1.0f); break;
    case StepFieldKind::RandTime: step.randTime = clampValue(v, 0.0f, 1.0f); break;
    case StepFieldKind::RandPan: step.randPan = clampValue(v, 0.0f, 1.0f); break;
    case StepFieldKind::PanLocked: step.panLocked = flag(v); break;
    case StepFieldKind::PanValue: step.panValue = clampValue(v, -1.0f, 1.0f); break;
    default: break;
  }
}

void applyEditCommand(Project& project, const EditCommand& cmd) noexcept {
  // A project holds one part; every part index selects it.
  Part& part = project.part;
  const std::uint8_t kind = cmd.kind;

  // Groove kinds mark the part edited even when their indices then do not fit.
  if (marksGrooveEdited(kind)) part.grooveEdited = 1;
  // Must run before the track check: kinds such as MacroValue and MuteMask make no use of
  // cmd.track, so its content must not get them dropped.
  if (applyPartCommand(part, cmd)) return;

  // Tempo and Swing pass through here too, so they need a valid track index even though they
  // change the part.
  if (cmd.track > kLastTrack || kind > EditKind::Last) return;
  Track& track = part.tracks[cmd.track];

  if (isStepKind(kind)) {
    // The return below comes whether or not the step fits, so a step kind cannot reach the sound
    // or track handling.
    if (cmd.step <= kLastStep) applyStepCommand(track.steps[cmd.step], cmd);
    return;
  }
  if (actsOnSound(kind)) {
    // A document may store any byte as the sound index; never index past the kit.
    if (track.soundIndex >= 0 && static_cast<std::size_t>(track.soundIndex) < kSoundsPerPart) {
      const auto sound = static_cast<std::size_t>(track.soundIndex);
      if (kind != EditKind::SoundMachine) {
        applySoundCommand(part.sounds[sound], cmd);
      } else if (cmd.index <= kLastMachine) {
        // Reaches past the sound: the tracks that play it and the macros keep
        // naming the same parameters on the new machine.
        changeSoundMachine(part, sound, static_cast<MachineKind>(cmd.index));
      }
    }
    return;
  }
  switch (kind) {
    case EditKind::Tempo: part.bpm = cmd.value; break;
    case EditKind::Swing: part.swing = cmd.value; break;
    default: applyTrackCommand(track, cmd); break;
  }
}

}  // namespace tavi::tm
