/*
 * Checks the curve preview by looking at the vertices it adds to an ImGui draw list, with no
 * pixels rendered. Each check notes the vertex count before drawing and examines only what came
 * after it: how many vertices, how high they reach and which colours they carry. The ramp helper
 * supplies a valid curve with a known shape.
 */
#include "ui/widgets/curve_preview.h"

#include <gtest/gtest.h>

#include "tests/ui/widget_script.h"
#include "ui/colour.h"

namespace tavi::ui {
namespace {

CurvePreview ramp() {
  CurvePreview p;
  // A straight climb: index 0 gives -1, index 48 gives 0 and index 96 gives 1.
  for (int i = 0; i < CurvePreview::kPoints; ++i) p.values[static_cast<std::size_t>(i)] = -1.0f + 2.0f * i / 96.0f;
  p.valid = true;
  return p;
}

bool usesColour(ImDrawList* dl, int from, std::uint32_t argb) {
  for (int i = from; i < dl->VtxBuffer.Size; ++i)
    if (dl->VtxBuffer[i].col == toDrawColour(argb)) return true;
  return false;
}

TEST(CurvePreview, InvalidDrawsNothingAndAnyStrideReachesTheEnd) {
  testing::HeadlessUi h;
  h.frame([&] {
    ImDrawList* dl = h.drawList();
    int before = dl->VtxBuffer.Size;
    drawCurvePreview(dl, Rect{0, 0, 96, 40}, CurvePreview{}, 2, 0xFFFFFFFF);
    EXPECT_EQ(dl->VtxBuffer.Size, before);
    for (int stride : {0, -3, 1, 2, 200}) {
      int start = dl->VtxBuffer.Size;
      drawCurvePreview(dl, Rect{0, 0, 96, 40}, ramp(), stride, 0xFFFFFFFF);
      float top = 1e9f;
      for (int i = start; i < dl->VtxBuffer.Size; ++i) top = std::min(top, dl->VtxBuffer[i].pos.y);
      if (stride == 200) {
        EXPECT_EQ(dl->VtxBuffer.Size, start);  // one point is no line
      } else {
        // Screen y grows downwards, so the line has to rise above 20 - 8.4 = 11.6. Strides of zero
        // and below must manage this too.
        EXPECT_LT(top, 20.0f - 40 * 0.42f * 0.5f) << stride;
      }
    }
  });
}

TEST(CurveTile, CentresASquareAndShowsDimmingAndHover) {
  TileResult result{};
  TileStyle style;
  style.dimmed = true;
  bool dimCurve = false, hoverBorder = false;
  testing::WidgetScript s([&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    int from = dl->VtxBuffer.Size;
    result = curveTile("tile", Rect{100, 100, 80, 50}, ramp(), style);
    dimCurve = usesColour(dl, from, 0x808A8870);
    hoverBorder = usesColour(dl, from, 0xFFA4D165);
  });
  EXPECT_FLOAT_EQ(result.rect.w, 34.0f);
  // The square leaves 46 px across and 16 px down, half on each side: x = 123, y = 108.
  EXPECT_FLOAT_EQ(result.rect.x, 100 + (80 - 34) / 2.0f);
  EXPECT_FLOAT_EQ(result.rect.y, 100 + (50 - 34) / 2.0f);
  EXPECT_TRUE(dimCurve);
  EXPECT_FALSE(hoverBorder);
  s.moveTo(140, 125);
  EXPECT_TRUE(result.interaction.hovered);
  EXPECT_TRUE(hoverBorder);
}

}  // namespace
}  // namespace tavi::ui
