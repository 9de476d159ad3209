#include "editor/common/editor_context.h"

namespace tavi {

UndoClass undoClassFor(std::uint8_t kind, std::uint32_t subKind) noexcept {
  using K = tm::EditKind;
  using F = tm::StepFieldKind;
  switch (kind) {
    case K::MuteTrack:
    case K::MuteMask:
      return UndoClass::None;
    // Continuous values a knob or a drag moves frame after frame.
    case K::SoundParam:
    case K::SetStepLock:
    case K::TrackGain:
    case K::TrackPan:
    case K::Tempo:
    case K::Swing:
    case K::MacroValue:
    case K::SetStepRand:
    // A breathe drag with no step selected sets the track's randomisation
    // frame after frame, like the step's own.
    case K::TrackRand:
    case K::LfoRate:
    case K::LfoDepth:
    case K::Accent:
    case K::TrackSwing:
    // A macro target is dragged like a knob; one snapshot per frame of the
    // drag would push everything older out of the history.
    case K::SetMacroDest:
      return UndoClass::Coalesced;
    case K::StepField:
      switch (subKind) {
        case F::Velocity:
        case F::Note:
        case F::LengthTicks:
        case F::Micro:
        case F::RetrigCount:
        case F::VelCurve:
        case F::RandVel:
        case F::RandTime:
        case F::RandPan:
        case F::PanValue:
          return UndoClass::Coalesced;
        default:
          return UndoClass::Always;
      }
    default:
      return UndoClass::Always;
  }
}

}  // namespace tavi
