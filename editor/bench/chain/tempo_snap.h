#pragma once

namespace tavi {

/// The tempo division (0 "1/32" .. 9 "1/1") whose length at `bpm` is nearest
/// to `seconds`; the lower index wins a tie, and a tempo of 0 or less counts
/// as 120 bpm.
int snapToDivision(float seconds, double bpm);

}  // namespace tavi
