/*
 * Checks the Friday night light show: when its switch can be used, how hue and flash move with the
 * sequencer, and what the beams and bulbs draw. Most tests call updateFridayLights with a time,
 * step and wall clock of their own, then read the FridayJam, which the update, the switch and the
 * drawing functions share. Drawing is judged by the vertices and indices it adds to a draw list.
 * The last test runs the whole program instead.
 */
#include "editor/header/friday_lights.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/editor/editor_harness.h"
#include "tests/ui/widget_script.h"
#include "ui/colour.h"

namespace tavi {
namespace {

using ui::testing::WidgetScript;

// Seconds between frames at the light clock's own rate, so that each frame is one tick.
constexpr double kTick = 1.0 / 30.0;

// Weekdays count from Sunday as 0, so 5 is Friday and 6 Saturday. The fields not set here stay
// zero.
std::tm localTime(int weekday, int hour, int minute) {
  std::tm t{};
  t.tm_wday = weekday;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

// A jam driven frame by frame over a clock the test sets.
struct Lights {
  // State that lasts from frame to frame. A Switch keeps a reference to it, so the Lights must be
  // declared before the Switch and outlive it.
  tm::FridayJam jam;
  std::tm now = localTime(1, 12, 0);
  double time = 0.0;
  bool playing = true;
  std::uint32_t step = 0;
  int clockReads = 0;

  void frame(double dt = kTick) {
    ui::FrameInfo info;
    info.time = time;
    // The clock goes in as a callback, so the test can count how often the update really asks for
    // the time.
    updateFridayLights(jam, info, playing, step, 120.0, [this] {
      ++clockReads;
      return now;
    });
    // Time moves on after the update, so the first frame is at 0 and `time` is then the moment of
    // the next frame.
    time += dt;
  }
  void frames(int n, double dt = kTick) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
};

// The switch drawn alone at the top left, and a click on it.
struct Switch {
  explicit Switch(tm::FridayJam& jam)
      : script([this, &jam] {
          drawFridayToggle(jam, ui::Rect{10, 10, 64, 24});
          tooltip = ui::testing::tooltipShown();
        }) {}
  // Clicks far enough apart that none counts as the second of a double-click.
  void click() {
    script.steps(30);
    script.click(40, 22);
  }
  // Whether its tooltip shows after a while over it.
  bool explains() {
    // A tooltip needs the pointer to rest for a while, so it stays for 60 frames and one frame
    // with the tooltip is enough.
    script.moveTo(40, 22);
    bool shown = false;
    for (int i = 0; i < 60; ++i) {
      script.step();
      shown |= tooltip;
    }
    return shown;
  }
  // Members are initialised in the order they are declared, so this comes before the script whose
  // callback writes it.
  bool tooltip = false;
  WidgetScript script;
};

int drawnIndices(const std::function<void(ImDrawList*)>& paint) {
  ui::testing::HeadlessUi ui;
  int before = 0, after = 0;
  ui.frame([&] {
    // Measured inside the frame, before and after painting, so that anything already in the list
    // does not count.
    before = ui.drawList()->IdxBuffer.Size;
    paint(ui.drawList());
    after = ui.drawList()->IdxBuffer.Size;
  });
  return after - before;
}

// Indices that the beams and the bulbs add over a whole window.
int drawnLights(const tm::FridayJam& jam) {
  return drawnIndices([&](ImDrawList* dl) {
    drawDiscoLights(jam, dl, ui::Rect{0, 0, 960, 940});
    drawDiscoStrip(jam, dl, ui::Rect{0, 0, 960, 940});
  });
}

TEST(FridayLights, TheSwitchWakesAtEightOnFridayAndTheLightsStopAtMidnight) {
  Lights l;
  Switch fri(l.jam);
  l.now = localTime(5, 19, 59);
  l.frame();
  EXPECT_EQ(l.clockReads, 1) << "the clock is read on the first tick";
  EXPECT_EQ(l.jam.fridayNow, 0);
  fri.click();
  EXPECT_EQ(l.jam.enabled, 0) << "the switch is disabled before 20:00";
  EXPECT_FALSE(fri.explains()) << "dim, it is disabled and says nothing";

  l.now = localTime(5, 20, 0);
  // The first read was on tick 1, so ticks 2 to 14 still go by the old time and tick 15 reads the
  // new one.
  l.frames(13);
  EXPECT_EQ(l.jam.fridayNow, 0) << "the clock is looked at only every 14 ticks";
  l.frame();
  EXPECT_EQ(l.clockReads, 2);
  EXPECT_EQ(l.jam.fridayNow, 1);
  EXPECT_TRUE(fri.explains()) << "lit, it tells what it is";
  fri.click();
  EXPECT_EQ(l.jam.enabled, 1);

  l.frames(10);
  EXPECT_TRUE(fridayLightsActive(l.jam));
  EXPECT_GT(l.jam.hue, 0.0f);
  EXPECT_GT(l.jam.flash, 0.0f);

  l.now = localTime(6, 0, 0);
  // With one read every 14 ticks, 14 frames are sure to include one, wherever the count stood.
  l.frames(14);
  EXPECT_EQ(l.jam.fridayNow, 0);
  EXPECT_EQ(l.jam.enabled, 1) << "the switch keeps its state after Friday night";
  EXPECT_FALSE(fridayLightsActive(l.jam));
  EXPECT_EQ(l.jam.flash, 0.0f);
  EXPECT_EQ(drawnLights(l.jam), 0);
  fri.click();
  EXPECT_EQ(l.jam.enabled, 1) << "and it cannot be switched off until the next Friday night";
}

TEST(FridayLights, AnytimeLetsTheSwitchWorkOnAnyDay) {
  Lights l;
  l.jam.anytime = 1;
  l.now = localTime(0, 9, 0);
  Switch fri(l.jam);
  l.frame();
  fri.click();
  EXPECT_EQ(l.jam.enabled, 1);
  fri.click();
  EXPECT_EQ(l.jam.enabled, 0);
}

TEST(FridayLights, EachStepFlashesBrighterOnTheBeat) {
  Lights l;
  l.jam.anytime = 1;
  l.jam.enabled = 1;
  struct Case {
    std::uint32_t step;
    float flash;
  };
  // One tick per step here; a step seen again only decays.
  const std::vector<Case> cases = {{0, 0.82f},   {1, 0.492f}, {2, 0.492f},  {3, 0.492f}, {4, 0.82f},
                                   {4, 0.6724f}, {8, 0.82f},  {13, 0.492f}, {12, 0.82f}};
  for (const Case& c : cases) {
    l.step = c.step;
    l.frame();
    EXPECT_NEAR(l.jam.flash, c.flash, 1e-6f) << "step " << c.step;
    EXPECT_EQ(l.jam.lastStep, static_cast<std::int32_t>(c.step));
  }
}

TEST(FridayLights, NothingMovesOrShowsWhileTheSequencerIsStopped) {
  Lights l;
  l.jam.anytime = 1;
  l.jam.enabled = 1;
  l.frames(5);
  const float hue = l.jam.hue;
  ASSERT_GT(hue, 0.0f);
  l.playing = false;
  // A new step arrives while stopped and must not flash. lastStep goes to -1, which no real step
  // equals, so the first step after a restart counts as new.
  l.step = 7;
  l.frames(20);
  EXPECT_EQ(l.jam.playing, 0);
  EXPECT_EQ(l.jam.hue, hue);
  EXPECT_EQ(l.jam.flash, 0.0f);
  EXPECT_EQ(l.jam.lastStep, -1);
  EXPECT_EQ(drawnLights(l.jam), 0);
}

TEST(FridayLights, TheLightClockTicksAtMostOncePerFrame) {
  struct Case {
    double frameRate;
    int frames;
    int ticks;
    int slack;  // a 60 Hz frame lands on either side of a tick by rounding
  };
  // At 10 Hz three ticks fall due in each frame but one runs, so 30 frames give 30 ticks. At 60
  // Hz, 120 frames last two seconds and give about 60.
  const Case cases[] = {{10.0, 30, 30, 0}, {24.0, 48, 48, 0}, {30.0, 90, 90, 0}, {60.0, 120, 60, 1}};
  for (const Case& c : cases) {
    Lights l;
    int ticks = 0;
    for (int i = 0; i < c.frames; ++i) {
      const double next = l.jam.nextLightTick;
      l.frame(1.0 / c.frameRate);
      // A tick is recognised by the due time of the next one having moved.
      ticks += l.jam.nextLightTick != next;
    }
    EXPECT_NEAR(ticks, c.ticks, c.slack) << c.frameRate << " Hz";
    // frame() has already advanced the time, so one frame length is taken off to get the moment of
    // the last update. The next tick must lie after it.
    EXPECT_GT(l.jam.nextLightTick, l.time - 1.0 / c.frameRate) << "no backlog after slow frames";
  }
}

TEST(FridayLights, TheFrameWritesTempoAndPlayingEveryTimeEvenBetweenTicks) {
  Lights l;
  // This frame ticks at time 0 and puts the next tick at about 0.033, so the update at 0.002 falls
  // between ticks. It brings another tempo and a stopped sequencer, to show that both are still
  // written.
  l.frame(0.001);
  ui::FrameInfo info;
  info.time = 0.002;  // before the next tick
  updateFridayLights(l.jam, info, false, 0, 96.0, [] { return std::tm{}; });
  EXPECT_EQ(l.jam.tempo, 96.0);
  EXPECT_EQ(l.jam.playing, 0);
}

TEST(FridayLights, BeamsFadeFromTheCentreInTheDrawListsColourOrder) {
  tm::FridayJam jam;
  jam.anytime = jam.enabled = jam.playing = 1;
  jam.hue = 0.1f;
  jam.flash = 0.5f;
  ui::testing::HeadlessUi ui;
  std::vector<ImDrawVert> beams;
  ui.frame([&] {
    ImDrawList* dl = ui.drawList();
    const int first = dl->VtxBuffer.Size;
    drawDiscoLights(jam, dl, ui::Rect{0, 0, 800, 600});
    beams.assign(dl->VtxBuffer.begin() + first, dl->VtxBuffer.end());
  });
  ASSERT_EQ(beams.size(), 12u);
  for (int i = 0; i < 4; ++i) {
    // With hue 0.1 and flash 0.5, beam 1 has hue 0.25 + 0.13 = 0.38 and each beam an alpha of 0.15
    // + 0.45 = 0.6. Each beam is a triangle of three vertices, the first at the window's centre.
    // The mask clears the alpha byte, so the two outer ones have the same colour but are fully
    // transparent.
    const std::uint32_t colour = ui::hsvColour(i * 0.25f + 0.1f * 1.3f, 0.95f, 1.0f, 0.5f * 0.3f + 0.45f);
    EXPECT_EQ(beams[3 * i].col, ui::toDrawColour(colour)) << "beam " << i;
    EXPECT_FLOAT_EQ(beams[3 * i].pos.x, 400.0f);
    EXPECT_FLOAT_EQ(beams[3 * i].pos.y, 300.0f);
    EXPECT_EQ(beams[3 * i + 1].col, ui::toDrawColour(colour & 0x00FFFFFFu));
    EXPECT_EQ(beams[3 * i + 2].col, ui::toDrawColour(colour & 0x00FFFFFFu));
  }
}

TEST(FridayLights, BulbsRunClockwiseAndATinyWindowGivesNoNegativeSize) {
  ui::testing::HeadlessUi ui;
  ui.frame([] {
    // 10 pixels go at the left, right and bottom and 44 at the top: 420 - 20 = 400 wide, 454 - 54
    // = 400 high.
    const ui::Rect square = discoBulbTrack(ui::Rect{0, 0, 420, 454});
    EXPECT_FLOAT_EQ(square.y, 44.0f);
    EXPECT_FLOAT_EQ(square.w, 400.0f);
    EXPECT_FLOAT_EQ(square.h, 400.0f);
    struct Corner {
      int bulb;
      float x, y;
    };
    // 64 bulbs share a path of 1600 pixels, one every 25, so each side takes 16. Bulb 56 is 1400
    // along: 1200 reaches the bottom left corner, and 200 more going up gives y = 444 - 200 = 244.
    for (const Corner c : {Corner{0, 10, 44}, {16, 410, 44}, {32, 410, 444}, {48, 10, 444}, {56, 10, 244}}) {
      const ImVec2 p = discoBulbCentre(square, c.bulb);
      EXPECT_FLOAT_EQ(p.x, c.x) << "bulb " << c.bulb;
      EXPECT_FLOAT_EQ(p.y, c.y) << "bulb " << c.bulb;
    }

    // The margins alone would give a height of 20 - 54 = -34 in the first, 40 - 54 = -14 in the
    // second and a width of 1 - 20 = -19 in the third, so each size has to stop at 0.
    for (const ui::Rect display : {ui::Rect{0, 0, 20, 20}, ui::Rect{0, 0, 300, 40}, ui::Rect{0, 0, 1, 500}}) {
      const ui::Rect track = discoBulbTrack(display);
      EXPECT_GE(track.w, 0.0f);
      EXPECT_GE(track.h, 0.0f);
      for (int i = 0; i < 64; ++i) {
        const ImVec2 p = discoBulbCentre(track, i);
        EXPECT_TRUE(p.x >= track.x && p.x <= track.x + track.w && p.y >= track.y && p.y <= track.y + track.h)
            << display.w << "x" << display.h << " bulb " << i;
      }
    }
  });
  tm::FridayJam jam;
  jam.anytime = jam.enabled = jam.playing = 1;
  // A track shrunk to nothing still draws its bulbs; only a window with no width draws none.
  EXPECT_GT(drawnIndices([&](ImDrawList* dl) { drawDiscoStrip(jam, dl, ui::Rect{0, 0, 20, 20}); }), 0);
  EXPECT_EQ(drawnIndices([&](ImDrawList* dl) { drawDiscoStrip(jam, dl, ui::Rect{0, 0, 0, 20}); }), 0);
}

TEST(FridayLights, ThePlayingProgramShowsBeamsAndBulbs) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display: run the tests through the test command";
  testing::EditorHarness h({.audio = testing::nullBackendAudio, .args = {"--friday-anytime"}});
  tm::FridayJam& jam = *h.program.jam;
  EXPECT_EQ(jam.anytime, 1);
  // The header's FRI switch, at the right end of its second row, left of the transport.
  h.wait(3).click(632, 87);
  h.then([](testing::EditorHarness& e) { EXPECT_EQ(e.program.jam->enabled, 1) << "the switch turned the jam on"; });
  // Wait for a beat's flash, so the bulbs are near full brightness.
  h.until([](testing::EditorHarness& e) { return e.program.jam->lastStep > 0 && e.program.jam->flash > 0.6f; });
  h.shoot("editor_friday_lights");
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  EXPECT_TRUE(fridayLightsActive(jam));
  EXPECT_GT(jam.hue, 0.0f);
}

}  // namespace
}  // namespace tavi
