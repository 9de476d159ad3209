// The groove strip's retrig rules and previews, without a window.
#include "editor/bench/groove/groove_view.h"

#include <gtest/gtest.h>

#include "editor/bench/groove/retrig_rates.h"

namespace tavi {
namespace {

TEST(GrooveView, AltDragStepsJumpToTwoRetrigsAndDropToNone) {
  struct Case {
    int start, steps, count;
  };
  // Each case is a starting count, the steps dragged and the resulting count. A sum of 1 never
  // stands: going up it becomes 2 (0 + 1), going down it becomes 0 (4 - 3). A stored 1 reads as
  // none even with no steps, negative sums stop at 0, and 30 + 5 stops at 32.
  const Case cases[] = {{0, 0, 0}, {0, 1, 2}, {0, 3, 3}, {4, -3, 0}, {4, -2, 2}, {3, -1, 2},
                        {2, -1, 0}, {0, -2, 0}, {30, 5, 32}, {1, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(GrooveView::retrigCountAfter(c.start, c.steps), c.count) << c.start << " + " << c.steps;
}

TEST(GrooveView, RetrigRatesStepAroundTheTableFromTheNearestEntry) {
  std::vector<std::string> faster;
  int ticks = 24;
  // As many steps as the table has entries, so the walk passes 1/64, wraps to 1/4 and ends on the
  // 1/16 it began from.
  for (int i = 0; i < retrigRateCount; ++i) {
    ticks = steppedRetrigRate(ticks, true);
    faster.push_back(retrigRates[nearestRetrigRate(ticks)].label);
  }
  EXPECT_EQ(faster, (std::vector<std::string>{"1/16T", "1/32", "1/32T", "1/64", "1/4", "1/8", "1/8T", "1/16"}));
  // 20 lies 4 from both 24 and 16; the tie goes to the earlier entry, 24, so faster gives 16 and
  // slower 32.
  EXPECT_STREQ(retrigRates[nearestRetrigRate(20)].label, "1/16");
  EXPECT_EQ(steppedRetrigRate(20, true), 16);
  EXPECT_EQ(steppedRetrigRate(20, false), 32);
  EXPECT_EQ(steppedRetrigRate(96, false), 6);
  EXPECT_EQ(steppedRetrigRate(0, true), 16) << "a stored 0 shows as 1/16 and steps from there";
  EXPECT_EQ(steppedRetrigRate(0, false), 32);
  EXPECT_EQ(nearestRetrigRate(40), 1) << "40 is as near 48 as 32: the earlier entry wins";
}

TEST(GrooveView, PreviewsKeepTheCallersSamplesAndIgnoreStepsOutsideTheStrip) {
  GrooveView g;
  const std::vector<float> render(400, 0.5f);
  g.setStepPreview(3, render.data(), static_cast<int>(render.size()));
  // Equal pointers show that the view borrows the buffer, so the caller must keep it alive while
  // the preview is set.
  EXPECT_EQ(g.stepPeaks[3].samples.data(), render.data());
  EXPECT_EQ(g.stepPeaks[3].samples.size(), render.size());
  // 16 is the first index past the strip, whose last step is 15.
  g.setStepPreview(16, render.data(), 400);
  g.setStepPreview(-1, render.data(), 400);
  const std::vector<std::vector<float>> renders = {render, render};
  g.setStepVariations(15, renders);
  g.setStepVariations(99, renders);
  ASSERT_EQ(g.stepVariations[15].size(), 2u);
  EXPECT_EQ(g.stepVariations[15][1].samples.data(), renders[1].data());
  g.setStepPreview(3, nullptr, 0);
  EXPECT_TRUE(g.stepPeaks[3].samples.empty());
}

}  // namespace
}  // namespace tavi
