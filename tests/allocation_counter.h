#pragma once

// Counts heap allocations so a test can check that a code path makes none,
// and the bytes they hold so a test can bound a code path's peak. Replaces the
// global operator new and delete, every plain, array and nothrow form, so no
// block crosses between this allocator and the runtime's own (the sanitizers
// check that they match): include it in one source file of a test executable
// only.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace tavi::tm::test {

inline std::atomic<long> allocationCount{0};
inline std::atomic<long long> allocatedBytes{0};  // as asked for, while counting
inline thread_local bool countingHere = false;

// Bytes held through operator new on every thread, as the allocator rounds
// them, and the most held since peakBytesDuring last began.
inline std::atomic<long long> liveBytes{0};
inline std::atomic<long long> peakLiveBytes{0};

// The most bytes held at once while `f` runs, beyond what was held when it
// began. Blocks of other threads count too, so measure where none run.
template <typename F>
long long peakBytesDuring(F&& f) {
  const long long before = liveBytes.load();
  peakLiveBytes.store(before);
  f();
  return peakLiveBytes.load() - before;
}

inline void countLive(void* p, long long sign) noexcept {
  if (p == nullptr) return;
  const long long bytes = sign * static_cast<long long>(malloc_usable_size(p));
  const long long now = liveBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  long long peak = peakLiveBytes.load(std::memory_order_relaxed);
  while (now > peak && !peakLiveBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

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

// Bytes asked for on this thread while `f` runs, freed or not: the work of a
// code path that makes and drops copies, which its peak alone would not show.
template <typename F>
long long bytesAllocatedDuring(F&& f) {
  const long long before = allocatedBytes.load();
  countingHere = true;
  f();
  countingHere = false;
  return allocatedBytes.load() - before;
}

inline void* countedAllocation(std::size_t size) noexcept {
  if (countingHere) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    allocatedBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
  }
  void* p = std::malloc(size == 0 ? 1 : size);
  countLive(p, 1);
  return p;
}

inline void countedFree(void* p) noexcept {
  countLive(p, -1);
  std::free(p);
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
[[gnu::noinline]] void operator delete(void* p) noexcept { tavi::tm::test::countedFree(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { tavi::tm::test::countedFree(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { tavi::tm::test::countedFree(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { tavi::tm::test::countedFree(p); }
