#pragma once

#include <cstdint>

namespace tavi::tm {

// Four floats worked on at once: one vector register on every target the
// engine builds for. Used where a stage runs the same arithmetic on a few
// independent signals each sample (left and right, centre and side, the
// room's four lines); each lane computes exactly what the plain float code
// would, in the same order, so the results are the same to the bit.
using FloatLanes = float __attribute__((vector_size(16)));
using LaneMask = std::int32_t __attribute__((vector_size(16)));

// Marks a function whose loops run faster on wider vectors. On x86-64 it is
// built three times, for the baseline processor, for AVX2 and for AVX-512,
// and the loader picks the widest the processor can run. No build fuses a
// multiply with an add (the project builds with -ffp-contract=off), so all
// three round every operation alike and give the same bits; only the number
// of lanes per instruction differs. Everything the function calls is built
// into it, so the calls see the wider vectors too. Not under
// ThreadSanitizer: the loader's pick runs before its runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define TAVI_WIDE_LOOPS __attribute__((target_clones("avx512f", "avx2", "default"), flatten))
#else
#define TAVI_WIDE_LOOPS
#endif

// |v| in every lane.
inline FloatLanes lanesAbs(FloatLanes v) noexcept {
  constexpr std::int32_t magnitudeBits = 0x7fffffff;
  return reinterpret_cast<FloatLanes>(reinterpret_cast<LaneMask>(v) & magnitudeBits);
}

// Every lane whose magnitude is below `below` set to exactly 0.
inline FloatLanes settleLanes(FloatLanes v, float below) noexcept {
  const FloatLanes zero = {};
  return lanesAbs(v) < below ? zero : v;
}

}  // namespace tavi::tm
