#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/model/machine_kind.h"
#include "engine/model/model_limits.h"
#include "engine/model/part.h"
#include "engine/model/step.h"

namespace tavi::tm {

// A sound's parameters are addressed by combined index: the machine's own
// rows, then the voice chain's. The machines have different row counts, so
// when a sound changes machine every reference to one of its parameters has
// to be carried over to the row that means the same thing, or dropped when
// the new machine has none. These run inside the edit-command applier on
// both threads: no allocation, no lock, bounded work.

// Where each combined index of one machine lands on another.
class ParamCarry {
 public:
  static constexpr std::int8_t kDropped = -1;

  ParamCarry(MachineKind from, MachineKind to) noexcept;

  /// The new index of parameter `param`; kDropped when the new machine has no
  /// row of the same id, unit and range, or `param` named no row at all.
  int indexFor(std::uint32_t param) const noexcept;
  /// Whether every index stays as it is (both kinds play the same machine).
  bool keepsIndices() const noexcept { return same_; }

  /// Carries a step's locks (each value clamped into its new row's range) and
  /// randomisations, removing the entries that have no row.
  void carryStep(Step& step) const noexcept;

 private:
  std::array<std::int8_t, kSoundParamCount> map_{};
  MachineKind to_;
  bool same_ = false;
};

/// Changes sound `sound` of the part to machine `kind`, every parameter back
/// to that machine's defaults, and carries every reference to one of its
/// parameters: the locks and randomisations of the steps of every track that
/// plays it, those tracks' own randomisations, LFOs and envelopes (one aimed
/// at a row the new machine lacks is switched off), the macro destinations
/// on those tracks and the sound's velocity routes.
void changeSoundMachine(Part& part, std::size_t sound, MachineKind kind) noexcept;

}  // namespace tavi::tm
