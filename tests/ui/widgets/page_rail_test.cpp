/*
 * Checks a strip of selectable pages: its label colours, its geometry, the result of clicks and
 * the glow of a flashed page. The geometry cases call the layout functions directly, while the
 * click and glow cases draw the whole rail and look at what comes back, either the changed flag
 * and selected index or the vertices added to the draw list. The label texts are shared, so
 * expected positions come from measuring them rather than from fixed numbers.
 */
#include "ui/widgets/page_rail.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string_view>

#include "tests/ui/chrome_script.h"
#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/header/chrome_glyphs.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;
using testing::WidgetScript;

constexpr std::string_view kLabels[] = {"BENCH", "SAMPLES", "MACROS"};

TEST(PageRail, LabelColourFollowsSelectionThenHover) {
  struct Case {
    bool selected, hovered;
    std::uint32_t colour;
  };
  // Selection wins over hover: with both set the colour is the same as for selection alone.
  const Case cases[] = {
      {true, true, 0xFF8DC63F}, {true, false, 0xFF8DC63F}, {false, true, 0xFFF0EED8}, {false, false, 0xFF8A8870}};
  for (const Case& c : cases)
    EXPECT_EQ(labelColour(PillResult{false, c.hovered, false}, c.selected), c.colour) << c.selected << c.hovered;
}

TEST(PageRail, CentredStripAndRailSize) {
  HeadlessUi h(1.5f);
  struct Case {
    Rect area;
    float maxWidth;
    Rect expected;
  };
  // In the first case the strip is 48 px high, so the 12 px left over in an area of 60 put its top
  // at 20 + 6 = 26. The maximum width of 200 is not multiplied by the scale.
  const Case cases[] = {
      {{10, 20, 300, 60}, 200, {10, 26, 200, 48}},  // 32 * 1.5 high, centred
      {{10, 20, 100, 30}, 200, {10, 20, 100, 30}},  // limited by the area
      {{10, 20, 100, 0}, 200, {10, 20, 100, 0}},
  };
  for (const Case& c : cases) {
    Rect r = centredStrip(c.area, c.maxWidth);
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.w, c.expected.w);
    EXPECT_FLOAT_EQ(r.h, c.expected.h);
  }
  h.frame([&] {
    GlyphPainter icons[] = {paintSave, GlyphPainter{}};  // the second is empty, the third missing
    ChromeSize size = pageRailSize(kLabels, icons);
    float labels = measureText(kLabels[1], TextRole::Body).x + measureText(kLabels[2], TextRole::Body).x;
    // Two ends of 4.5 px, one icon page of 66 px and two text pages with 42 px of padding each
    // give 159 px plus the texts. A page whose painter is empty or missing falls back to its
    // label.
    EXPECT_FLOAT_EQ(size.width, 2 * 4.5f + 44 * 1.5f + labels + 2 * 28 * 1.5f);
    EXPECT_FLOAT_EQ(size.height, 48.0f);
  });
}

TEST(PageRail, PickingAnotherPageReportsItAndTheSelectedOneDoesNot) {
  std::uint32_t selected = 0;
  bool changed = false;
  float pillX[3] = {};
  WidgetScript script([&] {
    changed = drawPageRail("pages", Rect{0, 0, 600, 40}, kLabels, selected, {});
    // Repeats the rail's layout at 100 %: a 3 px inset, then pages as wide as their text plus 28
    // px. It must follow any change to that layout, or the clicks miss their pages.
    float x = 3;
    for (int i = 0; i < 3; ++i) {
      float w = measureText(kLabels[i], TextRole::Body).x + 28;
      pillX[i] = x + w / 2;
      x += w;
    }
  });
  // Each click's result is that of its release frame, the last one run.
  script.click(pillX[2], 20);
  EXPECT_TRUE(changed);
  EXPECT_EQ(selected, 2u);
  script.click(pillX[2], 20);
  EXPECT_FALSE(changed);
  EXPECT_EQ(selected, 2u);
  script.click(pillX[0], 20);
  EXPECT_TRUE(changed);
  EXPECT_EQ(selected, 0u);
}

TEST(PageRail, AFlashedPageGlowsUnderTheRailsOwnKey) {
  HeadlessUi h;
  // The key other code flashes: the index hashed with the rail's seed.
  std::uint32_t index = 1;
  ImGuiID key = ImHashData(&index, 4, ImHashStr("tavi.pageRail", 0, 0));
  EXPECT_EQ(pageFlashKey(1), key);
  h.frame([] {});
  // Stamped with the current time, so the next frame draws the flash near its start.
  h.ui->flashTimes[key] = ImGui::GetTime();
  bool glowed = false;
  h.frame([&] {
    std::uint32_t selected = 0;
    ImDrawList* dl = h.drawList();
    int before = dl->VtxBuffer.Size;
    drawPageRail("pages", Rect{0, 0, 600, 40}, kLabels, selected, {});
    // Accent green at about a quarter strength; the selected label is opaque.
    const unsigned green = toDrawColour(0xFF8DC63Fu) & 0x00FFFFFFu;
    // Looks only at vertices added by the rail. Page 0 is selected and page 1 flashed, so the
    // alpha window of 56 to 64 out of 255 keeps the opaque label from passing as the glow.
    for (int i = before; i < dl->VtxBuffer.Size; ++i) {
      unsigned col = dl->VtxBuffer[i].col, alpha = col >> 24;
      if ((col & 0x00FFFFFFu) == green && alpha >= 0x38 && alpha <= 0x40) glowed = true;
    }
  });
  EXPECT_TRUE(glowed);
}

}  // namespace
}  // namespace tavi::ui
