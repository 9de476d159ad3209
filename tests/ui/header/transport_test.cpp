/*
 * Checks the transport strip: its position text, its natural size, its clicks and Space key, and
 * how it fits tight areas. The size test pins the arithmetic that other tests build on, since the
 * click positions and the shrinking both follow from the natural width. Clicks and keys go through
 * a script that redraws the strip every step, while fit and text are judged from draw list
 * vertices and the text probe. A tempoMode of 2 drops the tempo field, which leaves a strip of
 * buttons where no other field is on.
 */
#include "ui/header/transport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/chrome_script.h"
#include "tests/ui/test_param.h"
#include "ui/draw/text.h"
#include "ui/widgets/text_field.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;
using testing::RecordingParam;
using testing::WidgetScript;

TEST(Transport, PositionReadsBarBeatSixteenth) {
  struct Case {
    double position;
    int beatsPerBar, beatUnit;
    const char* text;
  };
  // Positions are in quarter notes. In 4/4, 5.25 is one bar of 4 plus 1.25: second bar, second
  // beat, second sixteenth. A 6/8 bar lasts 6 * 4 / 8 = 3 quarters, so 3.0 opens bar 2. A 0/0
  // signature reads as 4/4, and negative or NaN positions read as the start. The huge one gives
  // bar 250000000001, the result of capping at 1e12 quarters: 1e12 / 4 + 1.
  const Case cases[] = {
      {0.0, 4, 4, "1.1.1"}, {-3.0, 4, 4, "1.1.1"}, {4.0, 4, 4, "2.1.1"}, {5.25, 4, 4, "2.2.2"}, {3.5, 4, 4, "1.4.3"},
      {3.0, 6, 8, "2.1.1"}, {0.25, 6, 8, "1.1.2"}, {4.0, 0, 0, "2.1.1"}, {4.25, 0, 0, "2.1.2"}, {0.75, 4, 4, "1.1.4"},
      {std::nan(""), 4, 4, "1.1.1"}, {-INFINITY, 4, 4, "1.1.1"}, {1e300, 4, 4, "250000000001.1.1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(transportPositionText(c.position, c.beatsPerBar, c.beatUnit), c.text)
        << c.position << " in " << c.beatsPerBar << "/" << c.beatUnit;
}

TEST(Transport, SizeCountsButtonsAndFields) {
  // No frame is drawn here; the context is needed for its display scale, which transportSize
  // applies.
  HeadlessUi h(1.5f);
  RecordingParam swing(ParamSpec{}, 50);
  TransportOptions lone;
  lone.tempoMode = 2;
  TransportOptions all;
  all.showRewind = all.showRecord = all.showLoop = all.showPosition = true;
  all.swing = &swing;
  TransportOptions narrow = all;
  narrow.narrowReadouts = true;
  struct Case {
    TransportOptions options;
    bool pill;
    float width, height;  // at 100 %
  };
  // A pill gives each button 36 and adds 3 at both ends; the plain style has 32 px slots with 4 px
  // between them. The full pill is 144 + 108 + 108 + 120 + 6 = 486 wide, and narrow readouts take
  // 20 off both tempo and swing, for 446. Position keeps its 104.
  const Case cases[] = {
      {lone, true, 36 + 2 * 3, 32},
      {lone, false, 32, 36},
      // 4 buttons; tempo, swing and position fields.
      {all, true, 4 * 36 + (16 + 92) + (16 + 92) + (16 + 104) + 2 * 3, 32},
      {all, false, 4 * 32 + 3 * 4 + (16 + 92) + (8 + 92) + (8 + 104), 36},
      {narrow, true, 4 * 36 + (16 + 72) + (16 + 72) + (16 + 104) + 2 * 3, 32},
  };
  for (const Case& c : cases) {
    TransportOptions o = c.options;
    o.pill = c.pill;
    ChromeSize size = transportSize(o);
    EXPECT_FLOAT_EQ(size.width, c.width * 1.5f) << c.pill;
    EXPECT_FLOAT_EQ(size.height, c.height * 1.5f) << c.pill;
  }
  // Field widths come back in 100 % units even though the display scale is 1.5, unlike the size
  // above.
  EXPECT_EQ(transportFieldWidths(all), (std::vector<float>{92, 92, 104}));
  EXPECT_TRUE(transportFieldWidths(lone).empty());
  EXPECT_EQ(transportFieldWidths(narrow), (std::vector<float>{72, 72, 104}));
}

TEST(Transport, ButtonsReportTheirClicks) {
  TransportOptions options;
  options.showRewind = options.showRecord = options.showLoop = true;
  options.tempoMode = 2;
  TransportResult result;
  // Plain style at its natural size: 32 px slots 4 px apart from x 0.
  WidgetScript script([&] { result = drawTransport("t", Rect{0, 0, 140, 36}, TransportState{}, nullptr, options); });
  struct Case {
    float x;
    bool TransportResult::*flag;
  };
  // The middles of the slots, 36 px apart. These hold because the area is exactly the natural 4 *
  // 32 + 3 * 4 = 140 wide; a narrower one would shrink the strip and move them.
  const Case cases[] = {{16, &TransportResult::rewindClicked},
                        {52, &TransportResult::playToggled},
                        {88, &TransportResult::recordClicked},
                        {124, &TransportResult::loopClicked}};
  for (const Case& c : cases) {
    script.click(c.x, 18);
    for (bool TransportResult::*flag : {&TransportResult::rewindClicked, &TransportResult::playToggled,
                                        &TransportResult::recordClicked, &TransportResult::loopClicked})
      EXPECT_EQ(result.*flag, flag == c.flag) << c.x;
  }
}

TEST(Transport, SpaceTogglesPlayOnlyWhileTheKeyboardIsFree) {
  TransportOptions options;
  options.tempoMode = 2;
  options.spaceToggles = true;
  std::string text;
  int toggles = 0;
  // options is captured by reference, so switching spaceToggles off further down takes effect from
  // the next frame.
  WidgetScript script([&] {
    if (drawTransport("t", Rect{0, 0, 200, 36}, TransportState{}, nullptr, options).playToggled) ++toggles;
    textField("field", Rect{0, 100, 200, 24}, &text, TextFieldStyle{});
  });
  script.tap(ImGuiKey_Space);
  EXPECT_EQ(toggles, 1);

  // Held Space repeats: it toggles once, not on every repeat.
  script.h.key(ImGuiKey_Space, true);
  script.steps(60);
  script.h.key(ImGuiKey_Space, false);
  script.step();
  EXPECT_EQ(toggles, 2);

  script.click(100, 112);  // the text field takes the keyboard
  script.tap(ImGuiKey_Space);
  EXPECT_EQ(toggles, 2);

  options.spaceToggles = false;
  // Escape and a click on empty space take the keyboard back from the text field. Otherwise the
  // unchanged count could be due to the field rather than to the option.
  script.h.key(ImGuiKey_Escape, true);
  script.step();
  script.h.key(ImGuiKey_Escape, false);
  script.click(100, 300);
  script.tap(ImGuiKey_Space);
  EXPECT_EQ(toggles, 2);
}

TEST(Transport, ANarrowAreaShrinksTheWholeStrip) {
  HeadlessUi h;
  // With tempo and position shown, the natural pill width is 4 * 36 + 108 + 120 + 6 = 378, so the
  // strip has to shrink to fit 200.
  RecordingParam tempo(ParamSpec{}, 120);
  TransportOptions options;
  options.showRewind = options.showRecord = options.showLoop = options.showPosition = true;
  options.pill = true;
  const Rect area{50, 0, 200, 36};  // less than half the natural width
  h.frame([&] {
    ImDrawList* dl = h.drawList();
    int before = dl->VtxBuffer.Size;
    drawTransport("t", area, TransportState{}, &tempo, options);
    // The extent starts inverted, so if nothing were drawn the span check below would fail.
    float minX = 1e9f, maxX = -1e9f;
    for (int i = before; i < dl->VtxBuffer.Size; ++i) {
      minX = std::min(minX, dl->VtxBuffer[i].pos.x);
      maxX = std::max(maxX, dl->VtxBuffer[i].pos.x);
    }
    // Everything fits, and the strip still spans the area instead of being cut.
    EXPECT_GE(minX, area.x - 1.5f);  // the anti-aliased edge
    EXPECT_LE(maxX, area.x + area.w + 1.5f);
    // Rules out a strip that fits by dropping parts or shrinking too far: it must cover more than
    // 190 of the 200 px.
    EXPECT_GT(maxX - minX, area.w * 0.95f);
  });
}

// Narrow readouts still show the widest values whole and at the size the
// full ones have: the fields lose their margins, not their text.
TEST(Transport, NarrowReadoutsKeepTheirTextWholeAndFullSize) {
  for (const float scale : {1.0f, 1.5f}) {
    HeadlessUi h(scale);
    // Both parameters sit at the top of their ranges, where the readouts are widest.
    RecordingParam tempo(testing::wholeRange("BPM", 40, 240), 240);
    RecordingParam swing(testing::wholeRange("Swing", 50, 80), 80);
    std::vector<std::pair<Rect, std::string>> texts;
    setTextProbe([&texts](const Rect& box, std::string_view shown) { texts.emplace_back(box, std::string(shown)); });
    std::vector<std::vector<std::pair<Rect, std::string>>> drawn;
    for (const bool narrow : {false, true}) {
      TransportOptions o;
      o.pill = true;
      o.swing = &swing;
      o.narrowReadouts = narrow;
      texts.clear();
      h.frame([&] {
        // Each style gets exactly its natural size, so shrinking to the area plays no part in the
        // comparison.
        const ChromeSize size = transportSize(o);
        drawTransport("t", Rect{0, 0, size.width, size.height}, TransportState{}, &tempo, o);
      });
      drawn.push_back(texts);
    }
    // The probe writes into texts by reference, so it is removed while texts still exists.
    setTextProbe({});
    ASSERT_EQ(drawn[0].size(), 4u);
    ASSERT_EQ(drawn[1].size(), drawn[0].size());
    for (std::size_t i = 0; i < drawn[0].size(); ++i) {
      EXPECT_EQ(drawn[1][i].second, drawn[0][i].second) << "whole at " << scale;
      // The text box's height stands for the font size. Its width is left out, since narrow fields
      // may differ there.
      EXPECT_FLOAT_EQ(drawn[1][i].first.h, drawn[0][i].first.h) << drawn[0][i].second << " at full size";
    }
  }
}

}  // namespace
}  // namespace tavi::ui
