#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace tavi::tm {

// The parameter values a per-block set-up was last worked out from. Voices
// set up their machines on every 8-frame control block, but parameters
// rarely move between two blocks; when they have not, the exp, tan and log
// calls of the set-up would only produce the same numbers again.
template <int N>
struct BlockInputs {
  std::array<float, N> values{};
  double rate = 0.0;
  bool valid = false;

  // True when `now` and `nowRate` are bit for bit the last inputs; otherwise
  // stores them and returns false so the caller works the block out afresh.
  bool unchanged(const std::array<float, N>& now, double nowRate) noexcept {
    // Bitwise, not ==: equal bits give equal results, and a NaN or a -0 must
    // not be taken for a different (or the same) value than it is.
    if (valid && nowRate == rate && sameBits(now)) return true;
    values = now;
    rate = nowRate;
    valid = true;
    return false;
  }

  // True when `now` and `nowRate` differ from the last inputs only in the
  // entries whose bits are set in `mayMove`, if at all; stores nothing.
  bool movedWithin(const std::array<float, N>& now, double nowRate, std::uint32_t mayMove) const noexcept {
    if (!valid || nowRate != rate) return false;
    std::uint32_t differ = 0;
    for (int i = 0; i < N; ++i) {
      if ((mayMove >> i & 1u) != 0) continue;
      differ |= std::bit_cast<std::uint32_t>(now[i]) ^ std::bit_cast<std::uint32_t>(values[i]);
    }
    return differ == 0;
  }

  // Makes the next set-up work everything out afresh.
  void forget() noexcept { valid = false; }

 private:
  bool sameBits(const std::array<float, N>& now) const noexcept {
    std::uint32_t differ = 0;
    for (int i = 0; i < N; ++i) differ |= std::bit_cast<std::uint32_t>(now[i]) ^ std::bit_cast<std::uint32_t>(values[i]);
    return differ == 0;
  }
};

}  // namespace tavi::tm
