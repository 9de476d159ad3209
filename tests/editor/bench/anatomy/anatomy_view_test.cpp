#include "editor/bench/anatomy/anatomy_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tests/ui/widget_script.h"
#include "ui/context/ui_context.h"

namespace tavi {
namespace {

using ui::testing::WidgetScript;

constexpr ui::Rect kView{20, 40, 900, 400};

// A view with every callback recording, drawn in kView.
struct ViewRig {
  ViewRig() {
    view.onAddSecondHit = [this] { calls.push_back("add hit"); };
    view.onHear = [this] { calls.push_back("hear"); };
    view.onBleedChanged = [this](float v) { bleeds.push_back(v); };
    view.onBodyLevelChanged = [this](float v) { bodies.push_back(v); };
    view.onReverseChanged = [this](bool r) { calls.push_back(r ? "reverse" : "forwards"); };
    view.drive.onPositionChanged = [this](int p) { calls.push_back("socket " + std::to_string(p)); };
    view.drive.onHear = [this] { calls.push_back("hear drive"); };
  }
  void draw() { view.draw(kView); }
  static ImVec2 centre(const ui::Rect& r) { return ImVec2(r.x + r.w / 2, r.y + r.h / 2); }

  AnatomyView view;
  std::vector<std::string> calls;
  std::vector<float> bleeds, bodies;
};

// Whether the straight run from a to b passes inside r (touching its edge is not).
bool runsThrough(ImVec2 a, ImVec2 b, const ui::Rect& r) {
  return std::min(a.x, b.x) < r.x + r.w && std::max(a.x, b.x) > r.x && std::min(a.y, b.y) < r.y + r.h &&
         std::max(a.y, b.y) > r.y;
}

bool same(const ui::Rect& a, const ui::Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST(AnatomyView, ASecondHitSplitsTheHitColumnInPlaceOfTheButton) {
  ViewRig rig;
  WidgetScript s([&] { rig.draw(); });
  const auto& lanes = rig.view.lanes;
  // Column: (900 - 108 - 150) / 2 = 321; lanes are 370 high from y 44.
  EXPECT_TRUE(same(lanes[0].frame, ui::Rect{20, 44, 321, 368}));
  EXPECT_TRUE(same(lanes[0].browser, ui::Rect{20, 44, 321, 34}));
  EXPECT_TRUE(same(lanes[0].graph, ui::Rect{20, 80, 321, 332}));
  // The button is the column's left half, short of the bleed's 14 px drop
  // through its middle: 321 / 2 - 7.
  EXPECT_TRUE(same(rig.view.addHitButton, ui::Rect{20, 414, 153.5f, 14}));
  EXPECT_EQ(lanes[1].frame.h, 0.0f);
  EXPECT_TRUE(same(lanes[2].frame, ui::Rect{395, 44, 321, 368}));

  rig.view.hasSecondHit = true;
  s.step();
  EXPECT_EQ(lanes[0].frame.y + lanes[0].frame.h, 44 + 182 - 2.0f) << "the upper lane is (370 - 6) / 2 high";
  EXPECT_EQ(lanes[1].frame.y, 44 + 182 + 6.0f);
  EXPECT_EQ(lanes[1].frame.y + lanes[1].frame.h, 44 + 370 - 2.0f);
  EXPECT_EQ(rig.view.addHitButton.h, 0.0f);
  // The bleed leaves the column under the second hit, through no lane.
  const std::array<ImVec2, 4> path = rig.view.bleedPath();
  EXPECT_EQ(path[0].y, lanes[1].frame.y + lanes[1].frame.h);
  for (std::size_t i = 0; i + 1 < path.size(); ++i)
    for (const AnatomyView::Lane& lane : lanes)
      EXPECT_FALSE(runsThrough(path[i], path[i + 1], lane.frame)) << "segment " << i;
}

// Narrow views: THE DRUM and the gaps give way before the columns, which
// keep clear of THE DRUM with the drive tile's room between; a view too
// narrow for that serves the hit column first.
TEST(AnatomyView, NarrowViewsKeepTheColumnsClearOfTheDrumThenServeTheHitColumnFirst) {
  struct Case {
    float width;
    float hitW, bodyW, drumW;
  };
  const Case cases[] = {{600, 171, 171, 150}, {480, 119.5f, 119.5f, 150}, {400, 106, 106, 100},
                        {150, 120, 0, 150},   {100, 100, 0, 100}};
  for (const Case& c : cases) {
    AnatomyView view;
    WidgetScript s([&] { view.draw(ui::Rect{0, 0, c.width, 300}); });
    EXPECT_FLOAT_EQ(view.lanes[0].frame.w, c.hitW) << c.width;
    EXPECT_FLOAT_EQ(view.lanes[2].frame.w, c.bodyW) << c.width;
    EXPECT_FLOAT_EQ(view.drumBox().w, c.drumW) << c.width;
    if (c.bodyW > 0) {
      const ui::Rect& body = view.lanes[2].frame;
      EXPECT_LE(body.x + body.w + 46, view.drumBox().x + 0.01f) << c.width;
    }
  }
}

TEST(AnatomyView, TheDrumBoxHearsTheDrumAndItsArrowFlipsTheDirection) {
  ViewRig rig;
  WidgetScript s([&] { rig.draw(); });
  const ui::Rect box = rig.view.drumBox();
  s.click(box.x + box.w / 2, box.y + 30);
  s.click(box.x + box.w / 2, box.y + box.h - 4);
  rig.view.reversed = true;
  s.steps(30);  // not a double click
  s.click(box.x + box.w / 2, box.y + box.h - 4);
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"hear", "reverse", "forwards"}));

  rig.calls.clear();
  rig.view.onReverseChanged = nullptr;
  s.steps(30);
  s.click(box.x + box.w / 2, box.y + box.h - 4);
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"hear"})) << "without the callback there is no arrow";
}

TEST(AnatomyView, TheSecondHitButtonAsksForOne) {
  ViewRig rig;
  WidgetScript s([&] { rig.draw(); });
  const ImVec2 at = ViewRig::centre(rig.view.addHitButton);
  s.click(at.x, at.y);
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"add hit"}));
  rig.view.hasSecondHit = true;
  s.click(at.x, at.y);
  EXPECT_EQ(rig.calls.size(), 1u);
}

// Right of the column's middle the row under the hit is the bleed's: its
// strip along the bottom and its drop from the column's foot take a press
// and a drag, and ask for no second hit.
TEST(AnatomyView, TheBleedUnderTheHitColumnsRightHalfIsDraggedNotClicked) {
  ViewRig rig;
  rig.view.bleed = 0.0f;
  WidgetScript s([&] { rig.draw(); });
  const ui::Rect hit = rig.view.lanes[0].frame;
  const ui::Rect strip = rig.view.bleedStrip(), drop = rig.view.bleedDrop();
  struct Case {
    const char* where;
    ImVec2 at;
  };
  const Case cases[] = {
      {"the strip, three quarters across the column", ImVec2(hit.x + hit.w * 0.75f, strip.y + strip.h / 2)},
      {"the strip at the column's right edge", ImVec2(hit.x + hit.w - 2, strip.y + strip.h / 2)},
      {"the drop just under the column's foot", ImVec2(drop.x + drop.w / 2, drop.y + 2)},
      // The corner where the drop turns into the strip: the pointer reads
      // whole pixels, so this press lands half a pixel left of the strip.
      {"the strip's left end, under the drop", ImVec2(strip.x, strip.y + strip.h / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    rig.bleeds.clear();
    s.moveTo(c.at.x, c.at.y);
    s.press();
    s.moveTo(c.at.x, c.at.y - 60);
    s.release();
    s.steps(30);  // apart from the next press: no double click
    EXPECT_TRUE(rig.calls.empty()) << "no second hit";
    ASSERT_FALSE(rig.bleeds.empty());
    EXPECT_NEAR(rig.bleeds.back(), 0.5f, 1e-6f) << "60 px up is half the bleed";
  }
}

TEST(AnatomyView, ABleedDragOf120PixelsGoesFromNoneToAllAndStaysOnTheBleed) {
  ViewRig rig;
  rig.view.bleed = 0.0f;
  WidgetScript s([&] { rig.draw(); });
  const ui::Rect strip = rig.view.bleedStrip();
  const ui::Rect body = rig.view.bodyConnector();
  // Halfway along the strip.
  const ImVec2 from = ViewRig::centre(strip);
  s.moveTo(from.x, from.y);
  s.press();
  for (int i = 1; i <= 6; ++i) s.moveTo(from.x, from.y - 20.0f * i);
  // On over the body connector, and further.
  s.moveTo(body.x + 20, body.y + body.h / 2);
  s.moveTo(body.x + 20, body.y - 100);
  s.release();
  ASSERT_GE(rig.bleeds.size(), 6u);
  EXPECT_NEAR(rig.bleeds[5], 1.0f, 1e-6f);
  EXPECT_NEAR(rig.bleeds[2], 0.5f, 1e-6f);
  EXPECT_TRUE(rig.bodies.empty()) << "moving over the body changes only the bleed";
  EXPECT_EQ(rig.view.dragTarget, 0);
}

TEST(AnatomyView, TypedAmountsAreClampedToTheirRange) {
  ViewRig rig;
  rig.view.commitEntry(1, 150.0f);
  rig.view.commitEntry(2, -5.0f);
  rig.view.commitEntry(7, 40.0f);
  EXPECT_EQ(rig.bleeds, (std::vector<float>{1.0f}));
  EXPECT_EQ(rig.bodies, (std::vector<float>{0.0f, 0.4f}));
}

TEST(AnatomyView, RightClicksTypeTheBleedAndTheDriveTilesBiasWithAlt) {
  ViewRig rig;
  rig.view.bleed = 0.3f;
  rig.view.drive.bias = 0.6f;
  WidgetScript s([&] { rig.draw(); });
  const ui::Rect strip = rig.view.bleedStrip();
  s.click(ViewRig::centre(strip).x, ViewRig::centre(strip).y, 1);
  EXPECT_EQ(rig.view.entry.openId(), 1);
  EXPECT_STREQ(ui::context()->numberEntry.text, "30 %");
  s.steps(3);
  s.tap(ImGuiKey_Escape);
  ASSERT_FALSE(rig.view.entry.isOpen());

  const ui::Rect tile = rig.view.drive.tileRect(rig.view.drive.rect);
  s.h.key(ImGuiMod_Alt, true);
  s.click(tile.x + tile.w / 2, tile.y + tile.h / 2, 1);
  s.h.key(ImGuiMod_Alt, false);
  EXPECT_EQ(rig.view.drive.entry.openId(), 1);
  EXPECT_STREQ(ui::context()->numberEntry.text, "60 %");
  EXPECT_TRUE(rig.bodies.empty()) << "the tile sits over the body connector and takes the click";
}

TEST(AnatomyView, TheDriveSocketDroppedHalfwayStaysInTheBody) {
  ViewRig rig;
  WidgetScript s([&] { rig.draw(); });
  const ui::Rect c = rig.view.bodyConnector();
  const ImVec2 tile = ViewRig::centre(rig.view.drive.tileRect(rig.view.drive.rect));
  s.drag(tile.x, tile.y, c.w / 2, 0, 4);
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"hear drive"}));
  s.steps(30);
  s.drag(tile.x, tile.y, c.w / 2 + 2, 0, 4);
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"hear drive", "socket 1", "hear drive"}));
  EXPECT_TRUE(rig.bodies.empty());
}

}  // namespace
}  // namespace tavi
