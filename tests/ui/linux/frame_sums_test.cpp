/*
 * Checks that comparing the sums of two frames finds the parts to draw again. Each frame is drawn
 * headless by Dear ImGui, summed by sumFrame and then compared by changedRegions. The regions are
 * made of 32 px tiles, joined where changed tiles touch and cut off at the frame's edge.
 */
#include "ui/linux/frame_sums.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/headless_ui.h"

namespace tavi::ui::sdl {
namespace {

using testing::HeadlessUi;

constexpr int kWidth = 480, kHeight = 360;

// The sums of one headless frame that `draw` fills.
FrameSums sumsOf(HeadlessUi& h, const std::function<void(ImDrawList*)>& draw) {
  h.frame([&] { draw(h.drawList()); });
  // The draw data lasts only until the next frame begins, so it is summed at once.
  return sumFrame(*ImGui::GetDrawData(), kWidth, kHeight, true);
}

void square(ImDrawList* dl, float x, float y, ImU32 colour = IM_COL32(200, 80, 40, 255)) {
  dl->AddRectFilled(ImVec2(x, y), ImVec2(x + 10.0f, y + 10.0f), colour);
}

// Does nothing, since its mere presence in the draw list is what the test needs.
void noCallback(const ImDrawList*, const ImDrawCmd*) {}

// Which tiles a change shows in: those under what changed, and no others.
TEST(FrameSums, ChangesShowInTheTilesTheyTouch) {
  HeadlessUi h(1.0f, ImVec2(kWidth, kHeight));
  const auto base = [](ImDrawList* dl) {
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(14, 18, 8, 255));
    square(dl, 100, 100);
  };
  const FrameSums before = sumsOf(h, base);
  struct Case {
    const char* what;
    std::function<void(ImDrawList*)> draw;
    std::vector<PixelRect> expected;
  };
  const Case cases[] = {
      {"the same frame", base, {}},
      // 100..110 widened by a pixel lies in tiles 96..128 on both axes.
      {"a colour", [](ImDrawList* dl) {
         dl->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(14, 18, 8, 255));
         // One step of blue, 40 to 41, is enough to count.
         square(dl, 100, 100, IM_COL32(200, 80, 41, 255));
       }, {{96, 96, 32, 32}}},
      {"a move to the right", [](ImDrawList* dl) {
         dl->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(14, 18, 8, 255));
         // The old place is in tile 96..128 and the new one, 133..145 when widened, in 128..160.
         // Both need drawing and join into one rectangle.
         square(dl, 134, 100);
       }, {{96, 96, 64, 32}}},
      {"a move down across a tile edge", [](ImDrawList* dl) {
         dl->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(14, 18, 8, 255));
         // Widened, the square covers 119..131 and so crosses the tile edge at 128.
         square(dl, 100, 120);
       }, {{96, 96, 32, 64}}},
      {"a clip rectangle", [](ImDrawList* dl) {
         dl->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(14, 18, 8, 255));
         // The square's corners stay the same and only the clip cuts it at 105, so the sums have
         // to take in clip rectangles.
         dl->PushClipRect(ImVec2(0, 0), ImVec2(105, 400));
         square(dl, 100, 100);
         dl->PopClipRect();
       }, {{96, 96, 32, 32}}},
      {"a callback before it", [](ImDrawList* dl) {
         dl->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(14, 18, 8, 255));
         // A callback can alter how later commands draw, so the square after it counts as changed
         // and the background before it does not.
         dl->AddCallback(noCallback, nullptr);
         square(dl, 100, 100);
       }, {{96, 96, 32, 32}}},
      // Far apart: two rectangles, not the box round both.
      {"two places", [](ImDrawList* dl) {
         dl->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(14, 18, 8, 255));
         square(dl, 100, 100);
         // The square at 100 is as before; the new one covers 399..411 by 299..311, inside the
         // tile at 384, 288.
         square(dl, 400, 300);
       }, {{384, 288, 32, 32}}},
      {"the frame's edge", [](ImDrawList* dl) {
         dl->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(14, 18, 8, 255));
         square(dl, 100, 100);
         // The frame's height of 360 is no multiple of 32, so the last row of tiles, from 352, is
         // only 8 px high.
         square(dl, 475, 355);
       }, {{448, 352, 32, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FrameSums now = sumsOf(h, c.draw);
    EXPECT_EQ(now.whole == before.whole, c.expected.empty());
    EXPECT_EQ(changedRegions(before, now), c.expected);
  }
}

TEST(FrameSums, ANewSizeOrManyChangesRefillOneRectangle) {
  HeadlessUi h(1.0f, ImVec2(kWidth, kHeight));
  const FrameSums before = sumsOf(h, [](ImDrawList*) {});
  const FrameSums scattered = sumsOf(h, [](ImDrawList* dl) {
    // The squares run from 40, 40 to 430, 316. Their tiles span 32..448 and 32..320, which gives
    // the one rectangle of 416 by 288.
    for (int i = 0; i < 20; ++i) square(dl, 40.0f + 20.0f * i, 40.0f + 14.0f * i);
  });
  const std::vector<PixelRect> regions = changedRegions(before, scattered);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0], (PixelRect{32, 32, 416, 288}));

  FrameSums wider = before;
  // Sums of different sizes are not compared tile by tile: the whole of the newer frame is
  // returned.
  wider.width += 1;
  EXPECT_EQ(changedRegions(wider, before), (std::vector<PixelRect>{{0, 0, kWidth, kHeight}}));
}

}  // namespace
}  // namespace tavi::ui::sdl
