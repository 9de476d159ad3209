#pragma once

#include <cstdint>

#include "engine/model/model_limits.h"
#include "engine/model/part.h"
#include "engine/model/step.h"
#include "engine/model/track_places.h"

namespace tavi::tm {

// Edits that restructure the track list of a part while keeping its cross
// references (sound indices, mute bits, macro destinations) right. They run
// inside the edit-command applier on both threads: no allocation, no lock.

// Why a track may not be removed.
struct TrackRemovalCheck {
  std::uint8_t reason = 0;     // 0 removable, 1 no such track in use, 2 only track, 3 sound shared
  std::int32_t otherTrack = -1;  // for reason 3 the first other track playing the same sound
};

inline constexpr std::uint8_t kRemovalAllowed = 0;
inline constexpr std::uint8_t kRemovalNoSuchTrack = 1;
inline constexpr std::uint8_t kRemovalOnlyTrack = 2;
inline constexpr std::uint8_t kRemovalSoundShared = 3;

/// Whether track `track` of the part may be removed, and if not, why.
TrackRemovalCheck checkTrackRemoval(const Part& part, int track) noexcept;

/// Turns a step on; an off step without velocity first gets a playable note.
void switchStepOn(Step& step) noexcept;

/// Spreads `hits` hits as evenly as possible over the first n steps (at most
/// 16), rotated later by `rotation`; only `on` (and a new hit's note) changes.
void fillStepsEvenly(Step* steps, int n, int hits, int rotation) noexcept;

/// Appends a track playing a fresh sound of machine `machine` (above 3 gives a
/// drum), named `text` or after its machine; nothing when the part is full.
void addTrack(Part& part, std::uint32_t machine, const char (&text)[kShortTextBytes]) noexcept;

/// Removes a track, moving later tracks, sounds, mute bits and macro
/// destinations down; nothing unless checkTrackRemoval allows it.
void removeTrack(Part& part, int track) noexcept;

/// Appends a copy of a track and of its sound; the two share a choke group.
void duplicateTrack(Part& part, int track) noexcept;

/// Where the tracks of `part` stand once removeTrack(part, track) has run:
/// the removed one gone, the later ones a place down; all in place when the
/// removal would be refused.
TrackPlaces placesAfterRemoval(const Part& part, int track) noexcept;

/// Where the tracks of `before` stand in `after`, a part that replaced it
/// (an undo, a kit, a paste): each track is found by its id, wherever it now
/// is, and is gone when no track in use holds it. A track without an id can
/// only be followed to its own place, and only to a track without one.
TrackPlaces matchTracksById(const Part& before, const Part& after) noexcept;

}  // namespace tavi::tm
