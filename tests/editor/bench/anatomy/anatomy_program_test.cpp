// The anatomy view and the parameter drawer in the running program: with
// layouts, fader entries and recording callbacks set by the test, pushed
// pointer input reaches them through the bench page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/editor/bench/anatomy/anatomy_scene.h"
#include "tests/editor/bench/bench_window.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::page;

FaderEntry levelEntry(const char* id, const char* label, float value) {
  FaderEntry e;
  e.param = testing::drumParam(id);
  e.label = label;
  e.unit = "%";
  e.displayLow = 0.0f;
  e.displayHigh = 100.0f;
  e.value = value;
  e.base = value;
  return e;
}

TEST(AnatomyProgram, AHandleDragTheDrumAndAFaderReachTheirCallbacks) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  h.host().running.store(0);
  BenchPage& p = page(h);
  // The scene is laid over the page after the first frame, whose refresh
  // fills it from the project.
  std::unique_ptr<testing::AnatomyScene> scene;
  h.then([&](EditorHarness&) {
    scene = std::make_unique<testing::AnatomyScene>(p.anatomy);
    p.showAnatomy = true;
    p.showDrawer = true;
    p.drawer.entries = {levelEntry("exc1_level", "hit level", 1.0f), levelEntry("exc2_level", "hit 2 level", 0.6f)};
    p.drawer.setEntries();
  });

  testing::CallLog log{&h, {}};
  std::vector<std::pair<int, float>> hitChanges;
  p.anatomy.graphs[0].onParamChanged = [&](int param, float value) { hitChanges.emplace_back(param, value); };
  p.anatomy.graphs[0].onGestureEnd = [&] { log.add("gesture end"); };
  p.anatomy.onHear = [&] { log.add("hear"); };
  std::vector<std::pair<int, float>> faderChanges;
  p.drawer.onParamChanged = [&](int param, float value) { faderChanges.emplace_back(param, value); };

  auto lengthHandle = [](EditorHarness& e) {
    NodeGraph& g = page(e).anatomy.graphs[0];
    const int i = testing::handleOfKind(g.handles, NodeGraph::HandleKind::Length);
    return testing::pixel(*g.handlePoint(i));
  };
  auto drum = [](EditorHarness& e) { return testing::centreOf(page(e).anatomy.drumBox()); };
  auto fader = [](EditorHarness& e) {
    const SlotFader& f = page(e).drawer.faders[1];
    return testing::pixel(ImVec2(f.rect.x + 100, f.rect.y + f.rect.h / 2));
  };
  h.wait(3).shoot("anatomy_in_program");
  h.drag(lengthHandle, 40, 0, 6);
  h.click(drum);
  h.drag(fader, 765, 0, 5);  // past the bar's right end, still inside the window
  h.wait(2);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  ASSERT_FALSE(hitChanges.empty());
  EXPECT_EQ(hitChanges.back().first, testing::drumParam("exc1_decay"));
  EXPECT_GT(hitChanges.back().second, 0.12f) << "dragged right, the hit lasts longer";
  EXPECT_EQ(log.names(), (std::vector<std::string>{"gesture end", "hear"}));
  ASSERT_FALSE(faderChanges.empty());
  EXPECT_EQ(faderChanges.back(), std::make_pair(testing::drumParam("exc2_level"), 1.0f)) << "past the end: the maximum";
  for (const auto& [param, value] : faderChanges) {
    EXPECT_EQ(param, testing::drumParam("exc2_level")) << "only the dragged fader moves, not the row above it";
  }
  EXPECT_GT(p.drawerArea.h, 0.0f);
}

}  // namespace
}  // namespace tavi
