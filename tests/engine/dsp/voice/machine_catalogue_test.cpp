/*
 * Looks machines up by kind and checks their parameter tables, idle state and identity.
 */
#include "engine/dsp/voice/machine_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tavi::tm {
namespace {

TEST(MachineCatalogue, OneMachinePerKindWithItsTable) {
  struct Case {
    std::uint8_t kind;
    int count;
    int row;
    const char* id;
  };
  // Kind 9 is out of range and gets the Drum machine, hence its 30 parameters.
  const Case cases[] = {
      {0, 18, 17, "window_mode"}, {1, 12, 0, "tune"},      {2, 12, 1, "size"},
      {3, 30, 28, "exc1_width"},  {9, 30, 15, "res_type"},
  };
  for (const Case& c : cases) {
    const Machine& m = machineCatalogue(static_cast<MachineKind>(c.kind));
    EXPECT_EQ(m.paramCount(), c.count) << int(c.kind);
    EXPECT_STREQ(m.paramInfo(c.row)->id, c.id) << int(c.kind);
    EXPECT_FALSE(m.isActive());
    // Addresses are compared because repeated lookups must return the same object, not an equal
    // copy.
    EXPECT_EQ(&m, &machineCatalogue(static_cast<MachineKind>(c.kind)));
  }
  EXPECT_EQ(&machineCatalogue(static_cast<MachineKind>(9)), &machineCatalogue(MachineKind::Drum));
}

}  // namespace
}  // namespace tavi::tm
