// The samples page's grid in the program's window at a small window, a
// laptop's screen at 150 % and the default window: each cell holds its
// number and name on two lines with nothing past its edges, and where eight
// rows do not fit the grid scrolls, by the wheel and by its scroll bar.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "editor/pages/samples_view.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/window_screens.h"
#include "ui/text.h"
#include "ui/ui_context.h"

namespace tavi {
namespace {

using testing::EditorHarness;

struct GridText {
  ui::Rect box;
  std::string shown;
};

struct GridScreen {
  float scale;
  int width, height;  // pixels
  const char* name;
  bool scrolls;
};

bool boxInside(const ui::Rect& in, const ui::Rect& r) {
  constexpr float e = 0.5f;
  return in.x >= r.x - e && in.y >= r.y - e && in.x + in.w <= r.x + r.w + e && in.y + in.h <= r.y + r.h + e;
}

// Every text drawn over a visible cell lies inside that cell; every visible
// cell holds two lines of captions.
void checkCells(EditorHarness& e, const std::vector<GridText>& texts) {
  const SamplesView& v = e.view().samplesView();
  const ui::Rect grid = v.gridRect();
  const float s = ui::currentScale();
  int shown = 0;
  for (int i = 0; i < 64; ++i) {
    const ui::Rect cell = v.cellRect(i);
    if (cell.y < grid.y || cell.y + cell.h > grid.y + grid.h) continue;  // scrolled (partly) out
    ++shown;
    EXPECT_GE(cell.h, 2 * 10.0f * s - 0.01f) << "slot " << i;
    EXPECT_LE(cell.x + cell.w, grid.x + grid.w + 0.01f) << "slot " << i;
    for (const GridText& t : texts) {
      const float cx = t.box.x + t.box.w / 2, cy = t.box.y + t.box.h / 2;
      if (ui::contains(cell, cx, cy)) {
        EXPECT_TRUE(boxInside(t.box, cell)) << "slot " << i << ": " << t.shown;
      }
    }
  }
  EXPECT_GE(shown, 8) << "at least a row of cells shows whole";
}

TEST(SamplesGridWindow, CellsHoldTwoLinesAndTheGridScrollsWhereTheyDoNotFit) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const GridScreen screens[] = {{1.0f, 800, 600, "samples_800x600", true},
                                {1.5f, 1366, 768, "samples_1366x768_scale150", true},
                                {1.0f, 480, 360, "samples_minimum_480x360", true},
                                {1.0f, 960, 940, "samples_default", false}};
  std::vector<GridText> texts;
  std::optional<ui::Rect> rail;
  ui::setTextProbe([&](const ui::Rect& box, std::string_view shown) {
    texts.push_back({box, std::string(shown)});
    if (shown == "SAMPLES" && (!rail || box.y < rail->y)) rail = box;
  });
  for (const GridScreen& screen : screens) {
    SCOPED_TRACE(screen.name);
    EditorHarness h(testing::screenOptions(screen.scale, screen.width, screen.height));
    float before = 0.0f;  // the scroll before the thumb's drag
    rail.reset();
    testing::resizeWindow(h.wait(2), screen.width, screen.height);
    h.wait(3).click([&rail](EditorHarness&) {
      const ui::Rect r = rail.value_or(ui::Rect{});
      return ImVec2(std::floor(r.x + r.w / 2), std::floor(r.y + r.h / 2));
    });
    h.until([](EditorHarness& e) { return e.view().page() == 1; }).wait(2);
    h.then([&texts](EditorHarness&) { texts.clear(); }).then([&](EditorHarness& e) {
      EXPECT_EQ(e.lastFrame.viewport.w, screen.width);
      EXPECT_EQ(e.lastFrame.viewport.h, screen.height);
      checkCells(e, texts);
      const ui::ScrollPosition& scroll = e.view().samplesView().gridScroll();
      EXPECT_EQ(scroll.maxY > 0.0f, screen.scrolls);
      EXPECT_EQ(scroll.bar.h > 0.0f, screen.scrolls) << "a scroll bar shows where the grid scrolls";
    });
    h.shoot(std::string(screen.name) + "_top");
    if (screen.scrolls) {
      // The wheel over the grid, until its last row shows.
      h.pointAt([](EditorHarness& e) {
        const ui::Rect g = e.view().samplesView().gridRect();
        return ImVec2(std::floor(g.x + g.w / 3), std::floor(g.y + g.h / 2));
      });
      h.until([](EditorHarness& e) {
        const ui::ScrollPosition& scroll = e.view().samplesView().gridScroll();
        if (scroll.y >= scroll.maxY - 0.5f) return true;
        testing::pushWheelNotch(e, -1.0f);
        return false;
      });
      h.wait(2).then([&texts](EditorHarness&) { texts.clear(); }).then([&](EditorHarness& e) {
        const SamplesView& v = e.view().samplesView();
        const ui::Rect last = v.cellRect(63), grid = v.gridRect();
        EXPECT_LE(last.y + last.h, grid.y + grid.h + 0.5f) << "the last row shows whole";
        checkCells(e, texts);
      });
      h.shoot(std::string(screen.name) + "_end");
      // The scroll bar's thumb, dragged to the top.
      h.then([&before](EditorHarness& e) { before = e.view().samplesView().gridScroll().y; });
      h.drag([](EditorHarness& e) {
        const ui::Rect bar = e.view().samplesView().gridScroll().bar;
        return ImVec2(std::floor(bar.x + bar.w / 2), std::floor(bar.y + bar.h - 4));
      }, 0, -200, 8);
      h.then([&before](EditorHarness& e) {
        EXPECT_GT(before, 0.0f);
        EXPECT_LT(e.view().samplesView().gridScroll().y, before) << "the thumb's drag scrolls the grid back";
      });
    }
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(h.finished());
  }
  ui::setTextProbe({});
}

}  // namespace
}  // namespace tavi
