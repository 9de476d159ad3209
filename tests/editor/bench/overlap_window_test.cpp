// Press targets that lie on one another in the program's window, at a
// laptop's screen at 150 % and at 960x768: the six velocity routes that
// "Add life" gives the kick, AMP's corners on one another and under the
// seconds/tempo pill, and the bleed beside the "+ second hit" button. A
// handle pressed at its visible centre and moved a little moves that handle
// alone; the other control, pressed where it shows, does what it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/param_catalogue.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/window_screens.h"

namespace tavi::overlaps {
namespace {

using testing::EditorHarness;
using testing::page;
using testing::scrollPageTo;
using testing::sendEdit;
using testing::showTrack;

constexpr int kKick = 0;
constexpr std::uint32_t kAddLife = 5;  // the track menu's "Add life"

tm::Sound& kick(EditorHarness& e) {
  tm::Part& part = e.host().project.part;
  return part.sounds[static_cast<std::size_t>(part.tracks[kKick].soundIndex)];
}

int paramOf(EditorHarness& e, const char* id) { return tm::paramIndexById(kick(e).machine, id); }

// What a press changed: the kick's parameters and routes, by name.
std::vector<std::string> changes(EditorHarness& e, const tm::Sound& before) {
  const tm::Sound& now = kick(e);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < now.params.size(); ++i)
    if (now.params[i] != before.params[i]) out.push_back("param " + std::to_string(i));
  for (std::size_t i = 0; i < now.velDests.size(); ++i)
    if (now.velDests[i].depth != before.velDests[i].depth || now.velDests[i].param != before.velDests[i].param)
      out.push_back("route " + std::to_string(before.velDests[i].param));
  return out;
}

struct Target {
  std::string name;
  std::function<void(EditorHarness&)> show;
  std::function<ImVec2(EditorHarness&)> at;     // where it shows, found after the scroll
  ImVec2 move;                                  // moved by this much (0, 0: a click)
  std::function<std::vector<std::string>(EditorHarness&)> expected;  // what it changes
};

struct Result {
  std::string name;
  std::vector<std::string> expected;
  ImVec2 at;
  std::vector<std::string> changed;
  std::size_t undoBefore = 0, undoAfter = 0;
};

std::string route(EditorHarness& e, int i) {
  return "route " + std::to_string(kick(e).velDests[static_cast<std::size_t>(i)].param);
}
std::string param(EditorHarness& e, const char* id) { return "param " + std::to_string(paramOf(e, id)); }

std::vector<Target> targets(float s) {
  std::vector<Target> t;
  const auto velocity = [](EditorHarness& e) { scrollPageTo(e, page(e).velocity.rect); };
  const auto chain = [](EditorHarness& e) { scrollPageTo(e, page(e).chain.amp.rect); };
  const auto anatomy = [](EditorHarness& e) { scrollPageTo(e, page(e).anatomy.bleedStrip()); };
  for (int i = 0; i < 6; ++i)
    t.push_back({"velocity route " + std::to_string(i), velocity,
                 [i](EditorHarness& e) { return testing::pixel(page(e).velocity.routeHandle(i)); }, ImVec2(0, -4 * s),
                 [i](EditorHarness& e) { return std::vector<std::string>{route(e, i)}; }});
  t.push_back({"amp hold corner, on the attack's", chain,
               [](EditorHarness& e) { return testing::pixel(page(e).chain.amp.handleAt(1)); }, ImVec2(6 * s, 0),
               [](EditorHarness& e) { return std::vector<std::string>{param(e, "amp_hold")}; }});
  t.push_back({"amp attack corner, under the hold's", chain,
               [](EditorHarness& e) { return testing::pixel(page(e).chain.amp.handleAt(0)); }, ImVec2(6 * s, 0),
               [](EditorHarness& e) { return std::vector<std::string>{param(e, "amp_attack")}; }});
  t.push_back({"amp decay corner, under the pill", chain,
               [](EditorHarness& e) { return testing::pixel(page(e).chain.amp.handleAt(2)); }, ImVec2(-6 * s, 0),
               [](EditorHarness& e) { return std::vector<std::string>{param(e, "amp_decay")}; }});
  t.push_back({"the pill, left of the decay corner", chain,
               [s](EditorHarness& e) {
                 const ui::Rect p = page(e).chain.amp.syncPill();
                 return testing::pixel(ImVec2(p.x + 4 * s, p.y + p.h / 2));
               },
               ImVec2(0, 0), [](EditorHarness& e) { return std::vector<std::string>{param(e, "amp_sync")}; }});
  t.push_back({"the bleed, three quarters across the hit column", anatomy,
               [](EditorHarness& e) {
                 const AnatomyView& v = page(e).anatomy;
                 const ui::Rect hit = v.lanes[0].frame, strip = v.bleedStrip();
                 return testing::pixel(ImVec2(hit.x + hit.w * 0.75f, strip.y + strip.h / 2));
               },
               ImVec2(0, 12 * s), [](EditorHarness& e) { return std::vector<std::string>{param(e, "bleed")}; }});  // down: it starts full
  t.push_back({"the + second hit button", anatomy,
               [](EditorHarness& e) { return testing::centreOf(page(e).anatomy.addHitButton); }, ImVec2(0, 0),
               [](EditorHarness& e) {
                 return std::vector<std::string>{param(e, "exc2_type"), param(e, "exc2_level")};
               }});
  return t;
}

void pressEachOverlap(const char* screen, float scale, int width, int height) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness::Options options = testing::screenOptions(scale, width, height);
  options.frameSeconds = 0.1;
  EditorHarness h(options);
  const std::vector<Target> table = targets(scale);
  std::vector<Result> out;
  auto before = std::make_shared<tm::Sound>();
  h.wait(3).then([](EditorHarness& e) {
    showTrack(e, kKick);
    e.view().benchController().runTrackAction(kKick, kAddLife);
    // No hold puts the hold corner on the attack's; the longest decay puts
    // the decay corner under the pill.
    sendEdit(e, tm::EditKind::SoundParam, kKick, static_cast<std::uint32_t>(paramOf(e, "amp_hold")), 0.0f);
    sendEdit(e, tm::EditKind::SoundParam, kKick, static_cast<std::uint32_t>(paramOf(e, "amp_decay")), 8.0f);
    sendEdit(e, tm::EditKind::SoundParam, kKick, static_cast<std::uint32_t>(paramOf(e, "exc2_type")), 0.0f);
  });
  h.wait(3);
  for (const Target& t : table) {
    auto spot = std::make_shared<ImVec2>();
    h.then(t.show).wait(2).then([&, spot](EditorHarness& e) {
      *spot = t.at(e);
      *before = kick(e);
      out.push_back({t.name, t.expected(e), *spot, {}, e.view().undoHistory().size(), 0});
    });
    if (std::string(t.name) == "velocity route 3" || std::string(t.name) == "amp decay corner, under the pill")
      h.pointAt([spot](EditorHarness&) { return *spot; })
          .wait(1)
          .shoot(std::string("overlaps_") + (t.name[0] == 'v' ? "route3_" : "amp_decay_") + screen);
    if (t.move.x != 0 || t.move.y != 0)
      h.drag([spot](EditorHarness&) { return *spot; }, t.move.x, t.move.y, 2);
    else
      h.click([spot](EditorHarness&) { return *spot; });
    h.wait(2).then([&, before](EditorHarness& e) {
      out.back().changed = changes(e, *before);
      out.back().undoAfter = e.view().undoHistory().size();
      // Back to the set-up, so the next target finds it as it was.
      if (out.back().undoAfter > out.back().undoBefore) e.view().undo();
    });
    h.wait(2).pause(0.4);  // no two presses make a double click
  }
  EXPECT_EQ(h.run(3000), 0);
  ASSERT_TRUE(h.finished());
  ASSERT_EQ(out.size(), table.size());
  for (const Result& r : out) {
    SCOPED_TRACE(r.name + " at " + std::to_string(r.at.x) + ", " + std::to_string(r.at.y));
    EXPECT_EQ(r.changed, r.expected) << "what it moves, and nothing else";
    EXPECT_EQ(r.undoAfter, r.undoBefore + 1) << "one undo step";
  }
}

TEST(OverlapsWindow, EachOfTargetsOnOneAnotherTakesItsOwnPressOnALaptopAt150) {
  pressEachOverlap("1366x768_150", 1.5f, 1366, 768);
}

TEST(OverlapsWindow, EachOfTargetsOnOneAnotherTakesItsOwnPressAt960x768) { pressEachOverlap("960x768", 1.0f, 960, 768); }

}  // namespace
}  // namespace tavi::overlaps
