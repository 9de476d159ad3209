// The built-in kits as a new user hears them: each kit's groove played through
// the engine, measured for clipping, loudness against the other kits and the
// balance of its tracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "documents/kits/builtin_kits.h"
#include "engine/factory/factory_slots.h"
#include "engine/host/engine.h"
#include "engine/model/project.h"
#include "engine/samples/sample_table_builder.h"
#include "tests/loudness_meter.h"

namespace tavi {
namespace {

using testing::LoudnessMeter;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kBars = 4;
constexpr int kStepsPerBar = 16;

constexpr double kPeakCeilingDbfs = -1.0;     // the groove never reaches full scale
constexpr double kKitSpreadLu = 6.0;          // switching kits keeps the level
constexpr double kTrackUnderLoudestLu = 25.0; // no patterned track is lost in its kit

struct Levels {
  double peakDbfs;
  double lufs;
  std::int64_t nonFinite;
};

// A kit with the factory samples that the first run loads, ready to play.
struct KitUnderTest {
  tm::Project project;
  tm::SamplePool pool;
  std::unique_ptr<tm::SampleTable> table = std::make_unique<tm::SampleTable>();

  explicit KitUnderTest(int index) {
    project.part = tm::buildFactoryKit(index);
    tm::loadFactorySamples(project, pool);
    tm::buildSampleTable(pool, *table, project.slots);
  }
};

// Four bars of the kit's groove at its own tempo, from a fresh engine at the
// default seed, with the tracks of `muteMask` muted.
Levels playGroove(const KitUnderTest& kit, std::uint8_t muteMask) {
  auto engine = std::make_unique<tm::Engine>();
  engine->prepare(kRate, kBlock);
  engine->setSampleTable(kit.table.get());
  tm::Project project = kit.project;
  project.part.muteMask = muteMask;
  engine->loadProject(project);

  tm::ProcessContext context;
  context.tempo = 0.0;  // the part's own
  const double framesPerStep = 60.0 / project.part.bpm / 4.0 * kRate;
  const auto frames = static_cast<std::int64_t>(std::ceil(kBars * kStepsPerBar * framesPerStep));
  std::vector<float> left(kBlock), right(kBlock);
  LoudnessMeter meter(kRate);
  for (std::int64_t done = 0; done < frames; done += kBlock) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kBlock, frames - done));
    engine->process(left.data(), right.data(), n, context);
    meter.add(left.data(), right.data(), n);
  }
  return {meter.peakDbfs(), meter.integratedLufs(), meter.nonFiniteSamples()};
}

bool hasPattern(const tm::Track& track) {
  return std::any_of(track.steps.begin(), track.steps.end(), [](const tm::Step& s) { return s.on != 0; });
}

// Each kit alone: no clipping, nothing broken, and every track that plays
// can be heard beside the loudest one.
class BuiltinKitLevels : public ::testing::TestWithParam<int> {};

TEST_P(BuiltinKitLevels, GrooveStaysUnderFullScaleAndKeepsEveryTrackHeard) {
  const KitUnderTest kit(GetParam());
  const tm::Part& part = kit.project.part;
  SCOPED_TRACE(part.kitName);

  const Levels groove = playGroove(kit, 0);
  EXPECT_EQ(groove.nonFinite, 0);
  EXPECT_LE(groove.peakDbfs, kPeakCeilingDbfs);

  std::vector<std::pair<int, double>> solos;
  for (int t = 0; t < part.numTracks; ++t) {
    if (!hasPattern(part.tracks[static_cast<std::size_t>(t)])) continue;
    const auto others = static_cast<std::uint8_t>(0xFF & ~(1u << t));
    solos.emplace_back(t, playGroove(kit, others).lufs);
  }
  double loudestTrack = LoudnessMeter::kSilence;
  for (const auto& [t, lufs] : solos) loudestTrack = std::max(loudestTrack, lufs);
  std::string balance;
  for (const auto& [t, lufs] : solos) {
    const char* name = part.sounds[static_cast<std::size_t>(t)].name;
    EXPECT_GE(lufs, loudestTrack - kTrackUnderLoudestLu) << name;
    char entry[64];
    std::snprintf(entry, sizeof entry, " %s %.1f", name, lufs - loudestTrack);
    balance += entry;
  }
  std::printf("%s: peak %.1f dBFS, %.1f LUFS; solo tracks against the loudest (LU):%s\n", part.kitName,
              groove.peakDbfs, groove.lufs, balance.c_str());
}

INSTANTIATE_TEST_SUITE_P(EveryKit, BuiltinKitLevels, ::testing::Range(0, tm::factoryKitCount()));

// Switching from one kit to another keeps the level.
TEST(BuiltinKitLoudness, KitsPlayWithinAFewLuOfEachOther) {
  double quietest = 0.0, loudest = LoudnessMeter::kSilence;
  for (int k = 0; k < tm::factoryKitCount(); ++k) {
    const double lufs = playGroove(KitUnderTest(k), 0).lufs;
    quietest = std::min(quietest, lufs);
    loudest = std::max(loudest, lufs);
  }
  EXPECT_LE(loudest - quietest, kKitSpreadLu);
}

}  // namespace
}  // namespace tavi
