// The editor's page in the program's window over a grid of window sizes, at
// scales 1 and 1.5: the demo as shipped, then a full page (the demo's drum
// with a chain stage and then a second hit, a sample track added, six
// destinations on the first macro), then eight tracks. Every card is drawn
// whole at its least height or more, apart from the others, with its title and
// texts inside it; where the cards are taller than the window, the region
// under the header scrolls, and scrolled to its end shows the macros strip
// with the bar's thumb at the bottom. The program runs on an X server of the
// test's own, large enough for the largest window.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/editor/full_page.h"
#include "tests/ui/own_screen.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/widgets/scroll_bar.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::fillPage;
using testing::inside;
using testing::page;

struct Size {
  int w, h;  // interface units
};
constexpr Size kGrid[] = {{480, 360}, {640, 480}, {800, 600}, {1000, 800}, {1366, 768}, {960, 940}, {1920, 1200}};

struct Text {
  ui::Rect box;
  std::string shown;
};

// One screen for the process, as large as the largest window at 150 %: SDL
// keeps the display it first opened until the process ends.
bool onOwnScreen() {
  static ui::testing::OwnScreen screen(2900, 1820);
  if (screen.display().empty()) return false;
  setenv("DISPLAY", screen.display().c_str(), 1);
  setenv("TAVI_UI_SCALE", "1", 1);
  return true;
}

// Each test on the process's screen, the program's clock steady.
class PageLayoutWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
    ASSERT_TRUE(onOwnScreen()) << "the test's X server did not start";
  }
  static EditorHarness::Options steady(float scale = 1.0f) {
    EditorHarness::Options o;
    o.scale = scale;
    o.frameSeconds = 0.1;
    return o;
  }
};

bool overlap(const ui::Rect& a, const ui::Rect& b) {
  constexpr float e = 0.01f;
  return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An eighth track, a granular one.
void addEighthTrack(EditorHarness& e) {
  tm::EditCommand add;
  add.kind = tm::EditKind::AddTrack;
  add.index = static_cast<std::uint32_t>(tm::MachineKind::Granular);
  e.view().applyEdit(add);
  e.view().setCurrentTrack(0);
  e.view().benchController().refresh();
}

enum class Content { Demo, OneHit, TwoHits, EightTracks };
const char* nameOf(Content c) {
  switch (c) {
    case Content::Demo:
      return "the demo";
    case Content::OneHit:
      return "full, one hit";
    case Content::TwoHits:
      return "full, two hits";
    case Content::EightTracks:
      return "eight tracks";
  }
  return "";
}

struct Check {
  float scale;
  Size size;
  Content content;
  std::vector<Text> texts;
};

// The cards of the page, with the least height each keeps.
struct Card {
  const char* title;
  ui::Rect rect;
  float least;
};
std::vector<Card> cardsOf(EditorHarness& e, const std::string& hitsTitle) {
  const BenchPage& p = page(e);
  const float s = ui::currentScale();
  return {{hitsTitle.c_str(), p.hitsPanel, 108 * s},
          {"Anatomy", p.anatomyPanel, p.anatomyLeast()},
          {"Groove", p.groovePanel, p.grooveHeight()},
          {"Macros", e.view().macrosCard(), 118 * s}};
}

// What one frame of the grid shows, checked.
void checkFrame(EditorHarness& e, const Check& c) {
  SCOPED_TRACE(std::to_string(c.size.w) + " x " + std::to_string(c.size.h) + " at " + std::to_string(c.scale) + ", " +
               nameOf(c.content));
  const float s = ui::currentScale();
  const BenchPage& p = page(e);
  const std::string hitsTitle(p.hitsCardTitle());
  const std::vector<Card> cards = cardsOf(e, hitsTitle);
  for (const Card& a : cards) {
    EXPECT_GE(a.rect.h, a.least - 0.01f) << a.title << " under its least height";
    for (const Card& b : cards) {
      if (&a != &b) {
        EXPECT_FALSE(overlap(a.rect, b.rect)) << a.title << " over " << b.title;
      }
    }
    int titles = 0;
    for (const Text& t : c.texts) {
      if (upper(t.shown) != upper(a.title)) continue;
      ++titles;
      EXPECT_TRUE(inside(t.box, a.rect)) << a.title << "'s title outside its card";
    }
    EXPECT_GE(titles, 1) << a.title << " without its title";
  }
  // No text runs past the card it starts in.
  for (const Text& t : c.texts)
    for (const Card& a : cards)
      if (ui::contains(a.rect, t.box.x, t.box.y + t.box.h / 2)) {
        EXPECT_TRUE(inside(t.box, a.rect)) << "\"" << t.shown << "\" runs out of " << a.title;
      }
  // The regions of each card inside it; every track row and the "+ TRACK" row in the groove.
  for (const ui::Rect& r : {p.hitsContent, p.ratePill}) EXPECT_TRUE(inside(r, p.hitsPanel));
  for (const ui::Rect& r : {p.mainView, p.drawerArea, p.chainRow, p.velocityStrip}) EXPECT_TRUE(inside(r, p.anatomyPanel));
  for (int i = 0; i < static_cast<int>(p.trackRows.size()); ++i) EXPECT_TRUE(inside(p.trackRowRect(i), p.trackRowsArea)) << i;
  EXPECT_TRUE(inside(p.trackRowsArea, p.groovePanel));
  if (p.trackRows.size() < 8) {
    EXPECT_TRUE(inside(p.addTrackRow, p.groovePanel));
  }
  EXPECT_EQ(p.trackRows.size(), c.content == Content::EightTracks ? 8u : c.content == Content::Demo ? 6u : 7u);

  // The macro destinations' labels: at least two rows, a text line apart.
  const ui::Rect macros = e.view().macrosCard();
  std::vector<ui::Rect> labels;
  const tm::Part& part = e.host().project.part;
  const tm::Macro& macro = part.macros[0];
  std::vector<std::string> names;
  for (int j = 0; j < macro.destCount; ++j)
    names.push_back(MacrosView::describeDestination(part, macro.dests[static_cast<std::size_t>(j)]).label);
  for (const Text& t : c.texts) {
    // A label too long for its column ends in an ellipsis.
    const std::string kept = t.shown.substr(0, t.shown.find("\xE2\x80\xA6"));
    const auto starts = [&](const std::string& name) { return name.rfind(kept, 0) == 0; };
    if (!kept.empty() && inside(t.box, macros) && std::any_of(names.begin(), names.end(), starts))
      labels.push_back(t.box);
  }
  std::sort(labels.begin(), labels.end(), [](const ui::Rect& a, const ui::Rect& b) { return a.y < b.y; });
  for (std::size_t i = 1; i < labels.size(); ++i) EXPECT_GE(labels[i].y - labels[i - 1].y, labels[i].h - 0.01f);
  if (c.content != Content::Demo) {
    EXPECT_GE(labels.size(), 2u) << "the strip shows two destination rows";
  }

  // The drum graphs keep an editable height.
  const AnatomyView& a = p.anatomy;
  float graph = std::min(a.lanes[AnatomyView::HitLane].graph.h, a.lanes[AnatomyView::BodyLane].graph.h);
  if (a.hasSecondHit) graph = std::min(graph, a.lanes[AnatomyView::SecondHitLane].graph.h);
  EXPECT_GE(graph, (a.hasSecondHit ? 48 : 80) * s - 0.01f);
  // The hit's name stays readable in its browser, whatever the width.
  if (c.content == Content::Demo) {
    EXPECT_TRUE(std::any_of(c.texts.begin(), c.texts.end(), [](const Text& t) { return t.shown == "Beater"; }))
        << "the hit's name cut";
  }
  // The lanes keep clear of THE DRUM, with the drive tile's room between.
  const ui::Rect drum = a.drumBox();
  for (const AnatomyView::Lane& lane : a.lanes) {
    if (lane.frame.w > 0.0f) {
      EXPECT_LE(lane.frame.x + lane.frame.w, drum.x - 42 * s) << "a lane runs into THE DRUM";
    }
  }
}

// The region scrolled to its end shows the macros strip whole, with the
// bar's thumb at the foot of its track.
void checkScrolledToEnd(EditorHarness& e) {
  const PageScroll& scroll = e.view().pageScroll();
  EXPECT_FLOAT_EQ(scroll.offset, scroll.range);
  EXPECT_TRUE(inside(e.view().macrosCard(), scroll.region)) << "the macros strip shows whole at the end";
  if (scroll.range <= 0.0f) return;
  const ui::Rect track = PageScroll::trackFor(scroll.region);
  const ui::Rect thumb = ui::scrollThumb(track, scroll.region.h, scroll.region.h + scroll.range, scroll.offset);
  EXPECT_GT(thumb.h, 0.0f);
  EXPECT_FLOAT_EQ(thumb.y + thumb.h, track.y + track.h);
}

TEST_F(PageLayoutWindow, EveryCardWholeOverTheGridAndTheRestScrolls) {
  std::vector<Text> texts;
  ui::setTextProbe([&texts](const ui::Rect& box, std::string_view shown) { texts.push_back({box, std::string(shown)}); });
  for (const float scale : {1.0f, 1.5f}) {
    EditorHarness h(steady(scale));
    h.host().running.store(0);
    h.wait(2);
    for (const Content content : {Content::Demo, Content::OneHit, Content::TwoHits, Content::EightTracks}) {
      if (content == Content::OneHit) h.then(fillPage);
      if (content == Content::TwoHits) h.then([](EditorHarness& e) { page(e).anatomy.onAddSecondHit(); });
      if (content == Content::EightTracks) h.then(addEighthTrack);
      for (const Size size : kGrid) {
        h.then([size, scale](EditorHarness& e) {
          SDL_SetWindowPosition(e.window(), 0, 0);  // all of it on the screen, for its picture
          SDL_SetWindowSize(e.window(), static_cast<int>(std::lround(size.w * scale)),
                            static_cast<int>(std::lround(size.h * scale)));
          e.view().pageScroll().offset = 0.0f;
        });
        // The texts of exactly one frame.
        h.wait(3).then([&texts](EditorHarness&) { texts.clear(); }).then([&, size, scale, content](EditorHarness& e) {
          EXPECT_EQ(e.lastFrame.viewport.w, std::lround(size.w * scale));
          EXPECT_EQ(e.lastFrame.viewport.h, std::lround(size.h * scale));
          checkFrame(e, Check{scale, size, content, texts});
          const PageScroll& scroll = e.view().pageScroll();
          std::printf("[ scroll ] %4d x %4d at %.1f, %-14s: scroll range %4.0f px, %s\n", size.w, size.h,
                      static_cast<double>(scale), nameOf(content), static_cast<double>(scroll.range),
                      scroll.range > 0.0f ? "scroll bar" : "no scroll bar");
          if (content == Content::Demo && scale == 1.0f && size.w >= 960 && size.h >= 940) {
            EXPECT_EQ(scroll.range, 0.0f) << "the demo as shipped fits the default window";
          }
          e.view().pageScroll().offset = 1e6f;
        });
        h.wait(2).then(checkScrolledToEnd);
      }
    }
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(h.finished());
  }
  ui::setTextProbe({});
}

// Whichever track is current, a drum, a sample or a granular one, the
// cards keep their places, at the default window and on a laptop's screen.
TEST_F(PageLayoutWindow, TheCardsStayWhateverTheCurrentTrackPlays) {
  EditorHarness h(steady());
  h.host().running.store(0);
  std::vector<std::array<ui::Rect, 4>> seen[2];
  h.wait(2).then([](EditorHarness& e) {
    for (const tm::MachineKind kind : {tm::MachineKind::Sample, tm::MachineKind::Granular}) {
      tm::EditCommand add;
      add.kind = tm::EditKind::AddTrack;
      add.index = static_cast<std::uint32_t>(kind);
      e.view().applyEdit(add);
    }
  });
  const Size sizes[] = {{960, 940}, {1366, 768}};
  for (int k = 0; k < 2; ++k) {
    h.then([size = sizes[k]](EditorHarness& e) { SDL_SetWindowSize(e.window(), size.w, size.h); }).wait(3);
    for (const int track : {0, 6, 7, 0}) {
      h.then([track](EditorHarness& e) {
         e.view().setCurrentTrack(track);
         e.view().benchController().refresh();
       }).wait(3).then([&, k, track](EditorHarness& e) {
        const BenchPage& p = page(e);
        EXPECT_EQ(p.showSampler, track != 0) << track;
        seen[k].push_back({p.hitsPanel, p.anatomyPanel, p.groovePanel, e.view().macrosCard()});
      });
    }
  }
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  for (const auto& frames : seen) {
    ASSERT_EQ(frames.size(), 4u);
    for (const auto& cards : frames)
      for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_FLOAT_EQ(cards[i].y, frames[0][i].y) << "card " << i;
        EXPECT_FLOAT_EQ(cards[i].h, frames[0][i].h) << "card " << i;
      }
  }
}

// Each built-in kit in the default window: every track has its row in the
// groove card, none cut or scrolled inside it. A page at its top stays there
// from kit to kit, though the groove was pressed last and the anatomy above
// it grows for a kit with two hits.
TEST_F(PageLayoutWindow, EachBuiltInKitShowsEveryTrackRow) {
  EditorHarness h(steady());
  h.host().running.store(0);
  std::vector<std::string> kits;
  h.wait(2).click([](EditorHarness& e) { return testing::centreOf(page(e).trackRowRect(0)); }).wait(2);
  for (int k = 0; k < 9; ++k) {
    h.then([](EditorHarness& e) { e.view().kitBrowser().stepKit(+1); }).wait(3).then([&](EditorHarness& e) {
      const tm::Part& part = e.host().project.part;
      const BenchPage& p = page(e);
      kits.emplace_back(part.kitName, strnlen(part.kitName, sizeof part.kitName));
      SCOPED_TRACE(kits.back());
      EXPECT_EQ(e.view().pageScroll().offset, 0.0f) << "the page moved by itself";
      EXPECT_EQ(static_cast<int>(p.trackRows.size()), part.numTracks);
      for (int i = 0; i < part.numTracks; ++i) EXPECT_TRUE(inside(p.trackRowRect(i), p.trackRowsArea)) << i;
      EXPECT_TRUE(inside(p.trackRowsArea, p.groovePanel));
      const PageScroll& scroll = e.view().pageScroll();
      std::printf("[ kits ] %-20s %d tracks: scroll range %.0f px\n", kits.back().c_str(), part.numTracks,
                  static_cast<double>(scroll.range));
    });
    if (k == 4) h.shoot("page_punch_house_960x940");  // two hits: the bleed runs under the second
  }
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  ASSERT_EQ(kits.size(), 9u);
  EXPECT_EQ(kits[3], "Hard Rave");
  EXPECT_EQ(kits[4], "Punch House");
}

// A granular and a sample track current in the narrowest windows, where the
// sampler's lanes stack: its sample panel keeps a usable height inside the
// main view, under the card's title.
TEST_F(PageLayoutWindow, TheSamplersStackedLanesFitTheNarrowestWindows) {
  for (const float scale : {1.0f, 1.5f}) {
    EditorHarness h(steady(scale));
    h.host().running.store(0);
    h.wait(2).then([scale](EditorHarness& e) {
      for (const tm::MachineKind kind : {tm::MachineKind::Sample, tm::MachineKind::Granular}) {
        tm::EditCommand add;
        add.kind = tm::EditKind::AddTrack;
        add.index = static_cast<std::uint32_t>(kind);
        e.view().applyEdit(add);
      }
      SDL_SetWindowSize(e.window(), static_cast<int>(480 * scale), static_cast<int>(360 * scale));
    });
    for (const int track : {6, 7}) {
      h.then([track](EditorHarness& e) {
         e.view().setCurrentTrack(track);
         e.view().benchController().refresh();
       }).wait(3).then([track, scale](EditorHarness& e) {
        SCOPED_TRACE("track " + std::to_string(track) + " at " + std::to_string(scale));
        const BenchPage& p = page(e);
        const SamplerView::Layout& l = p.sampler.layout;
        EXPECT_EQ(l.arrangement, SamplerView::Arrangement::Stacked);
        EXPECT_GE(l.sample.h, 80 * scale - 0.01f) << "the sample panel squeezed";
        for (const ui::Rect& r : {l.sample, l.speed, l.amp}) EXPECT_TRUE(inside(r, p.mainView));
      });
    }
    h.shoot(scale == 1.0f ? "page_granular_480x360" : "page_granular_480x360_scale150");
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(h.finished());
  }
}

// Pictures for the eye: the demo as shipped in the default window (no
// scroll bar), and a full page (two hits, two stages, a sample track, six
// destinations) at the top and scrolled to its end on a laptop's screen at
// 150 %, in an 800 x 600 window, at the least size, and on a large screen.
TEST_F(PageLayoutWindow, Pictures) {
  struct Shot {
    float scale;
    Size size;
    const char* name;
    bool full;  // the full page, else the demo as shipped
  };
  const Shot shots[] = {{1.0f, {960, 940}, "page_demo_960x940", false},
                        {1.0f, {960, 940}, "page_two_hits_two_stages_960x940", true},
                        {1.5f, {1366, 768}, "page_1366x768_scale150", true},
                        {1.0f, {800, 600}, "page_800x600", true},
                        {1.0f, {480, 360}, "page_minimum_480x360", true},
                        {1.0f, {1920, 1200}, "page_macros_six_destinations_1920x1200", true}};
  for (const Shot& shot : shots) {
    EditorHarness h(steady(shot.scale));
    h.host().running.store(0);
    h.wait(2);
    if (shot.full) {
      h.then(fillPage).then([](EditorHarness& e) {
        page(e).anatomy.onAddSecondHit();
        page(e).chain.onAddStage(tm::chainstage::Filter);
      });
    }
    h.then([&shot](EditorHarness& e) {
      SDL_SetWindowPosition(e.window(), 0, 0);  // all of it on the screen, for its picture
      SDL_SetWindowSize(e.window(), static_cast<int>(std::lround(shot.size.w * shot.scale)),
                        static_cast<int>(std::lround(shot.size.h * shot.scale)));
    });
    h.wait(4).shoot(shot.name);
    bool scrolls = false;
    h.then([&scrolls](EditorHarness& e) {
      scrolls = e.view().pageScroll().range > 0.0f;
      e.view().pageScroll().offset = 1e6f;
    });
    h.wait(3).then(checkScrolledToEnd);
    if (shot.full) h.shoot(std::string(shot.name) + "_end");
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(h.finished());
    EXPECT_EQ(h.lastShot.width, std::lround(shot.size.w * shot.scale)) << shot.name;
    if (!shot.full) {
      EXPECT_FALSE(scrolls) << shot.name;
    }
  }
}

}  // namespace
}  // namespace tavi
