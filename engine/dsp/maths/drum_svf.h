#pragma once

#include <cmath>

#include "engine/dsp/maths/filter_tan.h"
#include "engine/dsp/maths/float_lanes.h"

namespace tavi::tm {

// Trapezoidal (zero-delay-feedback) state-variable filter with all three
// outputs at once. Stable under per-sample coefficient changes, which is why
// the VA filter sweep and the drum exciters use it; Q is given directly. The
// voice chain's Svf is this filter with its own resonance mapping.
struct DrumSvf {
  // Outputs of one tick.
  struct Out {
    float lp;
    float bp;
    float hp;
  };

  float g = 0.0f;
  float k = 1.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
  float a3 = 0.0f;
  float ic1 = 0.0f;
  float ic2 = 0.0f;

  // States this small are flushed so a decaying filter never runs on denormals.
  static constexpr float flushBelow = 1e-15f;

  // Sets cutoff `fc` (Hz) and quality `q` at `rate`; callers keep fc below Nyquist.
  void set(float fc, float q, double rate) noexcept {
    setWarped(filterTan(fc * 3.14159265358979f / static_cast<float>(rate)), 1.0f / q);
  }

  // Sets the pre-warped cutoff gain `warped` (tan of pi fc / rate) and the damping 1 / Q.
  void setWarped(float warped, float damping) noexcept {
    g = warped;
    k = damping;
    a1 = 1.0f / ((g + k) * g + 1.0f);
    a2 = g * a1;
    a3 = g * a2;
  }

  // Clears the integrators; the tuning stays.
  void clearState() noexcept { ic1 = ic2 = 0.0f; }

  // Filters one sample.
  [[gnu::always_inline]] Out tick(float x) noexcept {
    const Out y = tickDriven(x);
    if (std::fabs(ic1) < flushBelow) ic1 = 0.0f;
    if (std::fabs(ic2) < flushBelow) ic2 = 0.0f;
    return y;
  }

  // Filters one sample of an input that never falls silent (noise): such a
  // filter's states stay far from the flush level, so the check is left out.
  [[gnu::always_inline]] Out tickDriven(float x) noexcept {
    const float bp = a1 * ic1 + a2 * (x - ic2);
    const float lp = ic2 + a2 * ic1 + a3 * (x - ic2);
    ic1 = 2.0f * bp - ic1;
    ic2 = 2.0f * lp - ic2;
    return Out{lp, bp, x - k * bp - lp};
  }
};

// Up to four DrumSvf run side by side, one per lane (left and right, or
// centre and side): each lane does exactly what DrumSvf::tick does, so the
// outputs are the same to the bit. Loaded from and stored back to the
// filters around a run of samples.
struct DrumSvfLanes {
  // Outputs of one tick, one lane per filter.
  struct Out {
    FloatLanes lp;
    FloatLanes bp;
    FloatLanes hp;
  };

  FloatLanes k{}, a1{}, a2{}, a3{}, ic1{}, ic2{};

  // Takes tuning and state of `count` filters (at most four) into lanes 0 on.
  void load(DrumSvf* const* filters, int count) noexcept {
    for (int i = 0; i < count; ++i) {
      const DrumSvf& f = *filters[i];
      k[i] = f.k;
      a1[i] = f.a1;
      a2[i] = f.a2;
      a3[i] = f.a3;
      ic1[i] = f.ic1;
      ic2[i] = f.ic2;
    }
  }

  // Hands the states of lanes 0 .. count - 1 back to the filters.
  void store(DrumSvf* const* filters, int count) const noexcept {
    for (int i = 0; i < count; ++i) {
      filters[i]->ic1 = ic1[i];
      filters[i]->ic2 = ic2[i];
    }
  }

  // Filters one sample in every lane.
  Out tick(FloatLanes x) noexcept {
    const Out y = tickDriven(x);
    ic1 = settleLanes(ic1, DrumSvf::flushBelow);
    ic2 = settleLanes(ic2, DrumSvf::flushBelow);
    return y;
  }

  // DrumSvf::tickDriven in every lane.
  Out tickDriven(FloatLanes x) noexcept {
    const FloatLanes bp = a1 * ic1 + a2 * (x - ic2);
    const FloatLanes lp = ic2 + a2 * ic1 + a3 * (x - ic2);
    ic1 = 2.0f * bp - ic1;
    ic2 = 2.0f * lp - ic2;
    return Out{lp, bp, x - k * bp - lp};
  }

  // Which output each lane hands on: mode 0 low-pass, 1 high-pass, anything
  // else band-pass (the voice chain's filter modes).
  struct Pick {
    LaneMask lp;
    LaneMask hp;
    LaneMask bp;

    // Masks for the four lanes' modes.
    static Pick modes(int m0, int m1, int m2, int m3) noexcept {
      const LaneMask m = {m0, m1, m2, m3};
      const LaneMask zero = {};
      const LaneMask one = zero + 1;
      return Pick{m == zero, m == one, (m != zero) & (m != one)};
    }

    // Each lane's chosen output, its bits untouched.
    FloatLanes operator()(const Out& y) const noexcept {
      return reinterpret_cast<FloatLanes>((lp & reinterpret_cast<LaneMask>(y.lp)) |
                                          (hp & reinterpret_cast<LaneMask>(y.hp)) |
                                          (bp & reinterpret_cast<LaneMask>(y.bp)));
    }
  };
};

}  // namespace tavi::tm
