// The hits' pictures of a busy track follow a refresh over several frames:
// once they settle they are the pictures a refresh outside the frames gives,
// and a queue refilled every frame still reaches every hit.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "editor/bench/controller/bench_controller.h"
#include "editor/bench/controller/step_preview_queue.h"
#include "engine/param_catalogue.h"
#include "tests/editor/editor_fixture.h"

namespace tavi {
namespace {

using testing::EditorFixture;

struct StepPictures {
  std::vector<float> single;
  std::vector<std::vector<float>> variations;
  bool operator==(const StepPictures&) const = default;
};

struct Pictures {
  std::vector<float> base;
  std::vector<StepPictures> steps;
  bool operator==(const Pictures&) const = default;
};

std::vector<float> samplesOf(const ui::WaveformPeaks& peaks) { return {peaks.samples.begin(), peaks.samples.end()}; }

// A copy of what the groove view shows, taken before the buffers change again.
Pictures picturesOf(const GrooveView& groove) {
  Pictures out{samplesOf(groove.basePeaks), {}};
  for (int i = 0; i < GrooveView::kSteps; ++i) {
    StepPictures& step = out.steps.emplace_back();
    step.single = samplesOf(groove.stepPeaks[static_cast<std::size_t>(i)]);
    for (const ui::WaveformPeaks& v : groove.stepVariations[static_cast<std::size_t>(i)])
      step.variations.push_back(samplesOf(v));
  }
  return out;
}

TEST(BenchRefreshPreviews, PicturesSpreadOverFramesSettleToThoseOfARefreshAtOnce) {
  EditorFixture f;
  f.frameAt(0);
  f.view->setCurrentTrack(0);  // the demo's kick
  f.view->setCurrentStep(-1);
  tm::Part& part = f.host->project.part;
  const auto param = [](const char* id) {
    return static_cast<std::uint8_t>(tm::paramIndexById(tm::MachineKind::Drum, id));
  };
  // Hits 0..13 randomised, 14 locked, 15 plain.
  for (int i = 0; i < 16; ++i) {
    tm::Step& step = part.tracks[0].steps[static_cast<std::size_t>(i)];
    step = {};
    step.on = 1;
    if (i < 14) {
      step.rands[0] = {param("res_decay"), 0.4f};
      step.randCount = 1;
    } else if (i == 14) {
      step.locks[0] = {param("exc1_tone"), 0.9f};
      step.lockCount = 1;
    }
  }
  BenchController& bench = f.view->benchController();
  NodeGraph& body = f.view->benchPage().anatomy.graphs[2];
  const int tone = param("res_tone");
  double ms = 0;
  for (float v : {0.3f, 0.35f, 0.4f}) f.frameAt(ms += 16, [&] { body.onParamChanged(tone, v); });
  // 113 renders are far more than one frame's share.
  EXPECT_TRUE(bench.previewsPending());
  for (int frame = 0; frame < 100 && bench.previewsPending(); ++frame) f.frameAt(ms += 16);
  ASSERT_FALSE(bench.previewsPending());
  const Pictures settled = picturesOf(f.view->benchPage().groove);

  bench.refresh();  // between frames: everything at once
  EXPECT_FALSE(bench.previewsPending());
  const Pictures direct = picturesOf(f.view->benchPage().groove);
  EXPECT_TRUE(settled == direct);

  EXPECT_FALSE(direct.base.empty());
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const StepPictures& s = direct.steps[static_cast<std::size_t>(i)];
    EXPECT_EQ(s.variations.size(), i < 14 ? 8u : 0u);
    EXPECT_EQ(s.single.empty(), i != 14);
  }
}

TEST(BenchRefreshPreviews, AQueueRefilledEveryFrameReachesEveryHit) {
  StepPreviewQueue queue;
  const tm::Sound sound{};
  std::set<int> taken;
  for (int frame = 0; frame < 8; ++frame) {
    queue.clear();
    for (int i = 0; i < StepPreviewQueue::kSteps; ++i) queue.put(i, sound, nullptr, 0);
    taken.insert(queue.take());
    taken.insert(queue.take());
  }
  EXPECT_EQ(taken.size(), 16u);
  queue.clear();
  queue.put(3, sound, nullptr, 0);
  queue.put(9, sound, nullptr, 0);
  queue.put(20, sound, nullptr, 0);
  queue.startFrom(5);
  EXPECT_EQ(queue.take(), 9);
  EXPECT_EQ(queue.take(), 3);
  EXPECT_EQ(queue.take(), -1);
}

}  // namespace
}  // namespace tavi
