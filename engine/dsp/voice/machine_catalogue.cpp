#include "engine/dsp/voice/machine_catalogue.h"

#include "engine/dsp/drum/drum_machine.h"
#include "engine/dsp/machines/granular_machine.h"
#include "engine/dsp/machines/sample_machine.h"
#include "engine/dsp/machines/va_machine.h"

namespace tavi::tm {

const Machine& machineCatalogue(MachineKind kind) noexcept {
  // Function statics: built once, thread-safely, and destroyed at exit. Never
  // prepared, so the drum machine's string line stays empty.
  static const SampleMachine sample;
  static const VaMachine va;
  static const GranularMachine granular;
  static const DrumMachine drum;
  switch (kind) {
    case MachineKind::Sample:
      return sample;
    case MachineKind::Va:
      return va;
    case MachineKind::Granular:
      return granular;
    default:
      return drum;
  }
}

}  // namespace tavi::tm
