#pragma once

#include <array>
#include <cstdint>

#include "engine/model/model_limits.h"

namespace tavi::tm {

inline constexpr std::int8_t kTrackGone = -1;

// Where the tracks of a part went when its track list changed: the track
// that stood at place t now stands at `to[t]`, or is gone. Whatever waits on
// a track (the sequencer's queued hits, its clock) follows it by this.
struct TrackPlaces {
  std::array<std::int8_t, kTracksPerPart> to{0, 1, 2, 3, 4, 5, 6, 7};
  // Bit p: place p was in use before and after, and now holds a track that
  // none of the earlier ones became (a track an undo brings back, a kit's
  // new track). The place's clock ran for another track, so the newcomer
  // takes the groove's time instead.
  std::uint8_t newcomers = 0;

  /// True when every track stayed where it was.
  bool unchanged() const noexcept {
    for (std::size_t t = 0; t < to.size(); ++t) {
      if (to[t] != static_cast<std::int8_t>(t)) return false;
    }
    return newcomers == 0;
  }
};

}  // namespace tavi::tm
