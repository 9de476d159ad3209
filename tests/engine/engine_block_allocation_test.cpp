// Counts heap allocations made on the audio thread while the user-interface
// thread keeps edits, snapshots and table publications flowing. This file
// replaces the global allocator, so it is an executable of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

#include "tests/allocation_counter.h"
#include "tests/engine/engine_stress_support.h"

namespace tavi {
namespace {

TEST(EngineBlockAllocation, TheAudioThreadNeverAllocates) {
  auto host = std::make_unique<EngineHost>();
  long blocks = 0;
  std::atomic<long> audioAllocations{0};
  testing::runStress(*host, 2000, [&](const std::function<void()>& block) {
    audioAllocations += tm::test::allocationsDuring(block);
    ++blocks;
  });
  host->retiredPools.clear();
  ASSERT_GT(blocks, 100);
  EXPECT_EQ(audioAllocations.load(), 0);

  // The guard itself works: an allocation inside it is counted.
  int* volatile probe = nullptr;  // volatile: the pair must not be optimised away
  EXPECT_EQ(tm::test::allocationsDuring([&] { probe = new int(1); }), 1);
  delete probe;
}

}  // namespace
}  // namespace tavi
