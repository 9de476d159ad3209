#pragma once

// Counts heap allocations so a test can check that a render path makes none.
// Replaces the global operator new: include it in one source file of a test
// executable only.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace tavi::tm::test {

inline std::atomic<long> allocationCount{0};

// Allocations made by `f`.
template <typename F>
long allocationsDuring(F&& f) {
  const long before = allocationCount.load();
  f();
  return allocationCount.load() - before;
}

}  // namespace tavi::tm::test

// Out of line, so the compiler never pairs the malloc and free across them.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++tavi::tm::test::allocationCount;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
