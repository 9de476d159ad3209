#pragma once

#include <cstdint>

namespace tavi::tm {

// What the audio callback tells the engine with every block.
struct ProcessContext {
  std::uint8_t transportPlaying = 1;  // a change from 1 to 0 fades every voice out and stops it
  std::uint8_t sequencerRuns = 1;     // the sequencer advances in this block
  std::uint8_t forceRun = 0;          // no effect in this system
  double tempo = 120.0;               // bpm replacing the part's; 0 or less: the part's own
  std::uint8_t hasBeatPosition = 0;
  double beatPosition = 0.0;
  std::uint8_t hasSamplePosition = 0;
  std::uint64_t samplePosition = 0;
};

}  // namespace tavi::tm
