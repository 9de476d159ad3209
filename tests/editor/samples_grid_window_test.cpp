// The samples page's grid in the program's window at a small window, a
// laptop's screen at 150 % and the default window: each cell holds its
// number and name on two lines with nothing past its edges, and where eight
// rows do not fit the grid scrolls, by the wheel and by its scroll bar. The
// toolbar wraps in narrow windows, and the page scrolls in the least ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/pages/samples_view.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/window_screens.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/widgets/buttons.h"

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

// Records every text drawn, and where the page rail's "SAMPLES" is.
void probeTexts(std::vector<GridText>& texts, std::optional<ui::Rect>& rail) {
  ui::setTextProbe([&texts, &rail](const ui::Rect& box, std::string_view shown) {
    texts.push_back({box, std::string(shown)});
    if (shown == "SAMPLES" && (!rail || box.y < rail->y)) rail = box;
  });
}

// Gives the window its size, then clicks the rail's "SAMPLES" and waits for the page.
void openSamplesPage(EditorHarness& h, int width, int height, std::optional<ui::Rect>& rail) {
  rail.reset();
  testing::resizeWindow(h.wait(2), width, height);
  h.wait(3).click([&rail](EditorHarness&) {
    const ui::Rect r = rail.value_or(ui::Rect{});
    return ImVec2(std::floor(r.x + r.w / 2), std::floor(r.y + r.h / 2));
  });
  h.until([](EditorHarness& e) { return e.view().page() == 1; }).wait(2);
}

// The wheel in the margin right of the page, a notch at a time to its end:
// on the way the preview strip shows whole at its full height, and at the
// end the macros strip does (the least windows hold not both at once).
void scrollToTheEnd(EditorHarness& h, const std::string& name) {
  h.then([](EditorHarness& e) {
    const PageScroll& scroll = e.view().samplesScroll();
    EXPECT_GT(scroll.range, 0.0f) << "the least window is shorter than the page";
    EXPECT_EQ(scroll.offset, 0.0f);
  });
  h.pointAt([](EditorHarness& e) {
    const ui::Rect r = e.view().samplesScroll().region;
    return ImVec2(std::floor(r.x + r.w + 2 * ui::currentScale()), std::floor(r.y + r.h / 2));
  });
  // The steps run after this returns: what they count lives with them.
  struct Travel {
    int notches = 0;
    bool previewWhole = false;
  };
  auto travel = std::make_shared<Travel>();
  h.until([travel](EditorHarness& e) {
    const PageScroll& scroll = e.view().samplesScroll();
    const ui::Rect preview = e.view().samplesView().previewRect();
    if (std::fabs(preview.h - 110 * ui::currentScale()) < 0.01f && boxInside(preview, scroll.region))
      travel->previewWhole = true;
    if (scroll.offset >= scroll.range || ++travel->notches > 40) return true;
    testing::pushWheelNotch(e, -1.0f);
    return false;
  });
  h.wait(2).then([travel](EditorHarness& e) {
    const PageScroll& scroll = e.view().samplesScroll();
    const float s = ui::currentScale();
    EXPECT_EQ(scroll.offset, scroll.range) << "the wheel reached the end";
    EXPECT_TRUE(travel->previewWhole) << "the whole preview strip came into view";
    EXPECT_TRUE(boxInside(e.view().macrosCard(), scroll.region)) << "the macros strip shows whole at the end";
    EXPECT_NEAR(e.view().macrosCard().h, 118 * s, 0.01f);
  });
  h.shoot(name + "_end");
}

TEST(SamplesGridWindow, CellsHoldTwoLinesAndTheGridScrollsWhereTheyDoNotFit) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const GridScreen screens[] = {{1.0f, 800, 600, "samples_800x600", true},
                                {1.5f, 1366, 768, "samples_1366x768_scale150", true},
                                {1.0f, 480, 360, "samples_minimum_480x360", true},
                                {1.0f, 960, 940, "samples_default", false}};
  std::vector<GridText> texts;
  std::optional<ui::Rect> rail;
  probeTexts(texts, rail);
  for (const GridScreen& screen : screens) {
    SCOPED_TRACE(screen.name);
    EditorHarness h(testing::screenOptions(screen.scale, screen.width, screen.height));
    float before = 0.0f;  // the scroll before the thumb's drag
    openSamplesPage(h, screen.width, screen.height, rail);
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

// The toolbar over narrow windows at both scales: every button keeps its
// label whole at the normal text size, inside the page, apart from the
// others, above the grid; where one row does not hold them, they wrap. In
// the least window at each scale the page is taller than the window: the
// wheel beside it scrolls it to its end, past the whole preview strip to the
// whole macros strip.
TEST(SamplesGridWindow, ToolbarWrapsAndTheLeastWindowScrollsToThePreviewAndMacros) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  struct Screen {
    float scale;
    int width, height;
    bool oneRow;
    bool least = false;  // the program's least window at this scale
  };
  const Screen screens[] = {{1.0f, 480, 360, false, true}, {1.0f, 560, 420, true}, {1.5f, 720, 540, false, true},
                            {1.5f, 800, 600, false},       {1.5f, 960, 720, true},  {1.5f, 1366, 768, true}};
  const char* labels[] = {"Load WAV...", "Assign to track...", "Tags: All", "Edit tags...", "Split hit / body"};
  std::vector<GridText> texts;
  std::optional<ui::Rect> rail;
  probeTexts(texts, rail);
  for (const Screen& screen : screens) {
    const std::string name = "samples_toolbar_" + std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                             (screen.scale > 1.0f ? "_scale150" : "");
    SCOPED_TRACE(name);
    EditorHarness h(testing::screenOptions(screen.scale, screen.width, screen.height));
    openSamplesPage(h, screen.width, screen.height, rail);
    h.then([&texts](EditorHarness&) { texts.clear(); }).then([&](EditorHarness& e) {
      const SamplesView& v = e.view().samplesView();
      const float s = ui::currentScale();
      const float textHeight = ui::measureText("A", ui::TextRole::Body).y;
      const ui::Rect bar = v.toolbarRect();
      EXPECT_LE(bar.x + bar.w, static_cast<float>(screen.width) + 0.5f);
      EXPECT_LE(bar.y + bar.h, v.gridRect().y + 0.5f) << "the grid starts under the toolbar";
      std::vector<float> rows;
      for (int i = 0; i < SamplesView::kToolbarButtons; ++i) {
        SCOPED_TRACE(labels[i]);
        const ui::Rect b = v.toolbarButton(i);
        EXPECT_GE(b.w, ui::buttonSize(labels[i], ui::ButtonStyle{}).x - 0.5f) << "a button narrower than its label";
        EXPECT_TRUE(boxInside(b, bar));
        for (int j = 0; j < i; ++j) {
          const ui::Rect o = v.toolbarButton(j);
          EXPECT_FALSE(b.x < o.x + o.w && o.x < b.x + b.w && b.y < o.y + o.h && o.y < b.y + b.h) << labels[j];
        }
        if (std::find(rows.begin(), rows.end(), b.y) == rows.end()) rows.push_back(b.y);
        int shown = 0;
        for (const GridText& t : texts) {
          if (t.shown != labels[i]) continue;
          ++shown;
          EXPECT_NEAR(t.box.h, textHeight, 0.01f) << "its label at the normal size";
          EXPECT_TRUE(boxInside(t.box, b));
        }
        EXPECT_EQ(shown, 1) << "its label shown whole once";
      }
      EXPECT_EQ(rows.size() == 1, screen.oneRow) << rows.size() << " rows at scale " << s;
    });
    h.shoot(name);
    if (screen.least) scrollToTheEnd(h, name);
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(h.finished());
  }
  ui::setTextProbe({});
}

}  // namespace
}  // namespace tavi
