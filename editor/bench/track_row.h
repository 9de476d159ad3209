#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tavi {

// What a track's sound shows in the anatomy card. The card takes one height
// for all the page's tracks, the most any of them needs, so that choosing
// another track moves no card.
struct AnatomyNeeds {
  enum class View : std::uint8_t { None, Drum, Sampler };
  View view = View::None;
  bool secondHit = false;   // a drum with its second hit on
  bool chainStage = false;  // any stage of the voice chain on
  int drawerRows = 0;       // faders the drawer lists (it shows at most half the card)
};

// One track of the bench's track list as the refresh fills it.
struct TrackRow {
  std::string label;
  std::array<std::uint8_t, 16> steps{};  // 1 where the step is on
  std::uint8_t muted = 0;
  std::int32_t choke = -1;  // choke group 0..7, -1 none
  AnatomyNeeds needs;
};

}  // namespace tavi
