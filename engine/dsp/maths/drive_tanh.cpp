/*
 * Applies the drive curve to a buffer in place, with each sample worked out independently of its
 * neighbours.
 */
#include "engine/dsp/maths/drive_tanh.h"

#include "engine/dsp/maths/float_lanes.h"

namespace tavi::tm {

TAVI_WIDE_LOOPS void driveTanhRun(float* x, int count, float gain, float shift, float offset, float scale) noexcept {
  for (int n = 0; n < count; ++n) x[n] = (driveTanh(gain * x[n] + shift) - offset) * scale;
}

}  // namespace tavi::tm
