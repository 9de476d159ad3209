#include "engine/dsp/core/tempo_division.h"

#include <gtest/gtest.h>

namespace tavi::tm {
namespace {

TEST(TempoDivision, SecondsAtTempo) {
  struct Case {
    int index;
    double bpm;
    double seconds;
  };
  const Case cases[] = {
      {7, 120.0, 0.5},                       // a quarter at 120
      {7, 0.0, 0.5},                         // no tempo counts as 120
      {7, -30.0, 0.5},      {9, 60.0, 4.0},  // a bar at 60
      {1, 120.0, 1.0 / 12},                  // sixteenth triplet
      {6, 120.0, 0.375},                     // dotted eighth
      {12, 120.0, 2.0},                      // held to the whole note
      {-3, 120.0, 0.0625},                   // held to 1/32
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(tempoDivisionSeconds(c.index, c.bpm), c.seconds, 1e-12) << c.index << " @ " << c.bpm;
  }
}

}  // namespace
}  // namespace tavi::tm
