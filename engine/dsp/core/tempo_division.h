#pragma once

namespace tavi::tm {

// Note lengths that synced envelopes and LFOs take, shortest to longest:
// 1/32 up to a whole bar of 4/4.
inline constexpr int tempoDivisionCount = 10;

// Length of each division in quarter-note beats.
inline constexpr double tempoDivisionBeats[tempoDivisionCount] = {0.125, 1.0 / 6.0, 0.25, 0.375, 1.0 / 3.0,
                                                                  0.5,   0.75,      1.0,  2.0,   4.0};

// Choice labels and file tokens of a division parameter, in division order.
inline constexpr const char* tempoDivisionLabels[tempoDivisionCount] = {"1/32", "1/16T", "1/16", "1/16.", "1/8T",
                                                                        "1/8",  "1/8.",  "1/4",  "1/2",   "1/1"};
inline constexpr const char* tempoDivisionTokens[tempoDivisionCount] = {"1-32", "1-16t", "1-16", "1-16d", "1-8t",
                                                                        "1-8",  "1-8d",  "1-4",  "1-2",   "1-1"};

// Length in seconds of division `index` (clamped to 0..9) at `bpm`; a tempo
// that is not positive counts as 120 bpm so a synced stage never stalls.
inline double tempoDivisionSeconds(int index, double bpm) noexcept {
  const int i = index < 0 ? 0 : (index >= tempoDivisionCount ? tempoDivisionCount - 1 : index);
  const double tempo = bpm > 0.0 ? bpm : 120.0;
  return 60.0 / tempo * tempoDivisionBeats[i];
}

}  // namespace tavi::tm
