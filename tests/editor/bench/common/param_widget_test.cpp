/*
 * Exercises the base class shared by the bench's parameter widgets, without a concrete panel.
 * LineWidget supplies the handle position and records the reports, so most tests set records or
 * presets, call one method and compare the stored values with the reported pairs. The two paths
 * that change values differ: setParam clamps to the record's range, while applyPreset stores what
 * it is given and lets a hook extend or cancel the pairs first. The last tests cover the menu's
 * layout and the frame, drawn through a WidgetScript.
 */
#include "editor/bench/common/param_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/ui/widget_script.h"
#include "ui/context/ui_context.h"

namespace tavi {
namespace {

using ui::testing::WidgetScript;
using Record = ParamWidget::ParamRecord;
using Preset = ParamWidget::ResolvedPreset;

// The base with a straight handle line along x = 100 t, and the reports it makes.
class LineWidget : public ParamWidget {
 public:
  // Reports are kept in the order they arrive, with the engine's parameter index rather than the
  // record's position. The callback captures `this`, so a LineWidget must not be copied or moved
  // once built.
  LineWidget() {
    onParamChanged = [this](int index, float value) { reports.emplace_back(index, value); };
  }
  ImVec2 handlePos(int, float t) const override { return ImVec2(100.0f * t, 0.0f); }
  std::vector<std::pair<int, float>> reports;
};

Record record(const char* id, int index, float lo, float hi, float value, bool logScale = false) {
  Record r;
  r.paramIndex = index;
  r.info.id = id;
  r.info.minValue = lo;
  r.info.maxValue = hi;
  r.value = value;
  r.logScale = logScale;
  return r;
}

Preset preset(std::string name, std::string group = {}) {
  Preset p;
  p.name = std::move(name);
  p.group = std::move(group);
  return p;
}

// On a log scale the position is ln(value/min) / ln(max/min): for 2000 in 200..20000 that is ln 10
// / ln 100 = 0.5. Linear gives (12 + 24) / 48 = 0.75 for the tune case. Values outside the range
// stop at 0 or 1, and an empty or inverted range gives 0 instead of a division by zero.
TEST(ParamWidget, MapsValuesLinearlyOrLogarithmically) {
  struct Case {
    Record r;
    float value;
    float position;
  };
  const Case cases[] = {
      {record("lp", 0, 200, 20000, 0, true), 2000, 0.5f},
      {record("lp", 0, 200, 20000, 0, true), 100, 0.0f},
      {record("lp", 0, 200, 20000, 0, true), 30000, 1.0f},
      {record("tune", 0, -24, 24, 0), 12, 0.75f},
      {record("tune", 0, 0, 10, 0, true), 5, 0.5f},  // log needs a positive minimum: linear
      {record("flat", 0, 3, 3, 0), 3, 0.0f},         // no range
      {record("down", 0, 5, 1, 0), 3, 0.0f},         // minimum above maximum
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ParamWidget::normalise(c.r, c.value), c.position, 1e-5f) << c.r.info.id << " " << c.value;
    // The way back is checked only for values inside a real range: 100 was clamped to position 0,
    // which maps to 200 and can't return 100. The tolerance is relative, 0.2 for 2000, because a
    // log scale magnifies rounding at the top.
    if (c.r.info.minValue < c.r.info.maxValue && c.value >= c.r.info.minValue && c.value <= c.r.info.maxValue) {
      EXPECT_NEAR(ParamWidget::denormalise(c.r, c.position), c.value, c.value * 1e-4f) << c.r.info.id;
    }
  }
  EXPECT_FLOAT_EQ(ParamWidget::denormalise(record("lp", 0, 200, 20000, 0, true), 2.0f), 20000.0f);
}

// The first argument of setParam is the record's position, while the report carries the record's
// paramIndex: position 0 reports as 7. A paramIndex of -1 marks a value that is stored but not
// reported. Positions -1 and 2 lie outside the two records and must change nothing.
TEST(ParamWidget, SetParamClampsStoresAndReportsOnlyRealParameters) {
  LineWidget w;
  w.setParams({record("decay", 7, 0, 2, 1), record("shown only", -1, 0, 1, 0)});
  w.setParam(0, 5.0f);
  EXPECT_FLOAT_EQ(w.params[0].value, 2.0f);
  w.setParam(0, -1.0f);
  EXPECT_FLOAT_EQ(w.params[0].value, 0.0f);
  w.setParam(1, 0.25f);
  EXPECT_FLOAT_EQ(w.params[1].value, 0.25f) << "stored though not reported";
  w.setParam(-1, 0.5f);
  w.setParam(2, 0.5f);
  const std::vector<std::pair<int, float>> expected = {{7, 2.0f}, {7, 0.0f}};
  EXPECT_EQ(w.reports, expected);
}

// Overlays run parallel to the records, one for each. A lock mark that survived setParams could
// end up on a different parameter, so even the record that stays in place loses its mark.
TEST(ParamWidget, SetParamsBlanksEveryOverlay) {
  LineWidget w;
  w.setParams({record("a", 0, 0, 1, 0)});
  w.overlays[0].hasLock = 1;
  w.setParams({record("a", 0, 0, 1, 0), record("b", 1, 0, 1, 0)});
  ASSERT_EQ(w.overlays.size(), 2u);
  EXPECT_EQ(w.overlays[0].hasLock, 0);
}

TEST(ParamWidget, PresetsStoreUnclampedReportEveryPairAndAHookMayCancel) {
  LineWidget w;
  w.setParams({record("tone", 3, 0, 1, 0.5f)});
  Preset p = preset("Loud");
  p.values = {{3, 1.5f}, {40, 0.2f}};
  w.applyPreset(p);
  EXPECT_FLOAT_EQ(w.params[0].value, 1.5f) << "presets are not clamped";
  const std::vector<std::pair<int, float>> both = {{3, 1.5f}, {40, 0.2f}};
  EXPECT_EQ(w.reports, both) << "a pair no record shows is still reported";

  w.reports.clear();
  // The hook sees the pairs before they are stored or reported. Returning false drops the whole
  // preset, the pair it has just added included.
  p.hook = [](ParamWidget::ValuePairs& pairs) {
    pairs.emplace_back(9, 0.9f);
    return false;
  };
  w.applyPreset(p);
  EXPECT_TRUE(w.reports.empty());
  EXPECT_FLOAT_EQ(w.params[0].value, 1.5f);

  p.hook = [](ParamWidget::ValuePairs& pairs) {
    pairs.emplace_back(9, 0.9f);
    return true;
  };
  w.applyPreset(p);
  EXPECT_EQ(w.reports.back(), std::make_pair(9, 0.9f)) << "the hook adds pairs";
}

// The argument of applyPreset is an element of w.presets, which the hook clears and each report
// replaces along with the records. All three pairs must still come out, so applying has to work
// from its own copy. Parameter 3 appears twice to show that duplicates are reported one by one, in
// order.
TEST(ParamWidget, APresetSurvivesARefreshThatReplacesThePresetsAndRecords) {
  LineWidget w;
  w.setParams({record("tone", 3, 0, 1, 0.5f)});
  Preset p = preset("One");
  p.values = {{3, 0.1f}, {3, 0.2f}, {4, 0.3f}};
  p.hook = [&w](ParamWidget::ValuePairs&) {
    w.presets.clear();
    return true;
  };
  w.presets = {p};
  w.onParamChanged = [&w](int index, float value) {
    w.reports.emplace_back(index, value);
    w.setParams({});  // the bench refreshes after each edit
    w.presets.assign(3, preset("refreshed"));
  };
  w.applyPreset(w.presets[0]);
  const std::vector<std::pair<int, float>> all = {{3, 0.1f}, {3, 0.2f}, {4, 0.3f}};
  EXPECT_EQ(w.reports, all);
}

// Labels are joined with " / " after the title and a colon; without a title or without labels the
// colon goes too. In the AMP case the null and empty ids add nothing, and "fx_srr" reads "Rate
// Reduce", so a label need not be spelled like its id. A repeated label, such as "tune" twice, is
// listed once.
TEST(ParamWidget, HelpTextNamesTheTitleAndEachLabelOnce) {
  struct Case {
    std::string title;
    std::vector<const char*> ids;
    std::string text;
  };
  const Case cases[] = {
      {"SAMPLE", {"start", "end", "fadeIn", "fadeOut", "gain"}, "SAMPLE: start / end / fadeIn / fadeOut / gain"},
      {"", {"tune", "tune", "decay"}, "Tune / Decay"},
      {"AMP", {"amp_attack", nullptr, "", "fx_srr"}, "AMP: Amp Attack / Rate Reduce"},
      {"GRAINS", {}, "GRAINS"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    LineWidget w;
    w.title = c.title;
    std::vector<Record> records;
    for (const char* id : c.ids) records.push_back(record(id, 0, 0, 1, 0));
    w.setParams(std::move(records));
    EXPECT_EQ(w.helpText(), c.text);
  }
}

// The menu as kinds and labels: "|" a column break, "-" a separator, "#x" a heading.
std::vector<std::string> menuShape(const ParamWidget& w) {
  std::vector<std::string> shape;
  for (const ui::MenuItem& item : w.presetMenuItems()) {
    switch (item.kind) {
      case ui::MenuItemKind::ColumnBreak:
        shape.push_back("|");
        break;
      case ui::MenuItemKind::Separator:
        shape.push_back("-");
        break;
      case ui::MenuItemKind::Heading:
        shape.push_back("#" + item.label);
        break;
      default:
        // A preset's command is its position plus one, so the first preset has 1.
        shape.push_back(item.label + "=" + std::to_string(item.command));
        break;
    }
  }
  return shape;
}

TEST(ParamWidget, PresetMenuBreaksColumnsAtSixteenRowsAndKeepsGroupsTogether) {
  LineWidget ungrouped;
  for (int i = 1; i <= 17; ++i) ungrouped.presets.push_back(preset("p" + std::to_string(i)));
  std::vector<std::string> shape = menuShape(ungrouped);
  ASSERT_EQ(shape.size(), 18u);
  EXPECT_EQ(shape[16], "|") << "a break before the seventeenth";
  EXPECT_EQ(shape[17], "p17=17");

  LineWidget groups;
  for (const char* g : {"Kicks", "Snares"})
    for (int i = 0; i < 10; ++i) groups.presets.push_back(preset(std::string(g) + std::to_string(i), g));
  shape = menuShape(groups);
  // Each group takes a heading and ten presets, 11 rows. Two groups need 22, over the limit of 16,
  // so the second starts a new column: 11 + 1 + 11 = 23 entries. The break stands in place of a
  // separator.
  ASSERT_EQ(shape.size(), 23u);
  EXPECT_EQ(shape[0], "#Kicks");
  EXPECT_EQ(shape[11], "|") << "ten more and a heading do not fit under the first group";
  EXPECT_EQ(shape[12], "#Snares");
  EXPECT_EQ(shape[22], "Snares9=20");

  // A short group fits under a separator; an ungrouped preset keeps the
  // current group, so returning to it adds no heading, but a group seen
  // before gets a new one.
  LineWidget mixed;
  mixed.presets = {preset("a", "A"), preset("loose"), preset("a2", "A"), preset("b", "B"), preset("a3", "A")};
  const std::vector<std::string> expected = {"#A", "a=1", "loose=2", "a2=3", "-", "#B", "b=4", "-", "#A", "a3=5"};
  EXPECT_EQ(menuShape(mixed), expected);
}

// The inset is 7 units at the sides and bottom, 1 of frame and 6 of padding, and the title strip
// adds 18 at the top. At scale 1.5 the content starts at 20 + 37.5 = 57.5 and is 100 - 48 = 52
// high. Only these insets scale; the panel's rectangle is already in pixels.
TEST(ParamWidget, FrameAndContentSitInsideThePanelBelowTheTitle) {
  for (float scale : {1.0f, 1.5f}) {
    LineWidget w;
    ui::Rect content;
    ui::Rect untitled;
    // No step() follows, so the checks rely on the script drawing a frame while it is constructed.
    // Clearing the title inside that frame shows that contentRect goes by the present title, not
    // the one last drawn.
    WidgetScript s(
        [&] {
          w.title = "HIT";
          w.drawFrame(ui::Rect{10, 20, 200, 100});
          content = w.contentRect();
          w.title.clear();
          untitled = w.contentRect();
        },
        scale);
    EXPECT_FLOAT_EQ(content.x, 10 + 7 * scale);
    EXPECT_FLOAT_EQ(content.y, 20 + 25 * scale) << "1 frame + 18 strip + 6 inset";
    EXPECT_FLOAT_EQ(content.w, 200 - 14 * scale);
    EXPECT_FLOAT_EQ(content.h, 100 - 32 * scale);
    EXPECT_FLOAT_EQ(untitled.y, 20 + 7 * scale);
  }
}

TEST(ParamWidget, ThePresetsButtonOpensTheMenuOnlyWhenThereArePresets) {
  for (bool withPresets : {false, true}) {
    LineWidget w;
    if (withPresets) w.presets = {preset("Tight"), preset("Loose")};
    bool open = false;
    WidgetScript s([&] {
      w.drawFrame(ui::Rect{100, 100, 200, 80});
      w.drawPresetsMenu();
      // ImGui hashes popup names with the ID stack, so the query has to push the same widget
      // address under which the menu was opened; without it the popup would look closed in both
      // cases.
      ImGui::PushID(&w);
      open = ImGui::IsPopupOpen("presetMenu");
      ImGui::PopID();
    });
    // The press lands 14 px from the panel's right edge, in the title strip. The extra step
    // afterwards gives `open` a frame in which the click has taken effect.
    s.click(100 + 200 - 14, 110);
    s.step();
    EXPECT_EQ(open, withPresets);
  }
}

}  // namespace
}  // namespace tavi
