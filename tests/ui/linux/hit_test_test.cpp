/*
 * Checks how a point in the window becomes an SDL resize, drag or normal area, and when Dear ImGui
 * counts as busy with the pointer. The area tests ask hitTestArea about a window of 960 by 940;
 * the last test plays pointer moves to a headless UI, frame by frame.
 */
#include "ui/linux/hit_test.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "tests/ui/headless_ui.h"
#include "ui/widgets/interaction.h"

namespace tavi::ui::sdl {
namespace {

SDL_HitTestResult at(int x, int y, float scale, bool maximised = false, bool busy = false) {
  HitTestInput in;
  in.point = {x, y};
  in.width = 960;
  in.height = 940;
  in.scale = scale;
  // Given for 100 %; hitTestArea multiplies it by the scale.
  in.captionHeight = 36.0f;
  in.maximisedOrFullScreen = maximised;
  in.busy = busy;
  return hitTestArea(in);
}

// Borders are tried on both sides of their inner edge. At 100 % the left one covers x 0 to 5 and
// the right one starts at 960 - 6 = 954; at 150 % they end at 8 and start at 951.
TEST(HitTest, EdgesCornersCaptionAndClientAtTwoScales) {
  struct Case {
    float scale;
    int x, y;
    SDL_HitTestResult expected;
  };
  // Borders are 6 px at 100 % and 9 px at 150 %; the caption 36 and 54 px.
  const Case cases[] = {
      {1.0f, 0, 0, SDL_HITTEST_RESIZE_TOPLEFT},       {1.0f, 959, 0, SDL_HITTEST_RESIZE_TOPRIGHT},
      {1.0f, 0, 939, SDL_HITTEST_RESIZE_BOTTOMLEFT},  {1.0f, 959, 939, SDL_HITTEST_RESIZE_BOTTOMRIGHT},
      {1.0f, 5, 400, SDL_HITTEST_RESIZE_LEFT},        {1.0f, 6, 400, SDL_HITTEST_NORMAL},
      {1.0f, 954, 400, SDL_HITTEST_RESIZE_RIGHT},     {1.0f, 953, 400, SDL_HITTEST_NORMAL},
      {1.0f, 400, 5, SDL_HITTEST_RESIZE_TOP},         {1.0f, 400, 934, SDL_HITTEST_RESIZE_BOTTOM},
      {1.0f, 400, 35, SDL_HITTEST_DRAGGABLE},         {1.0f, 400, 36, SDL_HITTEST_NORMAL},
      {1.0f, 400, 500, SDL_HITTEST_NORMAL},           {1.5f, 8, 400, SDL_HITTEST_RESIZE_LEFT},
      {1.5f, 9, 400, SDL_HITTEST_NORMAL},             {1.5f, 951, 400, SDL_HITTEST_RESIZE_RIGHT},
      {1.5f, 400, 8, SDL_HITTEST_RESIZE_TOP},         {1.5f, 400, 931, SDL_HITTEST_RESIZE_BOTTOM},
      {1.5f, 950, 930, SDL_HITTEST_NORMAL},           {1.5f, 955, 935, SDL_HITTEST_RESIZE_BOTTOMRIGHT},
      {1.5f, 400, 53, SDL_HITTEST_DRAGGABLE},         {1.5f, 400, 54, SDL_HITTEST_NORMAL},
  };
  for (const Case& c : cases)
    EXPECT_EQ(at(c.x, c.y, c.scale), c.expected) << "scale " << c.scale << " at " << c.x << "," << c.y;
}

TEST(HitTest, NoCaptionDragWhileBusyAndNoBordersWhenMaximised) {
  // Busy takes away only the caption drag, so that a press there can reach the item under it; the
  // borders still resize.
  EXPECT_EQ(at(400, 20, 1.0f, false, true), SDL_HITTEST_NORMAL);
  EXPECT_EQ(at(0, 400, 1.0f, false, true), SDL_HITTEST_RESIZE_LEFT);
  EXPECT_EQ(at(0, 400, 1.0f, true), SDL_HITTEST_NORMAL);
  // Without borders the corner falls to the caption.
  EXPECT_EQ(at(0, 0, 1.0f, true), SDL_HITTEST_DRAGGABLE);
  EXPECT_EQ(at(959, 939, 1.5f, true), SDL_HITTEST_NORMAL);
  EXPECT_EQ(at(400, 20, 1.0f, true, true), SDL_HITTEST_NORMAL);
}

TEST(HitTest, DearImGuiIsBusyOverAnItemWhileItIsHeldAndWithAPopupOpen) {
  // No UI counts as busy, which for hitTestArea means no caption drag.
  EXPECT_TRUE(imguiBusy(nullptr));
  testing::HeadlessUi h;
  InteractSpec spec;
  spec.rect = Rect{0, 0, 100, 30};
  auto frame = [&](bool popup = false) {
    h.frame([&] {
      // Submitted in every frame, since Dear ImGui keeps an item hovered or held only while it is.
      interact("caption.button", spec);
      if (popup) ImGui::OpenPopup("menu");
      if (ImGui::BeginPopup("menu")) ImGui::EndPopup();
    });
  };
  h.mouseTo(500, 10);
  frame();
  frame();
  EXPECT_FALSE(imguiBusy(h.ui));

  h.mouseTo(50, 10);
  frame();
  EXPECT_TRUE(imguiBusy(h.ui)) << "hovered";
  // Pressed over the button, which then stays held after the pointer leaves it.
  h.mouseButton(true);
  frame();
  h.mouseTo(500, 10);
  frame();
  frame();
  EXPECT_TRUE(imguiBusy(h.ui)) << "held while the pointer is elsewhere";
  h.mouseButton(false);
  frame();
  frame();
  frame();
  EXPECT_FALSE(imguiBusy(h.ui));

  // The pointer is off the button and nothing is held, so only the popup can make this busy.
  frame(true);
  EXPECT_TRUE(imguiBusy(h.ui)) << "popup open";
}

}  // namespace
}  // namespace tavi::ui::sdl
