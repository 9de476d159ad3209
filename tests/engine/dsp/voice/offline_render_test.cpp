/*
 * Renders whole sounds into a buffer through renderSoundOffline and checks length, audibility,
 * repeatability, velocity limits and reversed playback. One test rebuilds the render by driving a
 * VaMachine directly, which ties the offline path to the machine's own output. Sounds start from a
 * machine's defaults, with single parameter slots changed where a test needs it.
 */
#include "engine/dsp/voice/offline_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dsp/machines/va_machine.h"
#include "tests/engine/dsp/voice/voice_test_support.h"

namespace tavi::tm {
namespace {

using test::defaultSound;
using test::voiceRate;

std::vector<float> render(const Sound& sound, const SampleTable* table, int frames, float velocity = 1.0f) {
  std::vector<float> out;
  renderSoundOffline(sound, table, voiceRate, frames, out, velocity);
  return out;
}

float peakOf(const std::vector<float>& x) {
  float peak = 0.0f;
  for (float v : x) peak = std::max(peak, std::fabs(v));
  return peak;
}

// Compares magnitudes, so a negative peak counts too; among equal peaks the first frame wins.
std::size_t loudestFrame(const std::vector<float>& x) {
  return static_cast<std::size_t>(
      std::max_element(x.begin(), x.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) - x.begin());
}

TEST(OfflineRender, NoFramesGivesAnEmptyBuffer) {
  for (int frames : {0, -5}) {
    // Starts with ten samples so that an untouched buffer would fail: zero or negative frame
    // counts must clear it.
    std::vector<float> out(10, 1.0f);
    renderSoundOffline(defaultSound(MachineKind::Va), nullptr, voiceRate, frames, out, 1.0f);
    EXPECT_TRUE(out.empty()) << frames;
  }
}

TEST(OfflineRender, EveryMachinesDefaultSoundIsHeard) {
  const test::ToneTable tone;
  struct Case {
    MachineKind kind;
    bool withTable;
    bool heard;
  };
  // Sample and Granular need a table to sound. Without one they must still fill all 48000 frames,
  // with exact zeros.
  const Case cases[] = {
      {MachineKind::Drum, false, true},    {MachineKind::Va, false, true},      {MachineKind::Sample, true, true},
      {MachineKind::Granular, true, true}, {MachineKind::Sample, false, false}, {MachineKind::Granular, false, false},
  };
  for (const Case& c : cases) {
    const std::vector<float> out = render(defaultSound(c.kind), c.withTable ? &tone.table : nullptr, 48000);
    ASSERT_EQ(out.size(), 48000u);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return std::isfinite(x); }))
        << "kind " << int(c.kind);
    if (c.heard) {
      EXPECT_GT(peakOf(out), 0.01f) << "kind " << int(c.kind);
    } else {
      EXPECT_EQ(peakOf(out), 0.0f) << "kind " << int(c.kind) << " without a table";
    }
  }
}

TEST(OfflineRender, SameArgumentsRenderTheSameBits) {
  const test::ToneTable tone;
  for (MachineKind kind : {MachineKind::Drum, MachineKind::Sample, MachineKind::Va, MachineKind::Granular}) {
    for (float reverse : {0.0f, 1.0f}) {
      Sound sound = defaultSound(kind);
      // The probe voice is only used to find where the chain's parameters sit for this kind, since
      // that position depends on the machine.
      auto probe = test::makeVoice(kind);
      sound.params[test::chainSlot(*probe, chainVoiceRev)] = reverse;
      sound.params[test::chainSlot(*probe, chainSpaceMix)] = 0.3f;
      const std::vector<float> a = render(sound, &tone.table, 30000, 0.8f);
      const std::vector<float> b = render(sound, &tone.table, 30000, 0.8f);
      EXPECT_TRUE(a == b) << "kind " << int(kind) << " reverse " << reverse;
    }
  }
}

TEST(OfflineRender, DefaultChainPassesTheMachineThroughUntouched) {
  const Sound sound = defaultSound(MachineKind::Va);
  const std::vector<float> out = render(sound, nullptr, 9600, 0.6f);

  ParamLayers layers;
  std::copy(sound.params.begin(), sound.params.end(), layers.rows[0]);
  VaMachine va;
  va.prepare(voiceRate);
  va.trigger(60.0f, 0.6f);
  std::vector<float> direct(9600, 0.0f);
  // Matches the offline render bit for bit, so it uses blocks of 8 frames, a stamp that rises by
  // one per block and a ramp length equal to the block. 9600 frames make 1200 blocks. Note 60 and
  // velocity 0.6 must agree as well.
  for (int pos = 0, block = 0; pos < 9600; pos += 8, ++block) {
    layers.stamp = static_cast<std::uint32_t>(block);
    layers.rampLength = 8;
    va.render(direct.data() + pos, 8, layers);
  }
  EXPECT_TRUE(out == direct);
}

TEST(OfflineRender, VelocityIsClampedToTheUnitRange) {
  const Sound sound = defaultSound(MachineKind::Va);
  struct Case {
    float given;
    float same;
  };
  // NaN counts as velocity 0, so it cannot reach the samples.
  const Case cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f}};
  for (const Case& c : cases) {
    const std::vector<float> out = render(sound, nullptr, 4800, c.given);
    EXPECT_TRUE(out == render(sound, nullptr, 4800, c.same)) << "velocity " << c.given;
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return std::isfinite(x); }));
  }
}

TEST(OfflineRender, BackwardsSoundEndsOnItsAttack) {
  Sound sound = defaultSound(MachineKind::Va);
  sound.params[VaMachine::paramDecay] = 0.05f;
  const std::vector<float> forward = render(sound, nullptr, 24000);
  // The chain's parameters follow directly after the machine's own, hence the offset by
  // vaParamCount.
  sound.params[vaParamCount + chainVoiceRev] = 1.0f;
  const std::vector<float> backward = render(sound, nullptr, 24000);
  // Forward, the peak falls in the first tenth of the 24000 frames; reversed, it must fall in the
  // second half. The short decay keeps the attack clearly the loudest part, and the peaks may
  // differ by 5 percent.
  EXPECT_LT(loudestFrame(forward), 2400u);
  EXPECT_GT(loudestFrame(backward), 12000u) << "the attack is played last";
  EXPECT_NEAR(peakOf(backward), peakOf(forward), 0.05f * peakOf(forward));
}

}  // namespace
}  // namespace tavi::tm
