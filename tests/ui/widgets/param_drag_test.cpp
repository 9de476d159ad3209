/*
 * Drives a drag field through scripted mouse and keyboard input and checks both the value and the
 * order of calls the parameter receives. DragRig draws the field once a frame and keeps the latest
 * result, while RecordingParam logs begin, set and end, so a case can tell a complete edit from a
 * stray write. Double clicks lead to the number entry kept in the UI context, whose id is 0 while
 * nothing is being typed. The last case checks only the field's text.
 */
#include "ui/widgets/param_drag.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/test_param.h"
#include "tests/ui/widget_script.h"
#include "ui/context/ui_context.h"

namespace tavi::ui {
namespace {

using testing::RecordingParam;
using testing::WidgetScript;

// Relies on the defaults of ParamSpec, which the cases below take as a range of 0 to 1.
ParamSpec linear01() { return ParamSpec{}; }

ParamSpec stepped(float lo, float hi) {
  ParamSpec s;
  s.min = lo;
  s.max = hi;
  s.integer = true;
  return s;
}

// A drag field filling an area of its natural size (64 x 24 at 100 %), so
// the sensitivity is exactly the nominal one times the display scale.
struct DragRig {
  // Stays the first member, because the cases fill it through aggregate initialisation and leave
  // the rest at their defaults.
  RecordingParam param;
  ParamDragStyle style{};
  // Must equal the scale given to the WidgetScript, or field size and sensitivity no longer belong
  // together.
  float scale = 1.0f;
  // Counts the frames that reported a change, not the drags.
  int changes = 0;
  ParamDragResult last{};

  void draw() {
    last = paramDrag("p", Rect{100, 200, 64 * scale, 24 * scale}, param, style);
    if (last.changed) ++changes;
  }
  float cx() const { return 100 + 32 * scale; }
  float cy() const { return 200 + 12 * scale; }
};

TEST(ParamDrag, ContinuousFieldCoversItsRangeIn200PixelsTimesScale) {
  struct Case {
    float scale;
    bool shift;
    float pixelsUp;
    float expected;
  } cases[] = {
      {1.0f, false, 100.0f, 0.75f},  // half the range
      {2.0f, false, 200.0f, 0.75f},  // the same at 200 %
      {1.0f, true, 100.0f, 0.30f},   // Shift: a twentieth
      {1.0f, false, -40.0f, 0.05f},  // down lowers it
  };
  // Screen y grows downwards, so pixelsUp is negated for the drag. At 100 %, 100 px over 200 px
  // adds 0.5 to 0.25; with Shift the same way adds only 0.05, a tenth of that.
  for (const Case& c : cases) {
    DragRig rig{RecordingParam(linear01(), 0.25f)};
    rig.scale = c.scale;
    WidgetScript s([&] { rig.draw(); }, c.scale);
    if (c.shift) s.h.key(ImGuiMod_Shift, true);
    s.drag(rig.cx(), rig.cy(), 0.0f, -c.pixelsUp, 10);
    EXPECT_NEAR(rig.param.value(), c.expected, 1e-4f) << "scale " << c.scale << " shift " << c.shift;
    EXPECT_EQ(rig.param.calls.front(), "begin");
    EXPECT_EQ(rig.param.calls.back(), "end");
    EXPECT_EQ(std::count(rig.param.calls.begin(), rig.param.calls.end(), std::string("set outside an edit")), 0);
  }
}

TEST(ParamDrag, SteppedFieldKeepsFractionsSoSlowDragsStillStep) {
  // A step takes 6 px, so each frame brings a third of one. Rounding every frame by itself would
  // leave the value at 5.
  DragRig rig{RecordingParam(stepped(0, 10), 5.0f)};
  WidgetScript s([&] { rig.draw(); });
  // 2 px a frame never moves a whole step at once; 18 px are three steps.
  s.drag(rig.cx(), rig.cy(), 0.0f, -18.0f, 9);
  EXPECT_EQ(rig.param.value(), 8.0f);
}

TEST(ParamDrag, ValueAtTheTopReportsNoChange) {
  DragRig rig{RecordingParam(linear01(), 1.0f)};
  WidgetScript s([&] { rig.draw(); });
  s.drag(rig.cx(), rig.cy(), 0.0f, -50.0f, 5);
  EXPECT_EQ(rig.changes, 0);
  EXPECT_EQ(rig.param.value(), 1.0f);
  // The press still opens and closes an edit, but no set is sent when the value cannot rise.
  EXPECT_EQ(rig.param.calls, (std::vector<std::string>{"begin", "end"}));
}

TEST(ParamDrag, ReadOnlyIgnoresDragsAndDoubleClicksButShowsItsTooltip) {
  DragRig rig{RecordingParam(linear01(), 0.5f)};
  rig.style.readOnly = true;
  rig.style.tooltip = "Level";
  bool tooltip = false;
  WidgetScript s([&] {
    rig.draw();
    // Collects over the frames, since the tooltip may show in any one of them.
    tooltip |= testing::tooltipShown();
  });
  s.drag(rig.cx(), rig.cy(), 0.0f, -50.0f, 5);
  s.doubleClick(rig.cx(), rig.cy());
  // Leaves the pointer resting on the field so that the tooltip has time to appear.
  s.steps(60);
  EXPECT_EQ(rig.param.value(), 0.5f);
  EXPECT_TRUE(rig.param.calls.empty());
  EXPECT_EQ(context()->numberEntry.id, 0u);
  EXPECT_TRUE(tooltip);
  EXPECT_FALSE(rig.last.hovered);
}

TEST(ParamDrag, DoubleClickOpensTypingAndEnterStoresTheValue) {
  DragRig rig{RecordingParam(stepped(40, 240), 120.0f)};
  WidgetScript s([&] { rig.draw(); });
  s.doubleClick(rig.cx(), rig.cy());
  EXPECT_NE(context()->numberEntry.id, 0u);
  EXPECT_STREQ(context()->numberEntry.text, "120");
  s.steps(2);
  // Forgets what the double click recorded, so the checks below see only the typed edit.
  rig.param.calls.clear();
  rig.changes = 0;
  s.type("96");
  s.tap(ImGuiKey_Enter);
  // The typed digits replace the offered "120" rather than being added to it.
  EXPECT_EQ(rig.param.value(), 96.0f);
  EXPECT_EQ(rig.changes, 1);
  EXPECT_EQ(rig.param.calls, (std::vector<std::string>{"begin", "set", "end"}));
  EXPECT_EQ(context()->numberEntry.id, 0u);
}

TEST(ParamDrag, ALabelStandsForTheUnitText) {
  ParamSpec percent;
  percent.min = 0;
  percent.max = 100;
  percent.integer = true;
  percent.unit = UnitKind::Custom;
  percent.unitText = "%";
  RecordingParam p(percent, 62.0f);
  EXPECT_EQ(dragFieldText(p, nullptr), "62 %");
  EXPECT_EQ(dragFieldText(p, "Mix"), "62");
  ParamSpec hz;
  hz.max = 1000;
  hz.unit = UnitKind::Frequency;  // only the custom unit text is cut
  EXPECT_EQ(dragFieldText(RecordingParam(hz, 440.0f), "Cut"), "440 Hz");
}

}  // namespace
}  // namespace tavi::ui
