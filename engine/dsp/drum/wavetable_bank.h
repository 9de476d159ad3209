#pragma once

#include <array>

namespace tavi::tm {

// Band-limited single-cycle tables for the wavetable body: three banks of
// four shapes that the body morphs between, each at nine harmonic levels so
// that high notes read a table with fewer partials and never alias. Built once
// per process on first use and read-only afterwards.
struct WavetableBank {
  static constexpr int banks = 3;
  static constexpr int tables = 4;
  static constexpr int levels = 9;
  static constexpr int cycle = 1024;        // samples of one cycle
  static constexpr int stride = cycle + 1;  // plus a copy of sample 0 for interpolation

  std::array<float, banks * tables * levels * stride> data;

  // Fills every table; costs about a block's worth of time on a fast machine.
  WavetableBank() noexcept;

  // First sample of table `table` of bank `bank` at harmonic level `level`.
  const float* table(int bank, int table, int level) const noexcept {
    return data.data() + ((bank * tables + table) * levels + level) * stride;
  }
};

// The process-wide bank, built by whichever thread asks first.
const WavetableBank& wavetableBank() noexcept;

}  // namespace tavi::tm
