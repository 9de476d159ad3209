// The editor's page in the program's window over a grid of window sizes, at
// scales 1 and 1.5, with a full page: the demo's drum with a chain stage (and
// then a second hit), a sample track added, and six destinations on the
// first macro. Cards never overlap, every card title lies in its card, the
// drum graphs keep an editable height in the default window and larger, and
// each macro destination row is at least a line of text. The program runs on
// an X server of the test's own, large enough for the largest window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/bench/controller/bench_controller.h"
#include "engine/param_catalogue.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/ui/own_screen.h"
#include "ui/text.h"
#include "ui/ui_context.h"

namespace tavi {
namespace {

using testing::EditorHarness;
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

bool overlap(const ui::Rect& a, const ui::Rect& b) {
  constexpr float e = 0.01f;
  return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}
bool inside(const ui::Rect& in, const ui::Rect& r) {
  constexpr float e = 0.01f;
  return in.x >= r.x - e && in.y >= r.y - e && in.x + in.w <= r.x + r.w + e && in.y + in.h <= r.y + r.h + e;
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The page's content: a chain stage on the demo's drum, a sample track, six
// destinations on macro 1, shown; the drum track current.
void fillPage(EditorHarness& e) {
  BenchPage& p = page(e);
  tm::EditCommand add;
  add.kind = tm::EditKind::AddTrack;
  add.index = static_cast<std::uint32_t>(tm::MachineKind::Sample);
  e.view().applyEdit(add);
  e.view().setCurrentTrack(0);
  e.view().setCurrentStep(-1);
  e.view().benchController().refresh();
  p.chain.onAddStage(tm::chainstage::Drive);
  for (std::uint32_t param = 0; param < 6; ++param) {
    tm::EditCommand dest;
    dest.kind = tm::EditKind::SetMacroDest;
    dest.track = 0;
    dest.step = param;
    dest.index = 0;
    dest.value = tm::paramInfoAt(tm::MachineKind::Drum, param).maxValue;
    e.view().applyEdit(dest);
  }
  e.view().macrosView().selectedMacro = 0;
  e.view().benchController().refresh();
}

struct Check {
  float scale;
  Size size;
  bool secondHit;
  std::vector<Text> texts;
};

// What one frame of the grid shows, checked.
void checkFrame(EditorHarness& e, const Check& c) {
  SCOPED_TRACE(std::to_string(c.size.w) + " x " + std::to_string(c.size.h) + " at " + std::to_string(c.scale) +
               (c.secondHit ? ", two hits" : ", one hit"));
  const float s = ui::currentScale();
  const BenchPage& p = page(e);
  struct Card {
    const char* title;
    ui::Rect rect;
  };
  const std::string hitsTitle(p.hitsCardTitle());
  const Card cards[] = {{hitsTitle.c_str(), p.hitsPanel},
                        {"Anatomy", p.anatomyPanel},
                        {"Groove", p.groovePanel},
                        {"Macros", e.view().macrosCard()}};
  for (const Card& a : cards) {
    if (a.rect.h <= 0.0f) continue;
    for (const Card& b : cards) {
      if (&a == &b || b.rect.h <= 0.0f) continue;
      EXPECT_FALSE(overlap(a.rect, b.rect)) << a.title << " over " << b.title;
    }
    // Its title drawn, inside it and over no other card.
    int titles = 0;
    for (const Text& t : c.texts) {
      if (upper(t.shown) != upper(a.title)) continue;
      ++titles;
      EXPECT_TRUE(inside(t.box, a.rect)) << a.title << "'s title outside its card";
      for (const Card& b : cards) {
        if (&a == &b || b.rect.h <= 0.0f) continue;
        EXPECT_FALSE(overlap(t.box, b.rect)) << a.title << "'s title over " << b.title;
      }
    }
    EXPECT_GE(titles, 1) << a.title << " without its title";
  }
  // Every card is kept whole or left out: at least its title row and insets.
  for (const Card& a : cards) EXPECT_TRUE(a.rect.h == 0.0f || a.rect.h >= 56 * s) << a.title;

  // The macro destinations' labels, one row each, a text line apart at least.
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
    if (!kept.empty() && macros.h > 0.0f && overlap(t.box, macros) && std::any_of(names.begin(), names.end(), starts))
      labels.push_back(t.box);
  }
  std::sort(labels.begin(), labels.end(), [](const ui::Rect& a, const ui::Rect& b) { return a.y < b.y; });
  for (std::size_t i = 1; i < labels.size(); ++i) EXPECT_GE(labels[i].y - labels[i - 1].y, labels[i].h - 0.01f);
  if (macros.h >= 118 * s) {
    EXPECT_GE(labels.size(), 1u) << "a full strip shows a destination row";
  }

  // The drum graphs.
  const AnatomyView& a = p.anatomy;
  float graph = a.lanes[AnatomyView::HitLane].graph.h;
  if (c.secondHit) graph = std::min(graph, a.lanes[AnatomyView::SecondHitLane].graph.h);
  graph = std::min(graph, a.lanes[AnatomyView::BodyLane].graph.h);
  if (p.mainView.h <= 0.0f) graph = 0.0f;
  std::printf("[ layout ] %4d x %4d at %.1f, %s: drum graphs %.0f px (%.1f units), cards hits %.0f anatomy %.0f "
              "groove %.0f macros %.0f\n",
              c.size.w, c.size.h, static_cast<double>(c.scale), c.secondHit ? "two hits" : "one hit ",
              static_cast<double>(graph), static_cast<double>(graph / s), static_cast<double>(p.hitsPanel.h),
              static_cast<double>(p.anatomyPanel.h), static_cast<double>(p.groovePanel.h),
              static_cast<double>(macros.h));
  if (c.size.w >= 960 && c.size.h >= 940) {
    EXPECT_GE(graph, (c.secondHit ? 48 : 80) * s);
  }
}

TEST(PageLayoutWindow, CardsKeepApartAndTheGraphsEditableOverTheGrid) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ASSERT_TRUE(onOwnScreen()) << "the test's X server did not start";
  std::vector<Text> texts;
  ui::setTextProbe([&texts](const ui::Rect& box, std::string_view shown) { texts.push_back({box, std::string(shown)}); });
  for (const float scale : {1.0f, 1.5f}) {
    EditorHarness::Options o;
    o.scale = scale;
    o.frameSeconds = 0.1;
    EditorHarness h(o);
    h.host().running.store(0);
    h.wait(2).then(fillPage);
    for (const bool secondHit : {false, true}) {
      if (secondHit) h.then([](EditorHarness& e) { page(e).anatomy.onAddSecondHit(); });
      for (const Size size : kGrid) {
        h.then([size, scale](EditorHarness& e) {
          SDL_SetWindowPosition(e.window(), 0, 0);  // all of it on the screen, for its picture
          SDL_SetWindowSize(e.window(), static_cast<int>(std::lround(size.w * scale)),
                            static_cast<int>(std::lround(size.h * scale)));
        });
        // The texts of exactly one frame.
        h.wait(3).then([&texts](EditorHarness&) { texts.clear(); }).then([&, size, scale, secondHit](EditorHarness& e) {
          EXPECT_EQ(e.lastFrame.viewport.w, std::lround(size.w * scale));
          EXPECT_EQ(e.lastFrame.viewport.h, std::lround(size.h * scale));
          checkFrame(e, Check{scale, size, secondHit, texts});
        });
      }
    }
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(h.finished());
  }
  ui::setTextProbe({});
}

// Pictures for the eye: the full page in the default window, at a common
// laptop's screen, at 150 % on a large screen and at the least size.
TEST(PageLayoutWindow, Pictures) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ASSERT_TRUE(onOwnScreen()) << "the test's X server did not start";
  struct Shot {
    float scale;
    Size size;
    const char* name;
  };
  const Shot shots[] = {{1.0f, {960, 940}, "page_two_hits_two_stages_960x940"},
                        {1.0f, {1366, 768}, "page_1366x768"},
                        {1.0f, {480, 360}, "page_minimum_480x360"},
                        {1.0f, {1920, 1200}, "page_macros_six_destinations_1920x1200"},
                        {1.5f, {1920, 1080}, "page_1920x1080_scale150"}};
  for (const Shot& shot : shots) {
    EditorHarness::Options o;
    o.scale = shot.scale;
    o.frameSeconds = 0.1;
    EditorHarness h(o);
    h.host().running.store(0);
    h.wait(2).then(fillPage).then([](EditorHarness& e) {
      page(e).anatomy.onAddSecondHit();
      page(e).chain.onAddStage(tm::chainstage::Filter);
    });
    h.then([&shot](EditorHarness& e) {
      SDL_SetWindowPosition(e.window(), 0, 0);  // all of it on the screen, for its picture
      SDL_SetWindowSize(e.window(), static_cast<int>(std::lround(shot.size.w * shot.scale)),
                        static_cast<int>(std::lround(shot.size.h * shot.scale)));
    });
    h.wait(4).shoot(shot.name);
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(h.finished());
    EXPECT_EQ(h.lastShot.width, std::lround(shot.size.w * shot.scale)) << shot.name;
  }
}

}  // namespace
}  // namespace tavi
