#pragma once

#include "engine/model/part.h"
#include "engine/model/sound.h"
#include "engine/model/step.h"

namespace tavi {

/// Sound `soundIndex` (clamped to 0..7) of the part with the step's locks written over it.
tm::Sound applyStepLocks(const tm::Part& part, int soundIndex, const tm::Step& step);

/// One half of a drum sound: 0 the hit, 1 the second hit, 2 the body; any
/// other value silences all three. Never reversed.
tm::Sound halfSound(const tm::Sound& sound, int half);

}  // namespace tavi
