#pragma once

#include "engine/dsp/maths/float_lanes.h"

namespace tavi::tm {

// Magnitude below which a decaying state is taken as 0: far below hearing,
// far above the denormal range that would make the render path crawl.
inline constexpr float settledBelow = 1e-15f;

// `v`, or exactly 0 once it has decayed below settledBelow. Worked out as a
// one-lane vector select: as a plain conditional the compiler may move the
// value through an integer register and back, which the decaying envelopes
// that call this every sample would then wait on.
inline float settleTiny(float v) noexcept {
  const FloatLanes lanes = {v, 0.0f, 0.0f, 0.0f};
  return settleLanes(lanes, settledBelow)[0];
}

}  // namespace tavi::tm
