#pragma once

#include <cmath>
#include <cstdint>

#include "engine/dsp/core/param_info.h"
#include "engine/model/sample_table.h"

// What the two machines that play pool samples share: finding the slot a note
// plays, its per-note gain and the attack/decay envelope over the note.
namespace tavi::tm {

// The entry that the rounded `slotValue` names, or null when there is no
// table, the slot is outside 0..63, or the entry has no data or fewer than
// `minFrames` frames.
inline const SampleTableEntry* playableEntry(const SampleTable* table, float slotValue,
                                             std::int32_t minFrames) noexcept {
  if (table == nullptr) return nullptr;
  const int slot = choiceIndex(slotValue);
  if (slot < 0 || slot >= static_cast<int>(table->entries.size())) return nullptr;
  const SampleTableEntry& entry = (*table)[static_cast<std::size_t>(slot)];
  return entry.left != nullptr && entry.frames >= minFrames ? &entry : nullptr;
}

// "gain" in dB, times 1 / peak when normalising a sample that is not silent.
inline float noteGain(float gainDb, float normalize, float peak) noexcept {
  constexpr float silentPeak = 0.000001f;
  const float n = normalize >= 0.5f && peak > silentPeak ? 1.0f / peak : 1.0f;
  return std::pow(10.0f, gainDb * 0.05f) * n;
}

// Envelope rise per sample for an attack of `seconds`; a near-zero attack is one step.
inline float attackIncrement(float seconds, double rate) noexcept {
  constexpr float shortestAttack = 0.00001f;
  return seconds > shortestAttack ? static_cast<float>(1.0 / (rate * seconds)) : 1.0f;
}

// One sample of the attack/decay envelope: rises by `attackStep` until it
// reaches 1, then falls by `decayCoef` per sample.
inline void stepEnvelope(float& envelope, std::uint8_t& attackDone, float attackStep, float decayCoef) noexcept {
  if (attackDone == 0) {
    envelope += attackStep;
    if (envelope >= 1.0f) {
      envelope = 1.0f;
      attackDone = 1;
    }
  } else {
    envelope *= decayCoef;
  }
}

}  // namespace tavi::tm
