#pragma once

// Makes one chosen allocation fail, as an allocation fails when memory runs out: the caller gets
// std::bad_alloc (or null from the nothrow forms). Replaces the global operator new and delete,
// every plain, array and nothrow form, so no block crosses between this allocator and the
// runtime's own (the sanitizers check that they match): include it in one source file of a test
// executable only.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace tavi::tm::test {

// Allocations this thread may still make before the one that fails; negative: none fails.
inline thread_local long allocationsBeforeFailure = -1;
inline thread_local bool allocationFailed = false;

inline bool failsNow() noexcept {
  if (allocationsBeforeFailure < 0) return false;
  if (allocationsBeforeFailure-- > 0) return false;
  allocationFailed = true;
  return true;
}

inline void* allocateUnlessFailing(std::size_t size) noexcept {
  return failsNow() ? nullptr : std::malloc(size == 0 ? 1 : size);
}

inline void* allocateOrThrow(std::size_t size) {
  if (void* p = allocateUnlessFailing(size)) return p;
  throw std::bad_alloc();
}

// Runs `f` with allocation number `n` (from 0) on this thread failing; whether it came to that.
template <typename F>
bool withAllocationFailing(long n, F&& f) {
  allocationFailed = false;
  allocationsBeforeFailure = n;
  f();
  allocationsBeforeFailure = -1;
  return allocationFailed;
}

// How many allocations `f` makes on this thread.
template <typename F>
long allocationsOf(F&& f) {
  constexpr long kPlenty = 1L << 40;
  allocationsBeforeFailure = kPlenty;
  f();
  const long made = kPlenty - allocationsBeforeFailure;
  allocationsBeforeFailure = -1;
  return made;
}

// The allocations worth failing among `total`: every one of a short run, else about `points`
// spread evenly over it, the first and the last included.
inline std::vector<long> failurePoints(long total, long points = 150) {
  std::vector<long> chosen;
  const long stride = total > points ? total / points : 1;
  for (long n = 0; n < total; n += stride) chosen.push_back(n);
  if (total > 0 && chosen.back() != total - 1) chosen.push_back(total - 1);
  return chosen;
}

}  // namespace tavi::tm::test

// Out of line, so the compiler never pairs the malloc and free across them.
[[gnu::noinline]] void* operator new(std::size_t size) { return tavi::tm::test::allocateOrThrow(size); }
[[gnu::noinline]] void* operator new[](std::size_t size) { return tavi::tm::test::allocateOrThrow(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return tavi::tm::test::allocateUnlessFailing(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return tavi::tm::test::allocateUnlessFailing(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
