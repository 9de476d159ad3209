/*
 * Tunes a reverb made of four delay lines and checks its line lengths, damping, decay time and
 * clearing. Tests set the lines directly through configure, or through setFromParams, which also
 * returns the wet gain, and then read the line state. A room is prepared with a sample rate before
 * either call. Decay is measured from the sound itself, by feeding one impulse and integrating the
 * energy of both outputs.
 */
#include "engine/dsp/chain/space_room.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tavi::tm {
namespace {

std::unique_ptr<SpaceRoom> preparedRoom(double rate) {
  auto room = std::make_unique<SpaceRoom>();
  room->prepare(rate);
  return room;
}

// At size 1 and 44.1 kHz the lines are 557, 683, 811 and 967 samples long. Other sizes and rates
// scale these and round to nearest: 557 x 0.45 = 250.65 gives 251, and 557 x 192000 / 44100 gives
// 2425.
TEST(SpaceRoom, LineLengthsFollowSizeAndRate) {
  struct Case {
    double rate;
    float size;
    int delays[4];
  };
  const Case cases[] = {
      {44100.0, 1.0f, {557, 683, 811, 967}},      {44100.0, 0.45f, {251, 307, 365, 435}},
      {44100.0, 0.1f, {139, 171, 203, 242}},  // size is held to 0.25 here
      {192000.0, 1.0f, {2425, 2974, 3531, 4210}}, {384000.0, 1.0f, {4850, 4223, 4223, 4223}},
  };
  for (const Case& c : cases) {
    auto room = preparedRoom(c.rate);
    room->configure(c.size, 1.0f, 1.0f, 4000.0f);
    for (int i = 0; i < 4; ++i) {
      // Lengths stop at maxDelay, so a table entry above it is compared with that cap instead.
      const int expected = c.delays[i] > SpaceRoom::maxDelay ? SpaceRoom::maxDelay : c.delays[i];
      EXPECT_EQ(room->lines[i].delay, expected) << c.rate << " size " << c.size << " line " << i;
    }
  }
}

TEST(SpaceRoom, UnchangedConfigurationIsLeftAlone) {
  auto room = preparedRoom(44100.0);
  room->configure(0.8f, 1.0f, 0.5f, 4000.0f);
  room->lines[2].gain = 0.123f;  // marker: a recompute would overwrite it
  room->configure(0.8f, 1.0f, 0.5f, 4000.0f);
  EXPECT_EQ(room->lines[2].gain, 0.123f);
  // Changing only the last argument has to count as a new configuration, so the marker is lost.
  room->configure(0.8f, 1.0f, 0.5f, 3000.0f);
  EXPECT_NE(room->lines[2].gain, 0.123f);
}

TEST(SpaceRoom, WetGainAndDamping) {
  auto room = preparedRoom(44100.0);
  EXPECT_FLOAT_EQ(room->setFromParams(0.0f, 0.0f), 1.0f / 0.55f);
  for (const auto& line : room->lines) EXPECT_EQ(line.pole, 0.0f);  // no damping at 0
  EXPECT_FLOAT_EQ(room->setFromParams(1.0f, 0.5f), 1.0f / 0.93f);
  for (const auto& line : room->lines) EXPECT_GT(line.pole, 0.0f);

  room->setFromParams(0.5f, 0.95f);
  float strongest[4];
  for (int i = 0; i < 4; ++i) strongest[i] = room->lines[i].pole;
  room->setFromParams(0.5f, 1.0f);  // damping stops at 0.95
  for (int i = 0; i < 4; ++i) EXPECT_EQ(room->lines[i].pole, strongest[i]);
}

TEST(SpaceRoom, RetuningFromParamsMatchesAFreshRoom) {
  // The room keeps the decay times it last worked out from size and damping;
  // every change of either, or of the rate, must still tune it as a fresh room.
  struct Case {
    float size, damp;
    double rate;
  };
  // In turn: the same values again, a new size, a new damping, a new rate, then size and damping
  // together at an unchanged rate.
  const Case steps[] = {{0.5f, 0.3f, 48000.0}, {0.5f, 0.3f, 48000.0}, {0.8f, 0.3f, 48000.0},
                        {0.8f, 0.6f, 48000.0}, {0.8f, 0.6f, 96000.0}, {0.5f, 0.3f, 96000.0}};
  auto kept = preparedRoom(steps[0].rate);
  for (const Case& c : steps) {
    if (c.rate != kept->sampleRate) kept->prepare(c.rate);
    const float keptGain = kept->setFromParams(c.size, c.damp);
    auto fresh = preparedRoom(c.rate);
    EXPECT_EQ(keptGain, fresh->setFromParams(c.size, c.damp));
    for (int i = 0; i < SpaceRoom::lineCount; ++i) {
      EXPECT_TRUE(kept->lines[i].delay == fresh->lines[i].delay && kept->lines[i].gain == fresh->lines[i].gain &&
                  kept->lines[i].pole == fresh->lines[i].pole)
          << "size " << c.size << " damp " << c.damp << " at " << c.rate << ", line " << i;
    }
  }
}

// The expected value is the mean line length over the rate: 754.5 / 44100 = 0.01710884 at size 1,
// and 0.45 of that at size 0. Sizes above 1 count as 1, and a zero rate must give 0 rather than a
// division by zero.
TEST(SpaceDecaySeconds, MeanLineDelay) {
  EXPECT_NEAR(spaceDecaySeconds(0.0f, 44100.0), 0.00769898, 1e-7);
  EXPECT_NEAR(spaceDecaySeconds(1.0f, 44100.0), 0.01710884, 1e-7);
  EXPECT_NEAR(spaceDecaySeconds(0.35f, 48000.0), spaceDecaySeconds(0.35f, 44100.0), 1e-12);
  EXPECT_EQ(spaceDecaySeconds(3.0f, 44100.0), spaceDecaySeconds(1.0f, 44100.0));
  EXPECT_EQ(spaceDecaySeconds(0.5f, 0.0), 0.0);
}

// Time for the room's impulse response to fall by 60 dB, from the slope of its
// backward-integrated energy between -5 and -35 dB.
double measuredDecaySeconds(float size, double rate) {
  auto room = preparedRoom(rate);
  room->setFromParams(size, 0.0f);
  const int frames = static_cast<int>(rate * 4.0);
  std::vector<double> energy(frames);
  float in[64] = {};
  float left[64];
  float right[64];
  for (int start = 0; start < frames; start += 64) {
    in[0] = start == 0 ? 1.0f : 0.0f;
    room->process(in, left, right, 64);
    // At 44.1 kHz the 176400 frames are not a multiple of 64, so the last block reaches past the
    // array and its extra samples are dropped.
    for (int n = 0; n < 64 && start + n < frames; ++n) {
      energy[start + n] = double(left[n]) * left[n] + double(right[n]) * right[n];
    }
  }
  // Summing backwards turns each entry into the energy still to come, which never rises with time,
  // so the first crossing of a level is the only one.
  for (int n = frames - 2; n >= 0; --n) energy[n] += energy[n + 1];
  const auto timeAtDb = [&](double db) {
    for (int n = 0; n < frames; ++n) {
      if (10.0 * std::log10(energy[n] / energy[0]) <= db) return n / rate;
    }
    return frames / rate;
  };
  // The span covers 30 dB, so doubling it gives the time for 60.
  return (timeAtDb(-35.0) - timeAtDb(-5.0)) * 2.0;
}

TEST(SpaceRoom, MeasuredDecayMatchesTheRoomSize) {
  EXPECT_NEAR(measuredDecaySeconds(0.0f, 44100.0), 0.089, 0.089 * 0.15);
  EXPECT_NEAR(measuredDecaySeconds(1.0f, 44100.0), 1.63, 1.63 * 0.15);
  EXPECT_NEAR(measuredDecaySeconds(1.0f, 96000.0), 1.63, 1.63 * 0.15);  // rate independent
}

TEST(SpaceRoom, ClearSilencesButKeepsTuning) {
  auto room = preparedRoom(48000.0);
  room->setFromParams(0.7f, 0.3f);
  float in[64];
  float left[64];
  float right[64];
  for (float& x : in) x = 0.5f;
  room->process(in, left, right, 64);
  const float gain = room->lines[0].gain;
  room->clear();
  for (float& x : in) x = 0.0f;
  room->process(in, left, right, 64);
  for (int n = 0; n < 64; ++n) EXPECT_EQ(left[n] + right[n], 0.0f);
  EXPECT_EQ(room->lines[0].gain, gain);
}

}  // namespace
}  // namespace tavi::tm
