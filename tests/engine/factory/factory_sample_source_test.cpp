/*
 * Checks the process-wide hook that supplies factory samples by stem: with no source, with the
 * embedded files and with a function of the test's own. A test installs its source first and then
 * fetches through fetchFactorySample.
 */
#include "engine/factory/factory_sample_source.h"

#include <gtest/gtest.h>

#include "engine/factory/embedded_assets.h"

namespace tavi::tm {
namespace {

// Each test installs what it needs; the hook is process-wide.
class FactorySampleSource : public ::testing::Test {
 protected:
  // Runs after each test, failed or not, so no source outlives its test. That matters for the
  // lambda below, which refers to a local variable.
  void TearDown() override { setSampleSource({}); }
};

TEST_F(FactorySampleSource, EmptySourceGivesNothing) {
  setSampleSource({});
  EXPECT_TRUE(fetchFactorySample("ac_kick_p").empty());
}

TEST_F(FactorySampleSource, EmbeddedSourceTakesStemsNotFileNames) {
  useEmbeddedFactorySamples();
  EXPECT_EQ(fetchFactorySample("ac_kick_p"), findEmbeddedAsset("ac_kick_p.wav"));
  // Needed beside the comparison above, which two empty results would also satisfy.
  EXPECT_FALSE(fetchFactorySample("ac_kick_p").empty());
  EXPECT_TRUE(fetchFactorySample("ac_kick_p.wav").empty());  // ".wav" is added again
  EXPECT_TRUE(fetchFactorySample("tp_low").empty());         // only its layers exist
  EXPECT_EQ(fetchFactorySample("tp_low_hit"), findEmbeddedAsset("tp_low_hit.wav"));
  EXPECT_TRUE(fetchFactorySample("").empty());
}

TEST_F(FactorySampleSource, InstalledSourceIsAskedWithTheStem) {
  std::string asked;
  setSampleSource([&](const std::string& stem) {
    asked = stem;
    return std::vector<std::uint8_t>{1, 2, 3};
  });
  EXPECT_EQ(fetchFactorySample("anything"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(asked, "anything");
}

}  // namespace
}  // namespace tavi::tm
