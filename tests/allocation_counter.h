#pragma once

// Counts heap allocations so a test can check that a code path makes none.
// Replaces the global operator new and delete, every plain, array and nothrow
// form, so no block crosses between this allocator and the runtime's own (the
// sanitizers check that they match): include it in one source file of a test
// executable only.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace tavi::tm::test {

inline std::atomic<long> allocationCount{0};
inline thread_local bool countingHere = false;

// Allocations made on this thread while `f` runs; other threads (a test's
// own helper threads) are not counted.
template <typename F>
long allocationsDuring(F&& f) {
  const long before = allocationCount.load();
  countingHere = true;
  f();
  countingHere = false;
  return allocationCount.load() - before;
}

inline void* countedAllocation(std::size_t size) noexcept {
  if (countingHere) allocationCount.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

inline void* countedAllocationOrThrow(std::size_t size) {
  if (void* p = countedAllocation(size)) return p;
  throw std::bad_alloc();
}

}  // namespace tavi::tm::test

// Out of line, so the compiler never pairs the malloc and free across them.
[[gnu::noinline]] void* operator new(std::size_t size) { return tavi::tm::test::countedAllocationOrThrow(size); }
[[gnu::noinline]] void* operator new[](std::size_t size) { return tavi::tm::test::countedAllocationOrThrow(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return tavi::tm::test::countedAllocation(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return tavi::tm::test::countedAllocation(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
