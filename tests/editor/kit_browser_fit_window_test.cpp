// The kit browser's popup in the program's window, from a small window to a
// laptop's screen at 150 %: it stays on the window, and where the window cuts
// it short its content scrolls, so that the list and "Delete" are reached.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "editor/pages/kit_browser.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/window_screens.h"
#include "ui/draw/text.h"

namespace tavi {
namespace {

using testing::EditorHarness;

struct BrowserScreen {
  float scale;
  int width, height;  // pixels
  const char* name;
};

struct BrowserText {
  ui::Rect box;
  std::string shown;
};

// The browser's window: the newest open popup.
ImGuiWindow* browserWindow() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
}

ui::Rect windowRect(const ImGuiWindow* w) { return ui::Rect{w->Pos.x, w->Pos.y, w->Size.x, w->Size.y}; }

bool onScreen(const ui::Rect& in, const ui::Rect& r) {
  constexpr float e = 0.5f;
  return in.x >= r.x - e && in.y >= r.y - e && in.x + in.w <= r.x + r.w + e && in.y + in.h <= r.y + r.h + e;
}

// The content's own scrolling window, when the popup has one.
ImGuiWindow* contentScroller(ImGuiWindow* popup) {
  for (ImGuiWindow* child : popup->DC.ChildWindows)
    if (child->ScrollMax.y > 0.0f && std::string(child->Name).find("content") != std::string::npos) return child;
  return nullptr;
}

TEST(KitBrowserFitWindow, ThePopupStaysOnTheWindowAndScrollsWhereTheWindowCutsItShort) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  // The last is shorter than the program's least window, as a window manager
  // may still make it: there the popup's content scrolls.
  const BrowserScreen screens[] = {{1.0f, 800, 600, "kit_browser_800x600"},
                                   {1.5f, 1366, 768, "kit_browser_1366x768_scale150"},
                                   {1.0f, 480, 360, "kit_browser_minimum_480x360"},
                                   {1.0f, 640, 230, "kit_browser_short_640x230"}};
  std::vector<BrowserText> texts;
  std::optional<ui::Rect> kitName;  // the header's kit name, which opens the browser
  ui::setTextProbe([&](const ui::Rect& box, std::string_view shown) {
    texts.push_back({box, std::string(shown)});
    // Cut with an ellipsis in a narrow header, down to the ellipsis alone.
    const std::string_view kept = shown.substr(0, shown.find("\xE2\x80\xA6"));
    if (std::string_view("Demo Kit").starts_with(kept) && (!kitName || box.y <= kitName->y)) kitName = box;
  });
  for (const BrowserScreen& screen : screens) {
    SCOPED_TRACE(screen.name);
    EditorHarness h(testing::screenOptions(screen.scale, screen.width, screen.height));
    bool scrolled = false;
    kitName.reset();
    testing::resizeWindow(h.wait(2), screen.width, screen.height);
    h.wait(3).click([&kitName](EditorHarness&) {
      const ui::Rect r = kitName.value_or(ui::Rect{});
      return ImVec2(std::floor(r.x + r.w / 2), std::floor(r.y + r.h / 2));
    });
    h.wait(4);
    h.then([](EditorHarness&) {
      ImGuiWindow* popup = browserWindow();
      ASSERT_NE(popup, nullptr);
      EXPECT_TRUE(onScreen(windowRect(popup), ui::Rect{0, 0, ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y}));
    });
    h.shoot(std::string(screen.name) + "_top");
    // Where the content scrolls, the wheel over its title row takes it to its end.
    h.until([&scrolled](EditorHarness& e) {
      ImGuiWindow* popup = browserWindow();
      ImGuiWindow* content = popup != nullptr ? contentScroller(popup) : nullptr;
      if (content == nullptr) return true;
      const ImVec2 over(std::floor(content->Pos.x + 40), std::floor(content->Pos.y + 8));
      const ImVec2 at = ImGui::GetIO().MousePos;
      if (std::fabs(at.x - over.x) > 1 || std::fabs(at.y - over.y) > 1) {
        SDL_WarpMouseInWindow(e.window(), static_cast<int>(over.x), static_cast<int>(over.y));
        return false;
      }
      if (content->Scroll.y >= content->ScrollMax.y - 0.5f) {
        scrolled = true;
        return true;
      }
      testing::pushWheelNotch(e, -1.0f);
      return false;
    });
    h.then([&texts](EditorHarness&) { texts.clear(); }).then([&](EditorHarness&) {
      ImGuiWindow* popup = browserWindow();
      ASSERT_NE(popup, nullptr) << "the popup stays open";
      const ui::Rect shown = windowRect(popup);
      int deletes = 0;
      for (const BrowserText& t : texts)
        if (t.shown == "Delete") {
          ++deletes;
          EXPECT_TRUE(onScreen(t.box, shown)) << "\"Delete\" within the popup";
        }
      EXPECT_EQ(deletes, 1);
    });
    h.shoot(std::string(screen.name) + "_end");
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(h.finished());
    EXPECT_EQ(scrolled, screen.height < 360) << "the content scrolls only where the window cuts it short";
  }
  ui::setTextProbe({});
}

}  // namespace
}  // namespace tavi
