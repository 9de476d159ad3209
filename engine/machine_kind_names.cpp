/*
 * Translates between machine kinds and the names files use for them, and gives rebuild advice for
 * names that are no longer kinds. Both name lookups scan a constant table for an exact,
 * case-sensitive match, so "Drum" finds nothing where "drum" does. The reverse direction is a
 * switch with its own copy of the four names, so a renamed or added kind must be changed in both
 * places or a name written out will not read back as the same kind. Returned texts are string
 * literals: they stay valid for the whole run and must not be freed.
 */
#include "engine/machine_kind_names.h"

#include <cstring>

namespace tavi::tm {
namespace {

struct KindName {
  const char* name;
  MachineKind kind;
};

constexpr KindName kKindNames[] = {
    {"drum", MachineKind::Drum},
    {"sample", MachineKind::Sample},
    {"va", MachineKind::Va},
    {"granular", MachineKind::Granular},
};

struct RetiredMachine {
  const char* name;
  const char* note;
};

// Machines that older kit and project files may name, with the recipe that
// rebuilds such a sound from today's machines.
constexpr RetiredMachine kRetiredMachines[] = {
    {"slice", "Slice merged into Sample as the `window_mode` param. Re-create it as a Sample with window_mode = 1."},
    {"sine_kick", "SineKick is a Drum: res_type = SineBody, exc1_type = Click, bleed = 1."},
    {"wavetable_kick",
     "wavetable_kick was already an alias of sine_kick, which is now a Drum: res_type = SineBody, exc1_type = "
     "Click, bleed = 1."},
    {"punch_kick", "PunchKick is a Drum: res_type = SineBody with exc1_type = Knock plus exc2_type = Click."},
    {"distorted_kick",
     "DistortedKick is a Drum: res_type = SineBody, exc1_type = Click, dist_bias/dist_fold set and dist_pos = "
     "InRes."},
    {"layer_kick", "LayerKick is a Drum: res_type = SineBody with exc1_type = Knock plus exc2_type = Click."},
    {"snare", "Snare is a Drum: res_type = Shell, exc1_type = BpNoise, bleed = the old balance."},
    {"punch_snare",
     "PunchSnare is a Drum: res_type = Shell, exc1_type = BpNoise, plus a second BpNoise exciter around 7 kHz for "
     "the crack."},
    {"distorted_snare", "DistortedSnare is a Drum: res_type = Shell with BpNoise, dist_amt set and dist_pos = PostMix."},
    {"layer_snare", "LayerSnare is a Drum: res_type = Shell with BpNoise, plus exc2_type = Clap."},
    {"clap", "Clap is a Drum exciter: exc1_type = Clap, res_type = None."},
    {"noise_filter",
     "NoiseFilter is a Drum exciter: exc1_type = HpNoise (all factory uses were high-pass), res_type = None."},
    {"modal", "Modal is a Drum resonator: res_type = Modal."},
    {"cymbal", "Cymbal is a Drum resonator: res_type = Metal."},
    {"karplus",
     "Karplus is a Drum resonator: res_type = String. Note String is driven, so it needs an exciter and an opened "
     "bleed."},
    {"fm", "Fm is a Drum resonator: res_type = Fm. The self-feedback param (fm_fb) was dropped; it defaulted to 0 "
           "everywhere."},
    {"wavetable", "Wavetable is a Drum resonator: res_type = Wave."},
};

}  // namespace

// Writes `kind` only on a match, so a caller can preset a fallback and still learn from the result
// that the name was unknown.
bool machineKindFromName(const char* name, MachineKind& kind) {
  if (name == nullptr) return false;
  for (const KindName& row : kKindNames) {
    if (std::strcmp(row.name, name) == 0) {
      kind = row.kind;
      return true;
    }
  }
  return false;
}

const char* machineKindName(MachineKind kind) noexcept {
  switch (kind) {
    case MachineKind::Sample: return "sample";
    case MachineKind::Va: return "va";
    case MachineKind::Granular: return "granular";
    // Takes Drum and any byte outside the enum: a stored 7 gives "drum", in line with how such a
    // value plays.
    default: return "drum";
  }
}

const char* retiredMachineNote(const char* name) noexcept {
  if (name == nullptr) return nullptr;
  for (const RetiredMachine& row : kRetiredMachines) {
    if (std::strcmp(row.name, name) == 0) return row.note;
  }
  // Null covers current names as well as unknown ones: "va" and a misspelling both end here, and
  // only machineKindFromName tells them apart.
  return nullptr;
}

}  // namespace tavi::tm
