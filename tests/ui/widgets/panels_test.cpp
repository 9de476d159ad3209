/*
 * Checks the panel in its two forms: drawPanel, which paints the frame and returns the content
 * rectangle, and the scoped Panel, which also clips and can fade its content. Fading and the end
 * of clipping happen when the Panel goes out of scope, so the cases inspect the draw list after
 * the inner block closes.
 */
#include "ui/widgets/panels.h"

#include <gtest/gtest.h>

#include "tests/ui/headless_ui.h"

namespace tavi::ui {
namespace {

TEST(Panel, ContentIsInsetAndStartsBelowTheTitle) {
  for (float scale : {1.0f, 2.0f}) {
    testing::HeadlessUi h(scale);
    h.frame([&] {
      const float s = scale;
      Rect r{20, 30, 300, 200};
      for (bool flat : {false, true}) {
        Rect bare = drawPanel(h.drawList(), r, "", flat);
        EXPECT_FLOAT_EQ(bare.x, 20 + 10 * s);
        EXPECT_FLOAT_EQ(bare.y, 30 + 10 * s);
        EXPECT_FLOAT_EQ(bare.w, 300 - 20 * s);
        EXPECT_FLOAT_EQ(bare.h, 200 - 20 * s);
        Rect titled = drawPanel(h.drawList(), r, "Body", flat);
        // A title moves only the top edge: at scale 2 the content starts at 90 instead of 50, and
        // its bottom stays at 210.
        EXPECT_FLOAT_EQ(titled.y, 30 + 30 * s);
        EXPECT_FLOAT_EQ(titled.y + titled.h, 30 + 200 - 10 * s);
      }
      // Insets larger than the panel would give 8 - 20 = -12, so the size stops at zero.
      Rect tiny = drawPanel(h.drawList(), Rect{0, 0, 8, 8}, "Title", true);
      EXPECT_EQ(tiny.w, 0.0f);
      EXPECT_EQ(tiny.h, 0.0f);
    });
  }
}

TEST(Panel, FadesOnlyWhatWasDrawnAfterDimFrom) {
  testing::HeadlessUi h;
  h.frame([&] {
    ImDrawList* dl = h.drawList();
    int before, after, end;
    {
      Panel panel(Rect{10, 10, 200, 100}, "Layers", true);
      // Read after the constructor, which leaves the panel's own frame and title out of the
      // comparison.
      before = dl->VtxBuffer.Size;
      dl->AddRectFilled(ImVec2(20, 50), ImVec2(40, 60), IM_COL32(255, 255, 255, 200));
      panel.dimFrom = after = dl->VtxBuffer.Size;
      dl->AddRectFilled(ImVec2(50, 50), ImVec2(70, 60), IM_COL32(255, 255, 255, 200));
      end = dl->VtxBuffer.Size;
    }
    for (int i = before; i < after; ++i) EXPECT_EQ(dl->VtxBuffer[i].col >> IM_COL32_A_SHIFT, 200u);
    // Fading keeps 40 % of the alpha: 200 becomes 80.
    for (int i = after; i < end; ++i) EXPECT_EQ(dl->VtxBuffer[i].col >> IM_COL32_A_SHIFT, 80u);
  });
}

TEST(Panel, ClipsItsContentUntilItCloses) {
  testing::HeadlessUi h;
  h.frame([&] {
    ImDrawList* dl = h.drawList();
    ImVec2 outside = dl->GetClipRectMax();
    {
      Panel panel(Rect{10, 10, 200, 100}, "", false);
      EXPECT_FLOAT_EQ(dl->GetClipRectMin().x, 20.0f);
      EXPECT_FLOAT_EQ(dl->GetClipRectMax().y, 100.0f);
    }
    EXPECT_FLOAT_EQ(dl->GetClipRectMax().x, outside.x);
  });
}

}  // namespace
}  // namespace tavi::ui
