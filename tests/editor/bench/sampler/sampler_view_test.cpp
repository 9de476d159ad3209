// The sampler page headless: its layout, and the lanes' gestures through
// the page with recording callbacks.
#include "editor/bench/sampler/sampler_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/editor/bench/sampler/sampler_dress.h"
#include "tests/ui/widget_script.h"

namespace tavi {
namespace {

using testing::paramOf;
using ui::testing::WidgetScript;

constexpr ui::Rect kPage{20, 20, 600, 400};
constexpr auto kViewSample = tm::MachineKind::Sample;
constexpr auto kViewGranular = tm::MachineKind::Granular;

// The page dressed as a sound, with every lane's callbacks recording.
struct PageRig {
  // Dresses the view first, then hooks the callbacks, then draws. The callbacks and the script
  // hold `this`, so a rig must stay where it was built and not be copied or moved.
  explicit PageRig(bool granular = false) : take(testing::recordedTake(8000)) {
    if (granular)
      testing::dressGranularSound(view, take, 2.0f);
    else
      testing::dressWindowSound(view, take, 2.0f);
    // The sample panel records its changes here but is left out of the next loop, as it is no
    // SamplerLane; `heard` therefore counts the lanes alone.
    for (ParamWidget* w : std::vector<ParamWidget*>{&view.samplePanel, &view.speed, &view.tone, &view.grains, &view.amp})
      w->onParamChanged = [this](int p, float v) { changes.emplace_back(p, v); };
    for (SamplerLane* lane : std::vector<SamplerLane*>{&view.speed, &view.tone, &view.grains, &view.amp})
      lane->onHear = [this] { ++heard; };
    // One frame lays the page out, so that tests can read the lanes' frames and handle positions
    // before any input.
    script.step();
  }
  std::vector<int> paramsChanged() const {
    std::vector<int> out;
    for (const auto& [p, v] : changes) out.push_back(p);
    return out;
  }
  // A drag can report many values for one parameter; searching from the back finds where it ended.
  // A missing change is recorded as a failure and 0 returned, since gtest's fatal assertions can't
  // be used in a function that returns a value.
  float lastOf(tm::MachineKind kind, const char* id) const {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
      if (it->first == paramOf(kind, id)) return it->second;
    ADD_FAILURE() << "no change of " << id;
    return 0.0f;
  }
  static ImVec2 centre(const ui::Rect& r) { return ImVec2(r.x + r.w / 2, r.y + r.h / 2); }
  // Idle frames between gestures, so that two presses at nearly the same place don't count as a
  // double click.
  void settle() { script.steps(30); }

  // Declared before the view, so the samples it was dressed with outlive it.
  std::vector<float> take;
  SamplerView view;
  std::vector<std::pair<int, float>> changes;
  int heard = 0;
  // Last of the members, as its callback draws the view: everything the drawing touches is built
  // before it and destroyed after it.
  WidgetScript script{[this] { view.draw(kPage); }};
};

TEST(SamplerView, LanesStackFromTheBottomOrGoSideBySide) {
  using A = SamplerView::Arrangement;
  struct Case {
    std::uint32_t laneMode;
    float width, height;
    A arrangement;
    // speed, middle and amp are heights, where middle is the lane that laneMode selects, TONE or
    // GRAINS; laneW is AMP's width.
    float sampleW, sampleH, speed, middle, amp, laneW;
  };
  // Blocks are 8 px apart. Stacked at 400 high, the sample panel gets 400 - (48 + 44 + 56) - 3 * 8
  // = 228. At 100 high AMP keeps 56, the middle lane gets the 36 left after a gap, and SPEED and
  // the panel get nothing. With the lanes in a row, 170 - 56 - 8 leaves 106 for the panel. All in
  // one row, the lanes share 900 - 360 - 24, or 172 px each.
  const Case cases[] = {
      {1, 300, 400, A::Stacked, 300, 228, 48, 44, 56, 300},  // sample sound: SPEED, TONE, AMP
      {2, 300, 400, A::Stacked, 300, 228, 48, 44, 56, 300},  // granular sound: SPEED, GRAINS, AMP
      {0, 300, 400, A::Stacked, 300, 280, 48, 0, 56, 300},   // neither
      // Too narrow to go side by side: the lowest lanes keep their height first.
      {1, 300, 100, A::Stacked, 300, 0, 0, 36, 56, 300},
      // Short and wide: the lanes in a row under the sample panel ...
      {1, 900, 170, A::LanesInRow, 900, 106, 56, 56, 56, (900 - 16) / 3.0f},
      {0, 900, 170, A::LanesInRow, 900, 106, 56, 0, 56, (900 - 8) / 2.0f},
      // ... shorter still, everything in one row with the sample panel first ...
      {1, 900, 100, A::AllInRow, 360, 100, 100, 100, 100, (900 - 360 - 24) / 3.0f},
      // ... unless that would crowd the lanes, which then keep their height.
      {1, 500, 100, A::LanesInRow, 500, 36, 56, 56, 56, (500 - 16) / 3.0f},
  };
  for (const Case& c : cases) {
    SamplerView view;
    view.laneMode = c.laneMode;
    // The area starts at 0, 0, so right and bottom edges can be compared with the width and height
    // directly.
    const SamplerView::Layout l = view.layoutOf(ui::Rect{0, 0, c.width, c.height});
    SCOPED_TRACE(::testing::Message() << "mode " << c.laneMode << ", " << c.width << " x " << c.height);
    EXPECT_EQ(l.arrangement, c.arrangement);
    EXPECT_FLOAT_EQ(l.sample.w, c.sampleW);
    EXPECT_FLOAT_EQ(l.sample.h, c.sampleH);
    EXPECT_FLOAT_EQ(l.speed.h, c.speed);
    EXPECT_FLOAT_EQ(l.middle.h, c.middle);
    EXPECT_FLOAT_EQ(l.amp.h, c.amp);
    EXPECT_FLOAT_EQ(l.amp.w, c.laneW);
    EXPECT_FLOAT_EQ(l.amp.x + l.amp.w, c.width) << "AMP ends at the right";
    EXPECT_FLOAT_EQ(l.amp.y + l.amp.h, c.height) << "and at the bottom";
    EXPECT_FLOAT_EQ(l.sample.y, 0.0f);
    EXPECT_FLOAT_EQ(l.sample.x, 0.0f);
    // Stacked lanes lie above one another, and mode 0 has no middle lane to compare.
    if (c.arrangement != A::Stacked && c.middle > 0.0f) {
      EXPECT_FLOAT_EQ(l.middle.w, c.laneW) << "lanes side by side share the width";
      EXPECT_FLOAT_EQ(l.speed.x + l.speed.w + 8, l.middle.x);
    }
  }

  // The same choice through a drawn page: kPage is tall enough to stack, and the lane that doesn't
  // suit the sound gets no height.
  PageRig sample;
  EXPECT_FLOAT_EQ(sample.view.tone.frame.h, 44.0f) << "TONE shows for a sample sound";
  EXPECT_FLOAT_EQ(sample.view.grains.frame.h, 0.0f);
  PageRig granular(true);
  EXPECT_FLOAT_EQ(granular.view.grains.frame.h, 44.0f) << "GRAINS for a granular sound";
  EXPECT_FLOAT_EQ(granular.view.tone.frame.h, 0.0f);
}

TEST(SamplerView, EveryLeftPressOnALaneAuditionsOnceAtItsRelease) {
  PageRig rig;
  int expected = 0;
  // GRAINS is left out because it has no height for a sample sound. The count runs on across the
  // lanes, so a second audition from any of them would show.
  for (SamplerLane* lane : std::vector<SamplerLane*>{&rig.view.speed, &rig.view.tone, &rig.view.amp}) {
    const ImVec2 p = PageRig::centre(lane->contentRect());
    rig.script.moveTo(p.x, p.y);
    rig.script.press();
    EXPECT_EQ(rig.heard, expected) << "not at the press";
    rig.script.release();
    EXPECT_EQ(rig.heard, ++expected) << "once at the release";
    rig.script.click(p.x, p.y, 1);
    EXPECT_EQ(rig.heard, expected) << "never on a right-click";
    EXPECT_TRUE(lane->entry.isOpen()) << "the right-click types a value";
    // Closes the entry that the right-click opened, so that the drag below goes to the lane again.
    rig.script.tap(ImGuiKey_Escape);
    rig.settle();
    // Four steps of movement still make one audition, since it belongs to the release and not to
    // the changes.
    rig.script.drag(p.x, p.y, 12, 0, 4);
    EXPECT_EQ(rig.heard, ++expected) << "moved or not";
    rig.settle();
  }
}

TEST(SamplerView, TheAmpPeakWaitsForItsAxisThenKeepsIt) {
  PageRig rig;
  // The peak sets two values, attack across and level up and down, so a press on it has to settle
  // which one it moves.
  const ImVec2 peak = rig.view.amp.handlePos(0, ParamWidget::normalisedValue(rig.view.amp.params[0]));
  rig.script.moveTo(peak.x, peak.y);
  rig.script.press();
  // Both moves stay within 2 px of the press in either direction, too little to choose an axis.
  rig.script.moveTo(peak.x + 2, peak.y + 1);
  rig.script.moveTo(peak.x - 1, peak.y - 2);
  EXPECT_TRUE(rig.changes.empty()) << "a wobble changes nothing";
  // 12 px up against 3 px across chooses level. The next move is 40 px across, yet attack must not
  // be reported.
  rig.script.moveTo(peak.x + 3, peak.y - 12);
  rig.script.moveTo(peak.x + 40, peak.y - 14);  // sideways now, but the axis is chosen
  rig.script.release();
  ASSERT_FALSE(rig.changes.empty());
  for (int p : rig.paramsChanged()) EXPECT_EQ(p, paramOf(kViewSample, "level"));
  EXPECT_EQ(rig.heard, 1);
}

TEST(SamplerView, SpeedDragsSetPitchAsLength) {
  PageRig rig;
  const ui::Rect c = rig.view.speed.contentRect();
  const ImVec2 pitch = rig.view.speed.handlePos(0, ParamWidget::normalisedValue(rig.view.speed.params[0]));
  // The drag ends 50 px past the content's right edge, where the length is held at the full lane.
  // That is twice the half width of tune 0, hence -12.
  rig.script.drag(pitch.x, pitch.y, c.x + c.w + 50 - pitch.x, 0, 6);
  EXPECT_FLOAT_EQ(rig.lastOf(kViewSample, "tune"), -12.0f) << "the whole lane: an octave down";
  rig.settle();
  // Pressed at mid-lane although the last drag left the handle at the right edge: the pitch goes
  // to the pointer. It ends at 0.01 of the width, which would be about 68 st up, and is held at
  // 24.
  rig.script.drag(c.x + c.w * 0.5f, pitch.y, -c.w * 0.49f, 0, 6);
  EXPECT_FLOAT_EQ(rig.lastOf(kViewSample, "tune"), 24.0f) << "near the left edge";
  rig.settle();
  rig.script.click(c.x + c.w * 0.9f, pitch.y, 1);
  EXPECT_EQ(rig.view.speed.entry.openId(), 0) << "without spread every right-click types the tune";
}

TEST(SamplerView, GranularFanAndGrains) {
  PageRig rig(true);
  SpeedLane& speed = rig.view.speed;
  const ImVec2 fan = speed.handlePos(1, ParamWidget::normalisedValue(speed.params[1]));
  // Makes sure the point belongs to the fan before the drag, which would otherwise move the tune.
  EXPECT_EQ(speed.handleAt(fan.x), 1);
  rig.script.drag(fan.x, fan.y, 400, 0, 6);
  // A full spread reaches 7 st below the tune. The right edge stands for -12, 14 st below +2, so
  // the value is held at 1.
  EXPECT_FLOAT_EQ(rig.lastOf(kViewGranular, "spread"), 1.0f) << "14 st below a tune of +2 is past a full fan";
  for (int p : rig.paramsChanged()) EXPECT_EQ(p, paramOf(kViewGranular, "spread"));

  // The spread changes recorded so far would fail the check below, which accepts size alone.
  rig.changes.clear();
  rig.settle();
  const ImVec2 middle = PageRig::centre(rig.view.grains.contentRect());
  // Mostly sideways with 4 px of drift: the drift must not bring in density, the lane's other
  // value.
  rig.script.drag(middle.x, middle.y, 80, 4, 8);
  ASSERT_FALSE(rig.changes.empty());
  for (int p : rig.paramsChanged()) EXPECT_EQ(p, paramOf(kViewGranular, "size"));
  EXPECT_GT(rig.lastOf(kViewGranular, "size"), 60.0f);
}

TEST(SamplerView, ToneBlockPressesAndDrags) {
  PageRig rig;
  ToneBlock& tone = rig.view.tone;
  const ui::Rect crush = tone.crushRect(), area = tone.toneRect();
  rig.script.click(crush.x + crush.w / 2, crush.y + crush.h / 2);
  EXPECT_TRUE(rig.changes.empty()) << "a press alone writes nothing";
  rig.settle();
  // The value moves by distance, not to the pointer: 60 px is half of the 15-bit range, so 9
  // becomes 1.5. That is further than the lane's 44 px height, so the drag goes on counting
  // outside it.
  rig.script.drag(crush.x + crush.w / 2, crush.y + 2, 0, 60, 6);
  EXPECT_NEAR(rig.lastOf(kViewSample, "crush"), 9.0f - 15.0f * 0.5f, 1e-3f) << "down: fewer bits";
  rig.changes.clear();
  rig.settle();
  // Unlike the crush side, a press here writes without a drag, setting lp from where the pointer
  // is.
  rig.script.click(area.x + area.w / 2, area.y + area.h / 2);
  EXPECT_NEAR(rig.lastOf(kViewSample, "lp"), 2000.0f, 40.0f) << "the middle of the tone area, to a pixel";
}

}  // namespace
}  // namespace tavi
