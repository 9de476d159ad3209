// Counts heap allocations made on the audio thread while the user-interface
// thread keeps edits, snapshots and table publications flowing. This file
// replaces the global allocator, so it is an executable of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

#include "tests/engine/engine_stress_support.h"

namespace {

thread_local bool countHere = false;  // set only around the audio thread's blocks
std::atomic<long> audioAllocations{0};

void* allocate(std::size_t size) {
  if (countHere) audioAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) { return allocate(size); }
[[gnu::noinline]] void* operator new[](std::size_t size) { return allocate(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tavi {
namespace {

TEST(EngineBlockAllocation, TheAudioThreadNeverAllocates) {
  auto host = std::make_unique<EngineHost>();
  long blocks = 0;
  testing::runStress(*host, 2000, [&](const std::function<void()>& block) {
    countHere = true;
    block();
    countHere = false;
    ++blocks;
  });
  host->retiredPools.clear();
  ASSERT_GT(blocks, 100);
  EXPECT_EQ(audioAllocations.load(), 0);

  // The guard itself works: an allocation inside it is counted.
  countHere = true;
  int* volatile probe = new int(1);  // volatile: the pair must not be optimised away
  countHere = false;
  delete probe;
  EXPECT_EQ(audioAllocations.load(), 1);
}

}  // namespace
}  // namespace tavi
