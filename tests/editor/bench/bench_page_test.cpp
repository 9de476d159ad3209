// The bench page's layout, cut from page rectangles of several sizes.
#include <gtest/gtest.h>

#include "editor/bench/bench_page.h"
#include "tests/ui/headless_ui.h"
#include "ui/draw/text.h"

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
      // Every row shows; the hits give the anatomy what its graphs lack (148).
      {"eight tracks: no add row", {0, 0, 900, 600}, 8, 0, false, 168, 0, 128, 16, 0, 148},
      {"no track keeps one row", {0, 0, 900, 600}, 0, 0, false, 72, 16, 16, 16, 0, 230},
      {"a stage makes the chain row tall", {0, 0, 900, 600}, 3, 0, true, 104, 16, 48, 62, 0, 152},
      {"a few drawer rows", {0, 0, 900, 600}, 3, 2, false, 104, 16, 48, 16, 32, 156},
      // The drawer takes at most half of the anatomy content, and the card
      // keeps the main view's least under it: the page runs past 600.
      {"the drawer takes at most half", {0, 0, 900, 600}, 3, 16, false, 104, 16, 48, 16, 158, 148},
      // Too short for any card: every card keeps its least, nothing is left out.
      {"a tiny page", {10, 10, 300, 100}, 3, 16, true, 104, 16, 48, 62, 158, 148},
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
    // Stacked top to bottom 10 apart, never overlapping; the groove at the
    // page's foot, or past it in a page too short for the cards.
    EXPECT_FLOAT_EQ(p.hitsPanel.y, c.page.y);
    EXPECT_FLOAT_EQ(p.hitsPanel.y + p.hitsPanel.h + 10, p.anatomyPanel.y);
    EXPECT_FLOAT_EQ(p.anatomyPanel.y + p.anatomyPanel.h + 10, p.groovePanel.y);
    if (p.leastHeight() <= c.page.h) {
      EXPECT_FLOAT_EQ(p.groovePanel.y + p.groovePanel.h, c.page.y + c.page.h);
    } else {
      EXPECT_GT(p.groovePanel.y + p.groovePanel.h, c.page.y + c.page.h);
    }
  }
}

AnatomyNeeds drum(bool secondHit, bool stage) {
  return AnatomyNeeds{AnatomyNeeds::View::Drum, secondHit, stage, secondHit ? 2 : 1};
}

// The anatomy card takes the most that any of the page's tracks needs: the
// hits give it what its graphs want, down to their least, and a page too
// short for the cards' least heights keeps them all at their least.
TEST(BenchPageLayout, TheAnatomyTakesWhatTheNeediestTrackWants) {
  ui::testing::HeadlessUi ui;
  struct Case {
    const char* name;
    float height;
    AnatomyNeeds other;  // the second of three tracks; the first, current, is a plain drum
    float hits, anatomy;
  };
  const AnatomyNeeds sampler{AnatomyNeeds::View::Sampler, false, false, 6};
  const Case cases[] = {
      // The current drum alone: 40 + 54 + 10 + 16 + 10 + 148 + its level fader 16 + 10.
      {"room enough: the hits take their share", 600, drum(false, false), 148, 328},
      // Two hits and a stage want 490: the hits give what they can, down to 108.
      {"the hits give way to a track with two hits", 700, drum(true, true), 108, 468},
      {"a page too short keeps that track's least", 600, drum(true, true), 108, 426},
      // The sampler's own least, 144, with its drawer of six faders.
      {"a sample track", 600, sampler, 108, 380},
      {"a tall page gives the rest to the anatomy", 1000, drum(true, true), 148, 728},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BenchPage p;
    p.pageRect = {0, 0, 900, c.height};
    p.trackRows.resize(3);
    p.trackRows[0].needs = drum(false, false);
    p.trackRows[1].needs = c.other;
    p.drawer.entries.resize(1);
    ui.frame([&] { p.layout(); });
    EXPECT_FLOAT_EQ(p.hitsPanel.h, c.hits);
    EXPECT_FLOAT_EQ(p.anatomyPanel.h, c.anatomy);
    EXPECT_FLOAT_EQ(p.groovePanel.h, 104);
  }
}

// Whichever track is current, no card moves: the views of a drum with two
// hits and a stage, of a sampler and of a plain drum take the same cards.
TEST(BenchPageLayout, TheCardsStayWhenTheCurrentTrackChanges) {
  ui::testing::HeadlessUi ui;
  const AnatomyNeeds tracks[] = {drum(false, false), drum(true, true), {AnatomyNeeds::View::Sampler, false, false, 9}};
  for (const float height : {500.0f, 700.0f, 1100.0f}) {
    SCOPED_TRACE(height);
    std::vector<std::array<ui::Rect, 3>> seen;
    for (const AnatomyNeeds& current : tracks) {
      BenchPage p;
      p.pageRect = {0, 0, 900, height};
      for (const AnatomyNeeds& t : tracks) p.trackRows.emplace_back().needs = t;
      // The views as the sync leaves them for the current track.
      p.showAnatomy = current.view == AnatomyNeeds::View::Drum;
      p.showSampler = current.view == AnatomyNeeds::View::Sampler;
      p.anatomy.hasSecondHit = current.secondHit;
      p.chain.present[tm::chainstage::Filter] = current.chainStage;
      p.drawer.entries.resize(static_cast<std::size_t>(current.drawerRows));
      ui.frame([&] { p.layout(); });
      seen.push_back({p.hitsPanel, p.anatomyPanel, p.groovePanel});
    }
    for (const auto& cards : seen)
      for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_FLOAT_EQ(cards[i].y, seen[0][i].y) << "card " << i;
        EXPECT_FLOAT_EQ(cards[i].h, seen[0][i].h) << "card " << i;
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
