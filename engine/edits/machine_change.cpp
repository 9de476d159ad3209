#include "engine/edits/machine_change.h"

#include <algorithm>
#include <cstring>

#include "engine/dsp/core/chain_params.h"
#include "engine/param_catalogue.h"

namespace tavi::tm {
namespace {

// Any stored kind past the four plays the drum machine.
MachineKind playedKind(MachineKind kind) noexcept {
  switch (kind) {
    case MachineKind::Sample:
    case MachineKind::Va:
    case MachineKind::Granular:
      return kind;
    default:
      return MachineKind::Drum;
  }
}

// Two machine rows mean the same parameter when a value of one is a value of
// the other: the same id, unit, range and kind of value. "level" is shared by
// every machine; "tune" is not, being semitones on one and hertz on another.
bool sameMeaning(const ParamInfo& a, const ParamInfo& b) noexcept {
  return std::strcmp(a.id, b.id) == 0 && std::strcmp(a.unit, b.unit) == 0 && a.minValue == b.minValue &&
         a.maxValue == b.maxValue && a.kind == b.kind;
}

// Keeps the entries of a list whose parameter carries over, renumbered, in
// their order; `keep` may also adjust an entry it keeps.
template <typename Entry, typename Keep>
void carryList(Entry* list, std::uint8_t& count, Keep keep) noexcept {
  const int n = std::min<int>(count, static_cast<int>(kListCapacity));
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    Entry entry = list[i];
    if (keep(entry)) list[kept++] = entry;
  }
  count = static_cast<std::uint8_t>(kept);
}

template <typename Entry>
void carryParams(const ParamCarry& carry, Entry* list, std::uint8_t& count) noexcept {
  carryList(list, count, [&](Entry& entry) {
    const int to = carry.indexFor(entry.param);
    entry.param = static_cast<std::uint8_t>(to);
    return to != ParamCarry::kDropped;
  });
}

// A modulator aimed at a parameter the new machine lacks stops, keeping its
// settings for when the user aims it elsewhere.
template <typename Modulator>
void carryModulator(const ParamCarry& carry, Modulator& mod) noexcept {
  const int to = carry.indexFor(mod.dest);
  if (to == ParamCarry::kDropped) {
    mod.on = 0;
  } else {
    mod.dest = static_cast<std::uint8_t>(to);
  }
}

}  // namespace

ParamCarry::ParamCarry(MachineKind from, MachineKind to) noexcept : to_(playedKind(to)) {
  from = playedKind(from);
  same_ = from == to_;
  map_.fill(kDropped);
  const int fromCount = static_cast<int>(paramCountForKind(from));
  const int toCount = static_cast<int>(paramCountForKind(to_));
  const int fromMachine = fromCount - chainParamCount();
  const int toMachine = toCount - chainParamCount();
  for (int i = 0; i < fromCount && i < static_cast<int>(map_.size()); ++i) {
    if (same_) {
      map_[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i);
    } else if (i >= fromMachine) {
      map_[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i - fromMachine + toMachine);
    } else {
      const ParamInfo row = paramInfoAt(from, i);
      for (int j = 0; j < toMachine; ++j) {
        if (sameMeaning(row, paramInfoAt(to_, j))) {
          map_[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(j);
          break;
        }
      }
    }
  }
}

int ParamCarry::indexFor(std::uint32_t param) const noexcept {
  return param < map_.size() ? map_[param] : kDropped;
}

void ParamCarry::carryStep(Step& step) const noexcept {
  if (same_) return;
  carryList(step.locks.data(), step.lockCount, [&](StepLock& lock) {
    const int to = indexFor(lock.param);
    if (to == kDropped) return false;
    const ParamInfo row = paramInfoAt(to_, to);
    lock.param = static_cast<std::uint8_t>(to);
    lock.value = std::clamp(lock.value, row.minValue, row.maxValue);
    return true;
  });
  carryParams(*this, step.rands.data(), step.randCount);
}

void changeSoundMachine(Part& part, std::size_t sound, MachineKind kind) noexcept {
  if (sound >= part.sounds.size()) return;
  Sound& changed = part.sounds[sound];
  const ParamCarry carry(changed.machine, kind);
  resetSound(changed, kind);
  if (carry.keepsIndices()) return;

  carryParams(carry, changed.velDests.data(), changed.velDestCount);
  std::array<bool, kTracksPerPart> plays{};
  for (std::size_t t = 0; t < part.tracks.size(); ++t) {
    Track& track = part.tracks[t];
    plays[t] = track.soundIndex >= 0 && static_cast<std::size_t>(track.soundIndex) == sound;
    if (!plays[t]) continue;
    for (Step& step : track.steps) carry.carryStep(step);
    carryParams(carry, track.trackRands.data(), track.trackRandCount);
    for (TrackLfo& lfo : track.lfos) carryModulator(carry, lfo);
    for (TrackModEnv& env : track.modEnvs) carryModulator(carry, env);
  }
  for (Macro& macro : part.macros) {
    carryList(macro.dests.data(), macro.destCount, [&](MacroDest& dest) {
      if (dest.track >= plays.size() || !plays[dest.track]) return true;
      const int to = carry.indexFor(dest.param);
      dest.param = static_cast<std::uint8_t>(to);
      return to != ParamCarry::kDropped;
    });
  }
}

}  // namespace tavi::tm
