// The audio thread applies edit commands between blocks, so the applier must
// never reach the heap. This file replaces the global allocator, so it is an
// executable of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/edits/edit_command_apply.h"
#include "engine/factory/demo_project.h"
#include "tests/allocation_counter.h"
#include "tests/engine/edit_command_cases.h"

namespace tavi {
namespace {

TEST(ApplyEditCommandAllocation, NoCommandOfAnyKindAllocates) {
  const tm::Project demo = tm::buildDemoProject();
  auto project = std::make_unique<tm::Project>();
  long applied = 0;
  for (int kind = 0; kind <= testing::kLastKindTried; ++kind) {
    // Each kind starts from the demo's tracks and sounds, so adding, removing
    // and duplicating tracks do their work before the part fills or empties.
    *project = demo;
    long allocations = 0;
    testing::forEachCommandOfKind(static_cast<std::uint8_t>(kind), [&](const tm::EditCommand& cmd) {
      allocations += tm::test::allocationsDuring([&] { tm::applyEditCommand(*project, cmd); });
      ++applied;
    });
    EXPECT_EQ(allocations, 0) << "kind " << kind;
  }
  EXPECT_GT(applied, 50000);

  // The guard itself works: an allocation inside it is counted.
  int* volatile probe = nullptr;  // volatile: the pair must not be optimised away
  EXPECT_EQ(tm::test::allocationsDuring([&] { probe = new int(1); }), 1);
  delete probe;
}

}  // namespace
}  // namespace tavi
