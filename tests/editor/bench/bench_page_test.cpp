// The bench page's layout, cut from page rectangles of several sizes.
#include <gtest/gtest.h>

#include "editor/bench/bench_page.h"
#include "tests/ui/headless_ui.h"
#include "ui/text.h"

namespace tavi {
namespace {

struct Rects {
  const BenchPage& p;
  std::vector<std::pair<const char*, ui::Rect>> all() const {
    return {{"hitsPanel", p.hitsPanel},       {"anatomyPanel", p.anatomyPanel},   {"groovePanel", p.groovePanel},
            {"hitsTitleRow", p.hitsTitleRow}, {"grooveTitleRow", p.grooveTitleRow}, {"trackRowsArea", p.trackRowsArea},
            {"addTrackRow", p.addTrackRow},   {"ratePill", p.ratePill},           {"hitsContent", p.hitsContent},
            {"mainView", p.mainView},         {"chainRow", p.chainRow},           {"drawerArea", p.drawerArea},
            {"velocityStrip", p.velocityStrip}};
  }
};

TEST(BenchPageLayout, RegionsFollowTheRowsTheStagesAndTheDrawer) {
  ui::testing::HeadlessUi ui;
  struct Case {
    const char* name;
    ui::Rect page;
    int tracks;
    int drawerEntries;
    bool stage;
    float groove;    // groove panel height
    float addRow;    // "+ TRACK" row height
    float rowsArea;  // track rows height
    float chain;
    float drawer;
    float main;
  };
  // 900 x 600 with 3 tracks: the groove panel takes 40 + 4 rows, the hits
  // panel 40 + 108, the anatomy content 328 - 40 = 288, less velocity 54,
  // gap, chain, gap.
  const Case cases[] = {
      {"three tracks", {0, 0, 900, 600}, 3, 0, false, 104, 16, 48, 16, 0, 198},
      // Short of the main view's 148: the track rows give it what it lacks.
      {"eight tracks: no add row", {0, 0, 900, 600}, 8, 0, false, 154, 0, 114, 16, 0, 148},
      {"no track keeps one row", {0, 0, 900, 600}, 0, 0, false, 72, 16, 16, 16, 0, 230},
      {"a stage makes the chain row tall", {0, 0, 900, 600}, 3, 0, true, 104, 16, 48, 62, 0, 152},
      {"a few drawer rows", {0, 0, 900, 600}, 3, 2, false, 104, 16, 48, 16, 32, 156},
      // The drawer takes at most half of what the main view leaves it, and
      // the track rows give way down to one.
      {"the drawer takes at most half", {0, 0, 900, 600}, 3, 16, false, 72, 16, 16, 16, 135, 125},
      // Too short for any card: all of them are left out.
      {"a tiny page", {10, 10, 300, 100}, 3, 16, true, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BenchPage p;
    p.pageRect = c.page;
    p.trackRows.resize(static_cast<std::size_t>(c.tracks));
    p.drawer.entries.resize(static_cast<std::size_t>(c.drawerEntries));
    p.chain.present[tm::chainstage::Drive] = c.stage;
    ui.frame([&] { p.layout(); });
    EXPECT_FLOAT_EQ(p.groovePanel.h, c.groove);
    EXPECT_FLOAT_EQ(p.addTrackRow.h, c.addRow);
    EXPECT_FLOAT_EQ(p.trackRowsArea.h, c.rowsArea);
    EXPECT_FLOAT_EQ(p.chainRow.h, c.chain);
    EXPECT_FLOAT_EQ(p.drawerArea.h, c.drawer);
    EXPECT_FLOAT_EQ(p.mainView.h, c.main);
    for (const auto& [name, r] : Rects{p}.all()) {
      EXPECT_GE(r.w, 0.0f) << name;
      EXPECT_GE(r.h, 0.0f) << name;
    }
    if (c.groove == 0.0f) continue;
    // Stacked top to bottom, never overlapping.
    EXPECT_LE(p.hitsPanel.y + p.hitsPanel.h, p.anatomyPanel.y + 1e-3f);
    EXPECT_LE(p.anatomyPanel.y + p.anatomyPanel.h, p.groovePanel.y + 1e-3f);
    EXPECT_FLOAT_EQ(p.groovePanel.y + p.groovePanel.h, c.page.y + c.page.h);
  }
}

// A short page gives its main view what it lacks of its wanted height (148
// for the drum, the sampler's own): the track rows first, down to one, then
// the hits down to their smallest; the anatomy never grows past its want.
TEST(BenchPageLayout, AShortPageGivesTheMainViewTrackRowsThenHits) {
  ui::testing::HeadlessUi ui;
  struct Case {
    const char* name;
    float height;
    int tracks;
    bool stage, sampler;
    float groove, hits, main;  // the groove card's height, the hits' and the main view's
  };
  const Case cases[] = {
      {"room enough: nothing given", 600, 3, false, true, 104, 108, 198},
      {"the drum takes what it lacks from the track rows", 600, 8, true, false, 108, 108, 148},
      {"the sampler too", 600, 8, false, true, 158, 108, 144},
      {"then the hits give, down to their smallest", 500, 8, true, false, 56, 68, 140},
      // Still under the drum's least (116): the groove card is left out.
      {"then the groove is left out", 440, 8, true, false, 0, 68, 146},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BenchPage p;
    p.pageRect = {0, 0, 900, c.height};
    p.trackRows.resize(static_cast<std::size_t>(c.tracks));
    p.chain.present[tm::chainstage::Drive] = c.stage;
    p.showAnatomy = !c.sampler;
    p.showSampler = c.sampler;
    ui.frame([&] { p.layout(); });
    EXPECT_FLOAT_EQ(p.groovePanel.h, c.groove);
    EXPECT_FLOAT_EQ(p.hitsContent.h, c.hits);
    EXPECT_FLOAT_EQ(p.mainView.h, c.main);
    EXPECT_FLOAT_EQ(p.hitsPanel.y + p.hitsPanel.h + 10, p.anatomyPanel.y);
    if (c.groove > 0.0f) {
      EXPECT_FLOAT_EQ(p.anatomyPanel.y + p.anatomyPanel.h + 10, p.groovePanel.y);
    }
  }
}

TEST(BenchPageLayout, TheRatePillFollowsTheHitsTitleAndAnEmptyLabelHasNone) {
  ui::testing::HeadlessUi ui;
  BenchPage p;
  p.pageRect = {20, 30, 900, 600};
  ui.frame([&] { p.layout(); });
  EXPECT_EQ(p.ratePill.w, 0.0f);
  EXPECT_EQ(p.ratePill.h, 0.0f);

  p.rateLabel = "1/16";
  p.hitsTitle = "Kick / base";
  float title = 0.0f;
  ui.frame([&] {
    p.layout();
    title = ui::measureText("Kick / base", ui::TextRole::Title).x;
  });
  EXPECT_FLOAT_EQ(p.ratePill.x, p.hitsTitleRow.x + title + 12);
  EXPECT_FLOAT_EQ(p.ratePill.w, 46);
  EXPECT_FLOAT_EQ(p.ratePill.h, 18);
  EXPECT_FLOAT_EQ(p.ratePill.y, p.hitsTitleRow.y + 3);
}

}  // namespace
}  // namespace tavi
