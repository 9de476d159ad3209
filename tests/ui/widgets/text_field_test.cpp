/*
 * Checks what a text field reports in each frame and what it does to the string it edits. FieldRig
 * draws one field per frame and appends the result to a list; a case marks the length of that list
 * before an action and then searches the tail, because one scripted action can span several
 * frames.
 */
#include "ui/widgets/text_field.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/widget_script.h"

namespace tavi::ui {
namespace {

using testing::WidgetScript;

struct FieldRig {
  std::string text = "kick";
  TextFieldStyle style{};
  std::vector<TextFieldResult> results;

  void draw() { results.push_back(textField("name", Rect{50, 50, 200, 24}, &text, style)); }
  // Results since the given frame, in order.
  std::vector<TextFieldResult> since(std::size_t frame) const {
    return std::vector<TextFieldResult>(results.begin() + static_cast<long>(frame), results.end());
  }
  // The frame is an index into results and must not exceed its size.
  bool saw(std::size_t frame, TextFieldResult r) const {
    auto tail = since(frame);
    return std::find(tail.begin(), tail.end(), r) != tail.end();
  }
};

TEST(TextField, ReportsEditsCommitCancelAndLeaving) {
  FieldRig rig;
  WidgetScript s([&] { rig.draw(); });
  // The point lies right of the short text, so the caret lands at its end and the typed "s" gives
  // "kicks".
  s.click(150, 62);
  std::size_t mark = rig.results.size();
  s.type("s");
  EXPECT_EQ(rig.results.back(), TextFieldResult::Edited);
  s.step();
  EXPECT_EQ(rig.results.back(), TextFieldResult::Idle);  // nothing changed this frame
  EXPECT_EQ(rig.text, "kicks");
  s.tap(ImGuiKey_Enter);
  EXPECT_TRUE(rig.saw(mark, TextFieldResult::Committed));

  s.click(150, 62);
  mark = rig.results.size();
  s.tap(ImGuiKey_Escape);
  EXPECT_TRUE(rig.saw(mark, TextFieldResult::Cancelled));
  // Escape also ends the editing, but it must not be reported as leaving too.
  EXPECT_FALSE(rig.saw(mark, TextFieldResult::Left));

  s.steps(30);
  s.click(150, 62);
  mark = rig.results.size();
  s.click(600, 600);
  EXPECT_TRUE(rig.saw(mark, TextFieldResult::Left));
  EXPECT_FALSE(rig.saw(mark, TextFieldResult::Cancelled));
}

TEST(TextField, NumericFieldRefusesLetters) {
  FieldRig rig;
  rig.text.clear();
  rig.style.numeric = true;
  WidgetScript s([&] { rig.draw(); });
  s.click(150, 62);
  s.type("1a2.5e-b");
  // The filter works on single characters and does not parse a number: "e" is dropped like the
  // letters, while a minus at the end stays.
  EXPECT_EQ(rig.text, "12.5-");
}

TEST(TextField, NullTextIsAnEmptyField) {
  testing::HeadlessUi h;
  h.frame([] { EXPECT_EQ(textField("none", Rect{0, 0, 100, 24}, nullptr, TextFieldStyle{}), TextFieldResult::Idle); });
}

}  // namespace
}  // namespace tavi::ui
