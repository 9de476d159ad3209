/*
 * Checks the mapping between machine kinds and their text names, plus the notes kept for names
 * that are no longer kinds. A name goes out through one call and back in through the other, and
 * near misses have to be refused.
 */
#include "engine/machine_kind_names.h"

#include <gtest/gtest.h>

namespace tavi {
namespace {

using tm::MachineKind;

TEST(MachineKindNames, NamesRoundTripAndOnlyExactNamesRead) {
  for (const MachineKind kind : {MachineKind::Sample, MachineKind::Va, MachineKind::Granular, MachineKind::Drum}) {
    // Starts from a different kind than the expected one, so a reader that returns true without
    // writing still fails.
    MachineKind read = kind == MachineKind::Drum ? MachineKind::Sample : MachineKind::Drum;
    EXPECT_TRUE(tm::machineKindFromName(tm::machineKindName(kind), read));
    EXPECT_EQ(read, kind);
  }
  // A value outside the enum still yields a usable string.
  EXPECT_STREQ(tm::machineKindName(static_cast<MachineKind>(200)), "drum");

  for (const char* bad : {"Drum", "va ", "", "drums", "slice"}) {
    MachineKind kind = MachineKind::Va;
    EXPECT_FALSE(tm::machineKindFromName(bad, kind)) << bad;
    // A refused name leaves the caller's value as it was.
    EXPECT_EQ(kind, MachineKind::Va);
  }
  MachineKind kind = MachineKind::Va;
  EXPECT_FALSE(tm::machineKindFromName(nullptr, kind));
}

TEST(MachineKindNames, RetiredMachinesHaveNotes) {
  EXPECT_STREQ(tm::retiredMachineNote("slice"),
               "Slice merged into Sample as the `window_mode` param. Re-create it as a Sample with window_mode = 1.");
  EXPECT_STREQ(tm::retiredMachineNote("wavetable"), "Wavetable is a Drum resonator: res_type = Wave.");
  for (const char* name : {"Slice", "drum", "sample", "", "wavetable_"}) EXPECT_EQ(tm::retiredMachineNote(name), nullptr) << name;
  EXPECT_EQ(tm::retiredMachineNote(nullptr), nullptr);
}

}  // namespace
}  // namespace tavi
