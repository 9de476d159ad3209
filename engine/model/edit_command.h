#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/model/model_limits.h"

namespace tavi::tm {

// One small edit of a project. The editor applies it to its own copy and
// queues the same record for the audio thread, which applies it to the
// engine's copy, so the record is copied whole through a ring and must stay
// plain. A default command is all zero.
struct EditCommand {
  std::uint8_t kind = 0;     // one of EditKind
  std::uint32_t track = 0;   // track index; the destination track of the macro kinds
  std::uint32_t step = 0;    // step index; a parameter index or a rotation for some kinds
  std::uint32_t index = 0;   // parameter, sub-kind, LFO, macro, zone, machine or hit count
  float value = 0.0f;
  std::uint8_t part = 0;     // stamped by the editor; every value selects the one part
  char text[kShortTextBytes] = {};  // name for the kinds that add or rename
};

static_assert(std::is_trivially_copyable_v<EditCommand>, "edit commands cross threads by copy");

// The command kinds. The numbers are shared by the editor and the engine and
// never change meaning.
struct EditKind {
  enum : std::uint8_t {
    ToggleStep = 0,
    SoundParam = 1,
    SetStepLock = 2,
    ClearStepLock = 3,
    TrackGain = 4,
    TrackPan = 5,
    Tempo = 6,
    Swing = 7,
    MacroValue = 8,
    StepField = 9,
    SoundMachine = 10,
    SetStepRand = 11,
    ClearStepRand = 12,
    TrackRand = 13,
    MuteTrack = 14,
    MuteMask = 15,
    AddTrack = 16,
    RemoveTrack = 17,
    DuplicateTrack = 18,
    LfoOn = 19,
    LfoShape = 20,
    LfoDest = 21,
    LfoRate = 22,
    LfoDepth = 23,
    LfoTrig = 24,
    LfoSync = 25,
    LfoRateDiv = 26,
    EnvOn = 27,
    EnvDest = 28,
    EnvAttack = 29,
    EnvHold = 30,
    EnvDecay = 31,
    EnvDepth = 32,
    EnvSync = 33,
    EnvAttackDiv = 34,
    EnvDecayDiv = 35,
    MacroName = 36,
    SetMacroDest = 37,
    RemoveMacroDest = 38,
    Accent = 39,
    TrackRate = 40,
    TrackLength = 41,
    TrackChromatic = 42,
    TrackSwing = 43,
    SpreadHits = 44,
    ChokeGroup = 45,
    LayerMode = 46,
    LayerSlot = 47,
    LayerVelMax = 48,
    VelocityRoute = 49,
  };
  static constexpr std::uint8_t Last = VelocityRoute;
};

// Sub-kinds of EditKind::StepField: which field of the step changes.
struct StepFieldKind {
  enum : std::uint8_t {
    Velocity = 0,
    Note = 1,
    LengthTicks = 2,
    Micro = 3,
    Slide = 4,
    RetrigCount = 5,
    RateTicks = 6,
    VelCurve = 7,
    Muted = 8,
    RandVel = 9,
    RandTime = 10,
    RandPan = 11,
    PanLocked = 12,
    PanValue = 13,
  };
};

// Sub-kinds of EditKind::Accent.
struct AccentField {
  enum : std::uint8_t { Amount = 0, Every = 1, Curve = 2 };
};

}  // namespace tavi::tm
