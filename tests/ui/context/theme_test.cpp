/*
 * Applies the theme to a fresh ImGuiStyle and compares it with expected values and with an
 * untouched default style. It works on the style objects alone and sets up no ImGui context.
 */
#include "ui/context/theme.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace tavi::ui {
namespace {

TEST(Theme, SetsSizesDelaysAndColoursAndLeavesTheRestAtImGuisDefaults) {
  ImGuiStyle style;
  const ImGuiStyle defaults;
  applyTheme(style);
  EXPECT_EQ(style.WindowPadding.x, 8.0f);
  EXPECT_EQ(style.WindowPadding.y, 6.0f);
  EXPECT_EQ(style.ChildRounding, 8.0f);
  EXPECT_EQ(style.ScrollbarSize, 10.0f);
  EXPECT_EQ(style.HoverDelayNormal, 0.6f);
  EXPECT_EQ(style.HoverFlagsForTooltipMouse,
            ImGuiHoveredFlags_Stationary | ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_AllowWhenDisabled);
  EXPECT_EQ(style.Alpha, defaults.Alpha);
  EXPECT_EQ(style.IndentSpacing, defaults.IndentSpacing);

  struct Case {
    ImGuiCol colour;
    int r, g, b, a;
  };
  // The hovered and active frame colours are 0x202C19 mixed 6% and 10% towards white. For the
  // hovered red, 32 + 223 * 0.06 = 45.4, which rounds to 45, or 0x2D.
  const Case cases[] = {
      {ImGuiCol_Text, 0xF0, 0xEE, 0xD8, 255},
      {ImGuiCol_WindowBg, 0, 0, 0, 0},
      {ImGuiCol_PopupBg, 0x1F, 0x2A, 0x15, 242},
      {ImGuiCol_FrameBgHovered, 0x2D, 0x39, 0x27, 255},
      {ImGuiCol_FrameBgActive, 0x36, 0x41, 0x30, 255},
      {ImGuiCol_SliderGrabActive, 0xA4, 0xD1, 0x65, 255},
      {ImGuiCol_TableBorderLight, 0x2A, 0x35, 0x20, 128},
      {ImGuiCol_NavCursor, 0x8D, 0xC6, 0x3F, 255},
  };
  for (const Case& c : cases) {
    const ImVec4& v = style.Colors[c.colour];
    // Exact equality holds only while the theme's floats come out identical to byte / 255.0f; a
    // slightly different conversion could miss by the last bit.
    EXPECT_EQ(v.x, c.r / 255.0f) << ImGui::GetStyleColorName(c.colour);
    EXPECT_EQ(v.y, c.g / 255.0f) << ImGui::GetStyleColorName(c.colour);
    EXPECT_EQ(v.z, c.b / 255.0f) << ImGui::GetStyleColorName(c.colour);
    EXPECT_EQ(v.w, c.a / 255.0f) << ImGui::GetStyleColorName(c.colour);
  }
  EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_ModalWindowDimBg].w, 0.6f);
  // A colour the theme does not name keeps the dark default.
  EXPECT_EQ(style.Colors[ImGuiCol_PlotLinesHovered].x, defaults.Colors[ImGuiCol_PlotLinesHovered].x);
}

}  // namespace
}  // namespace tavi::ui
