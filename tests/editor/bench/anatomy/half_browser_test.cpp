/*
 * Drives a half browser with scripted clicks and direct calls, and checks where it lands, which
 * values it reports and whether it plays. A rig fills the browser with one drum parameter and some
 * numbered presets, and its callbacks log the reported values and count the plays. Tests that
 * click wrap the rig's draw in a script; the others set the browser's fields and call it without
 * drawing.
 */
#include "editor/bench/anatomy/half_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/param_catalogue.h"
#include "tests/ui/widget_script.h"

namespace tavi {
namespace {

using ui::testing::WidgetScript;

constexpr ui::Rect kPanel{40, 40, 300, 34};

// A hit browser on "exc1_type" with recording callbacks.
struct BrowserRig {
  // Both callbacks capture the rig itself, so a rig has to stay where it was built: those of a
  // copy would still write to the first one.
  explicit BrowserRig(float type, int presetCount = 0) {
    const int index = tm::paramIndexById(tm::MachineKind::Drum, "exc1_type");
    ParamWidget::ParamRecord r;
    r.paramIndex = index;
    r.info = tm::paramInfoAt(tm::MachineKind::Drum, index);
    r.value = type;
    browser.title = "HIT";
    browser.setParams({r});
    for (int i = 0; i < presetCount; ++i) {
      ParamWidget::ResolvedPreset p;
      p.name = "half " + std::to_string(i);
      // Preset i sets exc1_type to i and one more parameter, so landing on it reports two values,
      // and the first tells which preset it was.
      p.values = {{index, static_cast<float>(i)}, {100 + i, 0.5f}};
      browser.presets.push_back(p);
    }
    browser.onParamChanged = [this](int param, float value) { changes.emplace_back(param, value); };
    browser.onHalfApplied = [this] { ++played; };
  }
  void draw() { browser.draw(kPanel); }
  // Points on the arrows near the top of the field, above the content's few
  // pixels of height: the arrows are pressed wherever they are seen.
  ImVec2 prev() const { return ImVec2(browser.contentRect().x + 5, fieldMiddle()); }
  ImVec2 next() const {
    const ui::Rect c = browser.contentRect();
    return ImVec2(c.x + c.w - 5, fieldMiddle());
  }
  float fieldMiddle() const { return browser.contentRect().y - 4; }

  HalfBrowser browser;
  std::vector<std::pair<int, float>> changes;
  int played = 0;
};

TEST(HalfBrowser, ArrowsWrapOverThePresetsAndPlayEachOne) {
  BrowserRig rig(1.0f, 3);
  WidgetScript s([&] { rig.draw(); });
  struct Step {
    bool next;
    int from;
    int to;
  };
  // -1 is no preset: next then starts at 0 and prev at the last, 2. From 2 next wraps to 0, and
  // from 0 prev wraps to 2.
  const Step steps[] = {{true, -1, 0}, {false, -1, 2}, {true, 2, 0}, {false, 0, 2}, {true, 1, 2}};
  int played = 0;
  for (const Step& st : steps) {
    rig.browser.currentPreset = st.from;
    rig.changes.clear();
    const ImVec2 at = st.next ? rig.next() : rig.prev();
    s.steps(30);  // apart, so no click is the second of a double click
    s.click(at.x, at.y);
    EXPECT_EQ(rig.browser.currentPreset, st.to);
    ASSERT_EQ(rig.changes.size(), 2u);
    EXPECT_EQ(rig.changes[0].second, static_cast<float>(st.to)) << "the preset's values are reported";
    EXPECT_EQ(rig.played, ++played);
  }
}

TEST(HalfBrowser, WithoutPresetsTheArrowsStepThroughTheTypeChoices) {
  struct Case {
    float from;
    bool next;
    float to;
  };
  // The choices run from 0 to 6, so 6 steps on to 0 and 0 back to 6. A value between choices is
  // rounded first: 3.4 counts as 3, and prev gives 2.
  const Case cases[] = {{6, true, 0}, {0, false, 6}, {3, true, 4}, {3.4f, false, 2}};
  for (const Case& c : cases) {
    BrowserRig rig(c.from);
    WidgetScript s([&] { rig.draw(); });
    const ImVec2 at = c.next ? rig.next() : rig.prev();
    s.click(at.x, at.y);
    ASSERT_EQ(rig.changes.size(), 1u) << c.from;
    EXPECT_EQ(rig.changes[0].second, c.to);
    EXPECT_FLOAT_EQ(rig.browser.params[0].value, c.to);
    EXPECT_EQ(rig.played, 1);
  }
}

TEST(HalfBrowser, AClickOnTheFieldPlaysTheHalfWithoutChangingIt) {
  BrowserRig rig(2.0f, 3);
  WidgetScript s([&] { rig.draw(); });
  // Half way across and 3 pixels above the panel's bottom edge, clear of both arrows.
  s.click(kPanel.x + kPanel.w / 2, kPanel.y + kPanel.h - 3);
  EXPECT_TRUE(rig.changes.empty());
  EXPECT_EQ(rig.played, 1);
  EXPECT_EQ(rig.browser.currentPreset, -1);
}

TEST(HalfBrowser, ACancelledPresetStillPlaysTheHalfAndTheBrowserStaysPut) {
  BrowserRig rig(2.0f, 2);
  // A hook that returns false cancels its preset.
  for (ParamWidget::ResolvedPreset& p : rig.browser.presets) p.hook = [](ParamWidget::ValuePairs&) { return false; };
  rig.browser.step(+1);
  EXPECT_TRUE(rig.changes.empty());
  EXPECT_EQ(rig.played, 1);
  EXPECT_EQ(rig.browser.currentPreset, -1) << "the sound is on no preset still";
  // Starting on a preset shows that it is kept: an uncancelled step back would end on 0.
  rig.browser.currentPreset = 1;
  rig.browser.step(-1);
  EXPECT_EQ(rig.browser.currentPreset, 1);
}

TEST(HalfBrowser, ARefreshWhileLandingBreaksNothing) {
  BrowserRig rig(2.0f, 3);
  // The bench rebuilds the record and the presets after every edit.
  rig.browser.onParamChanged = [&](int, float) {
    // This runs in the middle of a landing, so the record and the presets vanish while the browser
    // is still applying one. It must not lean on either after the callback.
    rig.browser.setParams({});
    rig.browser.presets.clear();
  };
  WidgetScript s([&] { rig.draw(); });
  s.click(rig.next().x, rig.next().y);
  s.steps(30);
  s.click(rig.next().x, rig.next().y);
  EXPECT_EQ(rig.played, 1) << "without a record the arrows do nothing";
}

TEST(HalfBrowser, HelpTextNamesTheHalfAndSaysWhetherItWasTweaked) {
  BrowserRig matched(3.0f, 3);
  matched.browser.currentPreset = 1;
  EXPECT_EQ(matched.browser.helpText(), "HIT: half 1 - arrow through the halves; each one plays as you land on it.");
  BrowserRig tweaked(3.0f, 3);
  // currentPreset is still -1, so the text takes the label of choice 3 instead of a preset's name.
  EXPECT_EQ(
      tweaked.browser.helpText(),
      "HIT: noise burst (tweaked - between halves) - arrow through the halves; each one plays as you land on it.");
  BrowserRig bare(3.0f);
  bare.browser.params[0].info.labels = nullptr;
  EXPECT_EQ(bare.browser.helpText(), "HIT: exc1_type") << "the base text";
  EXPECT_EQ(bare.browser.choiceLabel(0), nullptr);
}

TEST(HalfBrowser, ChoiceIndexRoundsAndStaysWithinTheChoices) {
  BrowserRig rig(0.0f);
  // Values outside the range are held at its ends: -3 gives 0 and 40 gives 6.
  const std::pair<float, int> cases[] = {{2.4f, 2}, {2.6f, 3}, {-3, 0}, {40, 6}};
  for (const auto& [value, index] : cases) {
    rig.browser.params[0].value = value;
    EXPECT_EQ(rig.browser.choiceIndex(), index) << value;
  }
  EXPECT_STREQ(rig.browser.choiceLabel(6), "hiss");
  EXPECT_EQ(rig.browser.choiceLabel(7), nullptr);
}

}  // namespace
}  // namespace tavi
