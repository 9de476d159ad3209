// The sampler page in the program's window: records and recording callbacks
// set by the test on the bench page's sampler view, pushed pointer input,
// and pictures of a sample in window and slice mode and of a granular sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/common/bench_colours.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/editor/window_screens.h"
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

// --- Markers pushed together come apart ---
//
// A sample track of the program's own, cut into 8 by its CHOP menu: marker 3
// pushed left onto marker 2, where it stops a sliver short and the two draw
// as one line; a press on that line then parts them to the right, and, pushed
// together again, to the left.

constexpr int kSampleTrack = 5;  // the demo's rim, made a sample sound here

const tm::SampleSlot& slotOf(EditorHarness& e) {
  const tm::Part& part = e.host().project.part;
  const tm::Sound& sound = part.sounds[static_cast<std::size_t>(part.tracks[kSampleTrack].soundIndex)];
  const auto slotParam = static_cast<std::size_t>(testing::paramOf(sound.machine, "slot"));
  const int slot = static_cast<int>(sound.params[slotParam] + 0.5f);
  return e.host().project.slots[static_cast<std::size_t>(std::clamp(slot, 0, 63))];
}

const SampleView& panel(EditorHarness& e) { return sampler(e).samplePanel; }

ImVec2 markerAt(EditorHarness& e, int m) {
  const ui::Rect c = panel(e).contentRect();
  return testing::pixel(ImVec2(c.x + c.w * panel(e).sliceMarkers[m], c.y + c.h * 0.3f));
}

// The drawn line of markers 2 and 3 together: its first and last amber
// pixels on a row of the wave near the markers.
struct Line {
  float left = -1, right = -1, y = 0;
};

Line lineOfThePair(EditorHarness& e, float s) {
  const ImVec2 at = markerAt(e, 2);
  const std::uint32_t amber[] = {bench::kAmber};
  Line line;
  line.y = at.y;
  for (float x = at.x - 6 * s; x <= at.x + 6 * s; ++x)
    if (!testing::otherColourAt(e.lastShot, ImVec2(x, at.y), amber, 40)) {
      if (line.left < 0) line.left = x;
      line.right = x;
    }
  return line;
}

void partMarkersPushedTogether(const char* screen, float scale, int width, int height) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness::Options options = testing::screenOptions(scale, width, height);
  options.frameSeconds = 0.1;
  EditorHarness h(options);
  h.wait(3).then([](EditorHarness& e) {
    testing::sendEdit(e, tm::EditKind::SoundMachine, kSampleTrack, static_cast<std::uint32_t>(tm::MachineKind::Sample),
                      0);
    testing::showTrack(e, kSampleTrack);
  });
  h.wait(1).then([](EditorHarness& e) {
    const tm::Sound& sound =
        e.host().project.part.sounds[static_cast<std::size_t>(e.host().project.part.tracks[kSampleTrack].soundIndex)];
    testing::sendEdit(e, tm::EditKind::SoundParam, kSampleTrack,
                      static_cast<std::uint32_t>(testing::paramOf(sound.machine, "window_mode")), 1.0f);
    testing::showTrack(e, kSampleTrack);
  });
  h.wait(2).then([](EditorHarness& e) { testing::scrollPageTo(e, panel(e).frame); }).wait(2);
  // CHOP's "Divide into" 8, as its menu offers it (the menu's submenu is
  // chosen here by its item, which the pointer would reach).
  h.then([](EditorHarness& e) {
    SampleView& v = sampler(e).samplePanel;
    for (const ui::MenuItem& item : v.chopMenuItems())
      for (const ui::MenuItem& child : item.children)
        if (item.label == "Divide into" && child.label == "8") v.chooseChop(child.command);
  });
  h.wait(2);
  std::vector<float> divided;
  h.then([&](EditorHarness& e) {
    const tm::SampleSlot& slot = slotOf(e);
    divided.assign(slot.slices.begin(), slot.slices.begin() + slot.sliceCount);
  });

  // Marker 3 pushed onto marker 2: it stops a sliver short.
  const auto pushTogether = [&h, scale] {
    h.drag([](EditorHarness& e) { return markerAt(e, 3); }, -200 * scale, 0, 4).wait(1).look();
  };
  struct Parted {
    Line line;
    float pressAt = 0;
    std::vector<float> together, after;
  };
  Parted right, left;
  const auto part = [&h, scale](Parted& p, bool toRight, const std::string& shot) {
    h.then([&p, toRight, scale](EditorHarness& e) {
      p.line = lineOfThePair(e, scale);
      p.pressAt = toRight ? p.line.left : p.line.right;
      const tm::SampleSlot& slot = slotOf(e);
      p.together.assign(slot.slices.begin(), slot.slices.begin() + slot.sliceCount);
    });
    h.drag([&p](EditorHarness&) { return ImVec2(p.pressAt, p.line.y); },
                      (toRight ? 20 : -20) * scale, 0, 4);
    h.wait(1).shoot(shot).then([&p](EditorHarness& e) {
      const tm::SampleSlot& slot = slotOf(e);
      p.after.assign(slot.slices.begin(), slot.slices.begin() + slot.sliceCount);
    });
  };
  pushTogether();
  part(right, true, std::string("slices_parted_right_") + screen);
  pushTogether();
  part(left, false, std::string("slices_parted_left_") + screen);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  ASSERT_EQ(divided.size(), 8u) << "divided into 8";
  const float w = panel(h).contentRect().w, c0 = panel(h).contentRect().x;
  // The pointer lands on the window's own units: at 150 % up to a pixel and a half off.
  const float pixel = 2 * scale / w;
  for (Parted* p : {&right, &left}) {
    const bool toRight = p == &right;
    SCOPED_TRACE(toRight ? "pulled right" : "pulled left");
    ASSERT_EQ(p->together.size(), 8u);
    EXPECT_NEAR(p->together[3] - p->together[2], SampleView::kSliceSpacing, 1e-6f) << "not pushed together";
    ASSERT_GE(p->line.left, 0.0f) << "no line drawn at the pair";
    EXPECT_LE(p->line.right - p->line.left, 4 * scale) << "the pair draws as one line";
    ASSERT_EQ(p->after.size(), 8u);
    const float to = (p->pressAt + (toRight ? 20 : -20) * scale - c0) / w;
    // The marker on the side the hand went follows it; the other stays.
    const int moved = toRight ? 3 : 2, stayed = toRight ? 2 : 3;
    EXPECT_NEAR(p->after[moved], to, pixel);
    EXPECT_EQ(p->after[stayed], p->together[stayed]);
  }
}

TEST(SamplerViewWindow, MarkersPushedTogetherPartBothWaysOnALaptopAt150) {
  partMarkersPushedTogether("1366x768_150", 1.5f, 1366, 768);
}

TEST(SamplerViewWindow, MarkersPushedTogetherPartBothWaysAt960x768) {
  partMarkersPushedTogether("960x768", 1.0f, 960, 768);
}

}  // namespace
}  // namespace tavi
