#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/model/model_limits.h"
#include "engine/model/part.h"

namespace tavi::tm {

// Facts of the audition format that its writer and its reader must agree on.

inline constexpr double kBeatsPerPartStep = 0.25;  ///< the part's steps are sixteenths
inline constexpr float kStraightSwing = 50.0f;     ///< swing percent that does not swing
inline constexpr std::uint8_t kCentreNote = 60;    ///< the note that plays the sound's own pitch
inline constexpr double kMicroPerStep = 128.0;     ///< micro-timing is in 128ths of a step
/// A note's randomness amounts are half the step's depths, and its timing randomness is
/// the step's randTime in half steps.
inline constexpr double kNoteRandomScale = 0.5;

// The ranges the editor's step controls keep. An open brings a step's values into them.
inline constexpr long kLongestStepTicks = 1536;  ///< 64 steps of 24 ticks
inline constexpr long kMostRetrigs = 32;
inline constexpr long kWidestRetrigTicks = 192;  ///< 8 steps between repeats; 0 stands for "no spacing set"

/// The number of tracks in use, at most the eight a part has.
inline int auditionTracks(const Part& part) {
    return std::min<int>(part.numTracks, static_cast<int>(kTracksPerPart));
}

}  // namespace tavi::tm
