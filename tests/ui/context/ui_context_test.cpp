/*
 * Covers the life of a UiContext, its scaling and its tooltips. Each UiContext owns an ImGui
 * context, and context() finds it through whichever ImGui context is current, so most calls need
 * the right one made current first. setDisplayScale sets the base scale and rebuilds the style,
 * while pushScale and popScale stack factors on top of it.
 */
#include "ui/context/ui_context.h"
#include "ui/popups/tooltip.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>
#include <stdexcept>

#include "tests/ui/headless_ui.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;

TEST(UiContext, CreateHangsItselfOnItsImGuiContextAndLeavesTheCurrentOneAlone) {
  ImGuiContext* outside = ImGui::CreateContext();
  ImGui::SetCurrentContext(outside);
  UiContext* ui = UiContext::create();
  EXPECT_EQ(ImGui::GetCurrentContext(), outside);
  EXPECT_EQ(context(), nullptr);  // the outside context has no UI context
  {
    ContextScope scope(ui);
    EXPECT_EQ(context(), ui);
    // A null file name stops ImGui from reading or writing its settings file; the next check does
    // the same for its log.
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
    EXPECT_EQ(ImGui::GetIO().LogFilename, nullptr);
    EXPECT_GE(ui->skinRect, 0);
    EXPECT_GE(ui->shadowRect, 0);
    for (ImFont* font : ui->fonts) EXPECT_NE(font, nullptr);
  }
  EXPECT_EQ(ImGui::GetCurrentContext(), outside);
  UiContext::destroy(ui);
  EXPECT_EQ(ImGui::GetCurrentContext(), outside);
  // Destroying the outside context leaves nothing current, which the second half of the test
  // starts from.
  ImGui::DestroyContext(outside);

  // With nothing current the new context stays current; destroying it leaves none.
  ui = UiContext::create();
  EXPECT_EQ(ImGui::GetCurrentContext(), ui->imgui);
  UiContext::destroy(ui);
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

TEST(UiContext, ScaleStackMultipliesTheDisplayScale) {
  HeadlessUi h;
  h.ui->setDisplayScale(1.5f);
  EXPECT_FLOAT_EQ(currentScale(), 1.5f);
  // Each push multiplies the scale in force: 1.5 * 0.5 = 0.75, then 0.75 * 2 = 1.5.
  pushScale(0.5f);
  EXPECT_FLOAT_EQ(currentScale(), 0.75f);
  pushScale(2.0f);
  EXPECT_FLOAT_EQ(currentScale(), 1.5f);
  popScale();
  popScale();
  EXPECT_FLOAT_EQ(currentScale(), 1.5f);
}

TEST(UiContext, ANonPositiveScaleThrowsAndChangesNothing) {
  HeadlessUi h;
  h.ui->setDisplayScale(1.25f);
  // Taken by value, so it still holds the old padding after the failed calls.
  ImVec2 padding = ImGui::GetStyle().FramePadding;
  for (float bad : {0.0f, -1.0f}) {
    try {
      h.ui->setDisplayScale(bad);
      ADD_FAILURE() << "no exception for " << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "tavi-ui: display scale must be positive");
    }
  }
  EXPECT_FLOAT_EQ(h.ui->displayScale, 1.25f);
  EXPECT_EQ(ImGui::GetStyle().FramePadding.x, padding.x);
}

TEST(UiContext, StyleIsRebuiltFromTheDefaultsSoScalesNeverCompound) {
  HeadlessUi h;
  h.ui->setDisplayScale(2.0f);
  // This is a copy, while the later one is a reference to the live style.
  ImGuiStyle once = ImGui::GetStyle();
  h.ui->setDisplayScale(2.0f);
  const ImGuiStyle& twice = ImGui::GetStyle();
  EXPECT_EQ(std::memcmp(&once.FramePadding, &twice.FramePadding, sizeof(ImVec2)), 0);
  // The unscaled padding is 6 by 4, so scale 2 gives 12 by 8 however often it is set; compounding
  // would give 24 here.
  EXPECT_EQ(twice.FramePadding.x, 12.0f);
  EXPECT_EQ(twice.FramePadding.y, 8.0f);
  EXPECT_EQ(twice.FrameRounding, 8.0f);
  // Text scales through this factor alone, so the base size below stays at 12.
  EXPECT_EQ(twice.FontScaleDpi, 2.0f);
  EXPECT_EQ(twice.FontSizeBase, 12.0f);

  h.ui->setDisplayScale(1.0f);
  EXPECT_EQ(ImGui::GetStyle().FramePadding.x, 6.0f);
  EXPECT_EQ(ImGui::GetStyle().FramePadding.y, 4.0f);
  EXPECT_EQ(ImGui::GetStyle().FrameRounding, 4.0f);
}

TEST(UiContext, HintShowsATooltipOnlyForTextOnAHoveredItem) {
  HeadlessUi h;
  auto tooltipShown = [&](const char* text) {
    bool shown = false;
    // The item is hovered from the start; a tooltip needs the pointer to rest.
    for (int frame = 0; frame < 60; ++frame) {
      h.frame([&] {
        // The button covers x 10 to 110 and y 10 to 50, so the pointer at (50, 30) is inside.
        ImGui::SetCursorScreenPos(ImVec2(10, 10));
        ImGui::Button("item", ImVec2(100, 40));
        hint(text);
        ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
        // ImGui keeps a window object after its last use, so finding it is not enough; Active
        // tells whether it is in use this frame.
        shown = shown || (tooltip != nullptr && tooltip->Active);
      });
    }
    return shown;
  };
  h.mouseTo(50, 30);
  EXPECT_FALSE(tooltipShown(""));
  EXPECT_TRUE(tooltipShown("Swing - delay every other 16th"));
}

}  // namespace
}  // namespace tavi::ui
