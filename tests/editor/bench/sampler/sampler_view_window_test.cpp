// The sampler page in the program's window: records and recording callbacks
// set by the test on the bench page's sampler view, pushed pointer input,
// and pictures of a sample in window and slice mode and of a granular sound.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/editor/bench/bench_window.h"
#include "tests/editor/bench/sampler/sampler_dress.h"
#include "tests/ui/test_window.h"
#include "tests/ui/window_grab.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::page;

constexpr float kSeconds = 1.2f;
constexpr int kTakeFrames = 52920;  // at 44.1 kHz

SamplerView& sampler(EditorHarness& h) { return page(h).sampler; }

// The sampler in place of the anatomy, with one track row so that it has the
// room of a small kit.
void showSampler(EditorHarness& h) {
  page(h).showAnatomy = false;
  page(h).showSampler = true;
  page(h).trackRows.resize(1);
  page(h).drawer.entries.clear();  // the drum's faders would take the sampler's room
  page(h).drawer.setEntries();
}

// A point of the sample panel's content: a fraction of the sample across, a
// share of the height down.
EditorHarness::Where onWave(float fraction, float height) {
  return [fraction, height](EditorHarness& h) {
    const ui::Rect c = sampler(h).samplePanel.contentRect();
    return testing::pixel(ImVec2(c.x + c.w * fraction, c.y + c.h * height));
  };
}

TEST(SamplerViewWindow, PushedDragsOnTheStartEdgeReachTheCallbacks) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const std::vector<float> take = testing::recordedTake(kTakeFrames);
  EditorHarness h({});
  SamplerView& v = sampler(h);
  // After the first frame, whose refresh shows the project's own sound.
  h.then([&](EditorHarness& e) {
    showSampler(e);
    testing::dressWindowSound(v, take, kSeconds);
  });
  const int start = testing::paramOf(tm::MachineKind::Sample, "start");
  std::vector<float> starts;
  int others = 0, heard = 0;
  v.samplePanel.onParamChanged = [&](int p, float value) {
    if (p == start)
      starts.push_back(value);
    else
      ++others;
  };
  v.amp.onHear = [&] { ++heard; };
  // A short drag to the right, then one past the end of the window.
  h.wait(3).drag(onWave(0.12f, 0.6f), 60, 0, 6);
  h.pause(0.5);
  float afterFirst = 0.0f;
  h.then([&](EditorHarness&) { afterFirst = starts.empty() ? 0.0f : starts.back(); });
  h.drag([](EditorHarness& e) {
    const SampleView& p = sampler(e).samplePanel;
    const ui::Rect c = p.contentRect();
    return testing::pixel(ImVec2(c.x + c.w * p.params[0].value, c.y + c.h * 0.6f));
  }, 700, 0, 10);
  h.shoot("sampler_start_edge_dragged");
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  const ui::Rect c = v.samplePanel.contentRect();
  ASSERT_GE(starts.size(), 2u);
  // The press writes nothing; the edge follows the pointer from where it was pressed.
  EXPECT_NEAR(afterFirst, (std::floor(c.x + c.w * 0.12f) + 60.0f - c.x) / c.w, 1e-4f)
      << "the edge follows the pointer";
  EXPECT_FLOAT_EQ(starts.back(), 0.78f - 0.001f) << "and stops short of the end";
  EXPECT_EQ(others, 0) << "only the start moved";
  EXPECT_EQ(heard, 0) << "the sample panel's drags do not reach the lanes";
}

TEST(SamplerViewWindow, PicturesOfTheThreeKinds) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const std::vector<float> take = testing::recordedTake(kTakeFrames);
  const std::vector<float> markers = {0.0f, 0.25f, 0.5f, 0.75f};
  struct Shot {
    const char* name;
    std::function<void(SamplerView&)> dress;
    EditorHarness::Options options;
  };
  const EditorHarness::Options large{.audio = testing::failingAudio, .args = {}, .scale = 1.5f, .width = 640, .height = 760};
  const Shot shots[] = {
      {"sampler_window_mode", [&](SamplerView& v) { testing::dressWindowSound(v, take, kSeconds); }, {}},
      {"sampler_slice_mode", [&](SamplerView& v) { testing::dressSliceSound(v, take, kSeconds, markers, 1.0f); }, {}},
      {"sampler_granular", [&](SamplerView& v) { testing::dressGranularSound(v, take, kSeconds); }, {}},
      {"sampler_slice_mode_scale150",
       [&](SamplerView& v) { testing::dressSliceSound(v, take, kSeconds, markers, 2.0f); }, large},
  };
  for (const Shot& shot : shots) {
    EditorHarness h(shot.options);
    h.then([&](EditorHarness& e) {
      showSampler(e);
      shot.dress(sampler(e));
    });
    // Over the wave's body, so that the window mode shows its gain readout.
    h.wait(3).pointAt(onWave(0.45f, 0.55f)).wait(2).shoot(shot.name);
    EXPECT_EQ(h.run(), 0);
    ASSERT_TRUE(h.finished()) << shot.name;
    const SamplerView& v = sampler(h);
    const float s = shot.options.scale;
    EXPECT_FLOAT_EQ(v.amp.frame.h, 56.0f * s) << shot.name << ": the lanes keep their height";
    EXPECT_GT(v.samplePanel.contentRect().h, 32.0f * s) << shot.name << ": and the wave has room under the pills";
  }
}

// The page alone at 150 %, with room for every block: sizes, strokes and
// text scale together.
TEST(SamplerViewWindow, ThePagesAloneAtOneAndAHalf) {
  ui::testing::TestWindow window(1000, 1180, 1.5f);
  TAVI_REQUIRE_WINDOW(window);
  const std::vector<float> take = testing::recordedTake(kTakeFrames);
  const std::vector<float> markers = {0.0f, 0.2f, 0.45f, 0.7f};
  SamplerView sliced, granular;
  testing::dressSliceSound(sliced, take, kSeconds, markers, 2.0f);
  testing::dressGranularSound(granular, take, kSeconds);
  ui::testing::FramePixels frame;
  for (int i = 0; i < 3; ++i)
    frame = window.render([&](ImDrawList*) {
      sliced.draw(ui::Rect{20, 20, 960, 560});
      granular.draw(ui::Rect{20, 600, 960, 560});
    });
  ASSERT_TRUE(ui::testing::saveScreenshot(frame, "sampler_pages_scale150"));
  EXPECT_FLOAT_EQ(sliced.amp.frame.h, 84.0f);
  EXPECT_FLOAT_EQ(granular.grains.frame.h, 66.0f);
}

}  // namespace
}  // namespace tavi
