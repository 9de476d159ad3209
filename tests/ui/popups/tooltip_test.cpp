#include "ui/popups/tooltip.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

#include "tests/ui/headless_ui.h"
#include "tests/ui/widget_script.h"
#include "ui/draw/text.h"
#include "ui/widgets/text_field.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;
using testing::WidgetScript;

// "warning 1" to "warning n", one a line.
std::string warnings(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += (i == from ? "" : "\n") + std::string("warning ") + std::to_string(i);
  return out;
}

TEST(FitTooltipLines, KeepsWholeLinesThatFitThenCountsTheRest) {
  HeadlessUi h;
  h.frame([] {
    RoleFont font(TextRole::Body);
    const float line = ImGui::CalcTextSize("x").y;
    const float wide = 1000.0f;
    // Three words that wrap one to a line at this width, where the count still takes one.
    const std::string wrapped = "wrappingwrapping wrappingwrapping wrappingwrapping";
    const float narrow = ImGui::CalcTextSize("wrappingwrapping").x * 1.3f;
    ASSERT_FLOAT_EQ(ImGui::CalcTextSize(wrapped.c_str(), nullptr, false, narrow).y, 3 * line);
    ASSERT_FLOAT_EQ(ImGui::CalcTextSize("... and 11 more", nullptr, false, narrow).y, line);
    struct Case {
      const char* what;
      std::string text;
      float room, wrap;
      std::size_t keep;
      std::string expected;
    } cases[] = {
        {"a text that fits is left alone", warnings(1, 3), 3 * line, wide, 1, warnings(1, 3)},
        {"45 lines in room for ten: nine and the count", warnings(1, 45), 10.5f * line, wide, 1,
         warnings(1, 9) + "\n... and 36 more"},
        {"the kept lines stay even past the room", warnings(1, 45), 2 * line, wide, 3,
         warnings(1, 3) + "\n... and 42 more"},
        {"a wrapped line counts its height", wrapped + "\n" + warnings(1, 10), 6 * line, narrow, 1,
         wrapped + "\n" + warnings(1, 2) + "\n... and 8 more"},
        {"nothing left to cut past the kept lines", warnings(1, 2), line, wide, 2, warnings(1, 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(fitTooltipLines(c.text, c.room, c.wrap, c.keep), c.expected) << c.what;
  });
}

ImGuiWindow* shownTooltip() {
  ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
  return w != nullptr && w->Active ? w : nullptr;
}

// A list far taller than the window, over an item at the top right as the
// header's status is: the tooltip stays inside the window whatever its size,
// and so does every line it shows (ImGui would clip the rest of a taller text
// away). Where no side of the pointer has room, ImGui would put it at the
// pointer and let the window's edges cut it.
TEST(Hint, ATooltipTallerThanTheWindowLiesInsideItAtEverySize) {
  const std::string text = "Opened: 45 warnings, each of them told in a sentence of its own\n" + warnings(1, 45);
  struct Case {
    const char* what;
    float scale;
    ImVec2 window, item, itemSize;
  };
  const Case cases[] = {
      {"a laptop screen at 150 %", 1.5f, {1366, 768}, {1200, 10}, {160, 40}},
      {"the least window", 1.0f, {480, 360}, {300, 10}, {56, 36}},
      {"the least window at 150 %", 1.5f, {720, 540}, {450, 15}, {84, 54}},
      {"narrower than a tooltip's lines", 1.0f, {300, 360}, {200, 10}, {56, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessUi h(c.scale, c.window);
    ImRect seen;
    float content = 0.0f, padding = 0.0f;
    h.mouseTo(c.item.x + c.itemSize.x * 0.5f, c.item.y + c.itemSize.y * 0.5f);
    for (int frame = 0; frame < 60; ++frame)
      h.frame([&] {
        ImGui::SetCursorScreenPos(c.item);
        ImGui::Button("status", c.itemSize);
        hint(text, 2);
        if (ImGuiWindow* w = shownTooltip()) {
          seen = w->Rect();
          content = w->ContentSize.y;
          padding = w->WindowPadding.y;
        }
      });
    ASSERT_GT(seen.GetHeight(), 0.0f) << "the tooltip shows";
    EXPECT_GE(seen.Min.x, 0.0f);
    EXPECT_GE(seen.Min.y, 0.0f);
    EXPECT_LE(seen.Max.x, c.window.x);
    EXPECT_LE(seen.Max.y, c.window.y);
    EXPECT_LE(content + 2 * padding, seen.GetHeight() + 0.5f) << "lines cut off at its foot";
    EXPECT_GT(seen.GetHeight(), c.window.y * 0.8f) << "it uses the height it has";
  }
}

// No tooltip covers what is typed: neither the field's own nor a
// neighbour's, until the field lets the keys go.
TEST(Hint, NoneWhileATextFieldTakesTheKeys) {
  bool shown = false;
  std::string text = "kick";
  WidgetScript s([&] {
    TextFieldStyle style{};
    style.tooltip = "The sound's name";
    textField("name", Rect{50, 50, 200, 24}, &text, style);
    ImGui::SetCursorScreenPos(ImVec2(50, 200));
    ImGui::Button("neighbour", ImVec2(100, 30));
    hint("Next kit");
    shown |= shownTooltip() != nullptr;
  });
  const auto restsAt = [&](float x, float y) {
    s.moveTo(x, y);
    shown = false;
    s.steps(60);
    return shown;
  };
  ASSERT_TRUE(restsAt(100, 62)) << "the field explains itself before it is clicked";
  s.click(100, 62);
  EXPECT_FALSE(restsAt(100, 62)) << "its own tooltip over the text typed";
  EXPECT_FALSE(restsAt(100, 215)) << "the neighbour's";
  s.tap(ImGuiKey_Escape);
  EXPECT_TRUE(restsAt(100, 215)) << "back once the field lets go";
}

}  // namespace
}  // namespace tavi::ui
