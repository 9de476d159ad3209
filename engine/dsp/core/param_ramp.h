#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/dsp/core/param_layers.h"

namespace tavi::tm {

// Linear smoother of one parameter. It only retargets when a new control block
// begins (the layers' stamp moves) and then reaches the block's value in
// exactly the block's length, so per-block edits never step audibly.
struct ParamRamp {
  float current = 0.0f;
  float step = 0.0f;
  float target = 0.0f;
  std::int32_t remaining = 0;
  std::uint32_t stamp = 0;
  std::uint8_t started = 0;

  // Once per block before the sample loop: jump on the first call after a
  // reset, otherwise start a ramp to `value` when the block stamp has moved.
  void update(float value, const ParamLayers& params) noexcept {
    if (started == 0) {
      current = target = value;
      step = 0.0f;
      remaining = 0;
      stamp = params.stamp;
      started = 1;
      return;
    }
    if (params.stamp == stamp) return;
    target = value;
    stamp = params.stamp;
    constexpr std::uint32_t longest = 0x7fffffff;  // the count is signed
    remaining = static_cast<std::int32_t>(params.rampLength < 1 ? 1 : std::min(params.rampLength, longest));
    step = (value - current) / static_cast<float>(remaining);
  }

  // update() for a block whose value is the one the ramp already stands at,
  // finite and equal to its target: the same state, without the divide.
  void hold(const ParamLayers& params) noexcept {
    if (params.stamp == stamp) return;
    stamp = params.stamp;
    constexpr std::uint32_t longest = 0x7fffffff;
    remaining = static_cast<std::int32_t>(params.rampLength < 1 ? 1 : std::min(params.rampLength, longest));
    step = 0.0f;
  }

  // True when hold() gives what update() with `value` would.
  bool holds(float value) const noexcept {
    return started != 0 && std::isfinite(current) && current == target && value == target;
  }

  // Once per sample before `current` is used; the last step lands exactly on
  // the target so rounding never leaves the value short.
  void advance() noexcept {
    if (remaining <= 0) return;
    if (remaining == 1) {
      current = target;
    } else {
      current += step;
    }
    --remaining;
  }

  // Makes the next update jump instead of ramp (a new note).
  void restart() noexcept { started = 0; }
};

}  // namespace tavi::tm
