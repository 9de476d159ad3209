/*
 * Checks a block's response curve directly and its pointer handling through scripted input. The
 * curve tests set drive, bias and fold, call rebuildCurve and read the sampled values back. The
 * pointer tests let a WidgetScript draw a BlockRig, press on its tile and compare the logged
 * callbacks with the expected text. The rig only logs and never writes a reported value back to
 * the block.
 */
#include "editor/bench/anatomy/dist_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/ui/widget_script.h"
#include "ui/context/ui_context.h"

namespace tavi {
namespace {

using ui::testing::WidgetScript;

// A block on an arrow from x 100 to x 300 at y 200, with recording callbacks.
struct BlockRig {
  // The callbacks capture this, so a rig must stay where it was built and not be copied or moved.
  BlockRig() {
    block.onDriveChanged = [this](float v) { calls.push_back("drive " + std::to_string(v)); };
    block.onBiasChanged = [this](float v) { calls.push_back("bias " + std::to_string(v)); };
    block.onFoldChanged = [this](float v) { calls.push_back("fold " + std::to_string(v)); };
    block.onPositionChanged = [this](int p) { calls.push_back("position " + std::to_string(p)); };
    block.onHear = [this] { ++heard; };
  }
  void draw() {
    block.socketLeft = 100;
    block.socketRight = 300;
    block.draw(ui::Rect{80, 180, 240, 40});
  }
  // Depends on block.rect, so the tests ask for it only once the script that draws the rig exists.
  ImVec2 tile() const {
    const ui::Rect t = block.tileRect(block.rect);
    return ImVec2(t.x + t.w / 2, t.y + t.h / 2);
  }
  DistBlock block;
  std::vector<std::string> calls;
  // Counted apart from calls, so a release that changes no value leaves that list empty.
  int heard = 0;
};

float curveAt(const DistBlock& b, int i) { return b.curve.values[static_cast<std::size_t>(i)]; }
// Maps a sample index to its input from -1 to 1: index 0 gives -1, 48 gives 0 and 96 gives 1.
float xAt(int i) { return 2.0f * static_cast<float>(i) / 96.0f - 1.0f; }

TEST(DistBlock, TheCurveIsTheDiagonalWithoutDriveAndTanhAtFullDrive) {
  DistBlock b;
  // Drive is left at its default of zero, while bias and fold are set so that any leak into the
  // curve would show.
  b.bias = 0.7f;
  b.fold = 0.5f;
  b.rebuildCurve();
  for (int i = 0; i <= 96; ++i) EXPECT_FLOAT_EQ(curveAt(b, i), xAt(i)) << "no drive: bias and fold change nothing";
  b.drive = 1.0f;
  b.bias = 0.0f;
  b.fold = 0.0f;
  b.rebuildCurve();
  // Dividing by tanh(9) scales the curve so that an input of 1 gives exactly 1.
  for (int i = 0; i <= 96; ++i) EXPECT_NEAR(curveAt(b, i), std::tanh(9 * xAt(i)) / std::tanh(9.0f), 1e-5f) << i;
  EXPECT_NEAR(curveAt(b, 96), 1.0f, 1e-6f);
}

TEST(DistBlock, EveryCurvePassesThroughZeroAndStaysWithinBounds) {
  for (float drive : {0.1f, 0.5f, 1.0f})
    for (float bias : {0.0f, 0.4f, 1.0f})
      for (float fold : {0.0f, 0.5f, 1.0f}) {
        DistBlock b;
        b.drive = drive;
        b.bias = bias;
        b.fold = fold;
        b.rebuildCurve();
        EXPECT_NEAR(curveAt(b, 48), 0.0f, 1e-6f) << drive << " " << bias << " " << fold;
        // The bound is 1.2 rather than 1, so bias and fold may push a curve slightly past full
        // scale.
        for (float v : b.curve.values) EXPECT_LE(std::fabs(v), 1.2f);
      }
}

TEST(DistBlock, TheCurveIsRebuiltOnlyWhenAValueChanged) {
  DistBlock b;
  b.drive = 0.5f;
  b.rebuildCurve();
  b.curve.values[10] = 42.0f;  // a mark the next rebuild would overwrite
  b.rebuildCurve();
  EXPECT_EQ(b.curve.values[10], 42.0f);
  b.fold = 0.25f;
  b.rebuildCurve();
  EXPECT_NE(b.curve.values[10], 42.0f);
}

TEST(DistBlock, TypedPercentagesAreReportedAsAmountsByEntry) {
  BlockRig rig;
  // Percentages are divided by 100 and held to 0..1: 150 becomes 1 and -10 becomes 0. Entry 3 has
  // no amount behind it and reports nothing.
  rig.block.commitEntry(0, 150.0f);
  rig.block.commitEntry(1, 25.0f);
  rig.block.commitEntry(2, -10.0f);
  rig.block.commitEntry(3, 50.0f);
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"drive 1.000000", "bias 0.250000", "fold 0.000000"}));
  EXPECT_EQ(rig.block.drive, 0.0f) << "the sync brings the value back";
}

TEST(DistBlock, VerticalDragsSetDriveBiasOrFoldByTheModifierHeldAtThePress) {
  struct Case {
    ImGuiKey modifier;
    const char* name;
  };
  for (const Case& c : {Case{ImGuiKey_None, "drive"}, Case{ImGuiMod_Alt, "bias"}, Case{ImGuiMod_Shift, "fold"}}) {
    BlockRig rig;
    WidgetScript s([&] { rig.draw(); });
    const ImVec2 at = rig.tile();
    s.moveTo(at.x, at.y);
    // The modifier goes down before the press and up after the release, so it is held for the
    // whole drag.
    if (c.modifier != ImGuiKey_None) s.h.key(c.modifier, true);
    s.press();
    for (int i = 1; i <= 6; ++i) s.moveTo(at.x, at.y - 10.0f * i);
    s.release();
    if (c.modifier != ImGuiKey_None) s.h.key(c.modifier, false);
    ASSERT_FALSE(rig.calls.empty());
    EXPECT_EQ(rig.calls.back(), std::string(c.name) + " 0.500000") << "60 px up of 120";
    // rfind from position 0 is a prefix test: no move of the drag may report another amount.
    for (const std::string& call : rig.calls) EXPECT_EQ(call.rfind(c.name, 0), 0u) << call;
    EXPECT_EQ(rig.heard, 1);
  }
}

// The tile no longer centres on its socket (it would cover the body graph's
// edge), so the socket moves by the pointer's travel rather than to the pointer.
TEST(DistBlock, ASidewaysDragCarriesTheSocketByThePointersTravelAndHalfwayStaysInTheBody) {
  struct Case {
    float travel;
    std::vector<std::string> calls;
  };
  // The socket starts at x 100 and the middle of the arrow is 200. A travel of 101 lands at 201
  // and switches; 100 lands exactly on the middle and does not.
  const Case cases[] = {{200, {"position 1"}}, {101, {"position 1"}}, {100, {}}, {50, {}}};
  for (const Case& c : cases) {
    BlockRig rig;
    WidgetScript s([&] { rig.draw(); });
    const ImVec2 at = rig.tile();
    s.drag(at.x, at.y, c.travel, 2, 5);
    EXPECT_EQ(rig.calls, c.calls) << c.travel;
    EXPECT_EQ(rig.heard, 1) << "every release auditions";
  }
}

TEST(DistBlock, AClickWithoutMovingStillAuditions) {
  BlockRig rig;
  WidgetScript s([&] { rig.draw(); });
  s.click(rig.tile().x, rig.tile().y);
  EXPECT_TRUE(rig.calls.empty());
  EXPECT_EQ(rig.heard, 1);
}

TEST(DistBlock, AnAltRightClickTypesTheBiasEvenAfterADriveDrag) {
  BlockRig rig;
  rig.block.bias = 0.35f;
  WidgetScript s([&] { rig.draw(); });
  const ImVec2 at = rig.tile();
  // This drag without a modifier makes drive the last amount touched, so the entry opened next
  // must follow the Alt key and not the earlier drag.
  s.drag(at.x, at.y, 0, -30, 3);
  s.h.key(ImGuiMod_Alt, true);
  s.click(at.x, at.y, 1);
  EXPECT_TRUE(rig.block.entry.isOpen());
  EXPECT_EQ(rig.block.entry.openId(), 1);
  EXPECT_STREQ(ui::context()->numberEntry.text, "35 %");
  s.h.key(ImGuiMod_Alt, false);
  s.step();
}

}  // namespace
}  // namespace tavi
