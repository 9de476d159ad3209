/*
 * Drives a number entry through scripted frames and keystrokes and checks what it commits, how it
 * formats values and when it closes. A rig holds the entry, the request it opens with and a list
 * that the entry's callback fills. The script calls the rig's draw function for its frames, so
 * tests change the rig between steps and read the list afterwards.
 */
#include "editor/common/number_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "tests/ui/widget_script.h"
#include "ui/context/ui_context.h"

namespace tavi {
namespace {

using ui::testing::WidgetScript;

struct Commit {
  int id;
  float value;
};

// An entry that the test opens in the first frame and types into.
struct EntryRig {
  explicit EntryRig(NumberEntry::Request r) : request(r) {
    // The callback captures this, so a rig must stay where it was built: a copy would still record
    // into the original.
    entry.onCommit = [this](int id, float value) { commits.push_back({id, value}); };
  }
  void draw() {
    // Opens once only; otherwise an entry closed by Enter would reopen on the next frame and the
    // isOpen checks would fail.
    if (!opened) {
      entry.open(300, 300, request);
      opened = true;
    }
    entry.draw(control);
  }
  NumberEntry::Request request;
  ui::Rect control{250, 280, 100, 40};  // what the entry is opened over
  NumberEntry entry;
  bool opened = false;
  std::vector<Commit> commits;
};

// Ctrl+A and Delete clear the prefilled text first, so the empty case really submits an empty box.
void typeAndEnter(WidgetScript& s, const char* text) {
  s.steps(2);
  s.h.key(ImGuiMod_Ctrl, true);
  s.tap(ImGuiKey_A);
  s.h.key(ImGuiMod_Ctrl, false);
  s.tap(ImGuiKey_Delete);
  s.type(text);
  s.tap(ImGuiKey_Enter);
  s.steps(2);
}

TEST(NumberEntry, TypedTextCommitsClampedToTheRangeInEitherOrder) {
  struct Case {
    const char* typed;
    std::optional<float> committed;
  };
  // The request gives 10 as minimum and 2 as maximum, so 50 ends at 10 and -4 at 2. Trailing text
  // is ignored: "12abc" reads as 12, then clamps to 10. Text without a finite number closes the
  // entry and commits nothing.
  const Case cases[] = {
      {"50", 10.0f}, {"-4", 2.0f}, {"12abc", 10.0f}, {"  7.5 ms", 7.5f}, {"abc", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EntryRig rig({.id = 7, .value = 4.0f, .minimum = 10.0f, .maximum = 2.0f, .label = "Decay", .unit = "ms"});
    WidgetScript s([&] { rig.draw(); });
    EXPECT_STREQ(ui::context()->numberEntry.text, "4.0 ms") << "a range of 8 shows one decimal";
    typeAndEnter(s, c.typed);
    EXPECT_FALSE(rig.entry.isOpen()) << c.typed;
    if (c.committed) {
      ASSERT_EQ(rig.commits.size(), 1u) << c.typed;
      EXPECT_EQ(rig.commits[0].id, 7);
      EXPECT_EQ(rig.commits[0].value, *c.committed) << c.typed;
    } else {
      EXPECT_TRUE(rig.commits.empty()) << c.typed;
    }
  }
}

TEST(NumberEntry, FormatsWithDecimalsByTheWidthOfTheRange) {
  struct Case {
    float min, max;
    const char* unit;
    const char* text;
  };
  // Widths 100, 10 and 4.9 give zero, one and three decimals; a width of exactly 5 still gives
  // one. 42.25 lies outside several of these ranges, so formatting must not clamp.
  const Case cases[] = {
      {0, 100, "%", "42 %"}, {0, 10, "", "42.2"}, {0, 1, nullptr, "42.250"}, {-50, 50, "st", "42 st"},
      {0, 5, "", "42.2"},    {0, 4.9f, "", "42.250"},
  };
  for (const Case& c : cases) {
    NumberEntry::Value v;
    v.spec_.min = c.min;
    v.spec_.max = c.max;
    v.unit_ = c.unit;
    EXPECT_EQ(v.format(42.25f), c.text);
  }
}

TEST(NumberEntry, ARangeWithoutWidthDoesNotOpen) {
  EntryRig rig({.id = 1, .value = 3.0f, .minimum = 3.0f, .maximum = 3.0f, .label = nullptr, .unit = nullptr});
  WidgetScript s([&] { rig.draw(); });
  EXPECT_FALSE(rig.entry.isOpen());
}

TEST(NumberEntry, EachOwnerHasItsOwnEntryAndOpeningOneClosesTheOther) {
  NumberEntry a, b;
  std::vector<int> commits;
  a.onCommit = [&](int id, float) { commits.push_back(id); };
  b.onCommit = [&](int id, float) { commits.push_back(id); };
  int frame = 0;
  WidgetScript s([&] {
    if (frame == 0) a.open(100, 100, {.id = 1, .value = 0.5f, .minimum = 0, .maximum = 1, .label = "A", .unit = ""});
    // Opens while the first entry is still up, and both are drawn later in this same frame.
    if (frame == 3) b.open(200, 100, {.id = 2, .value = 0.5f, .minimum = 0, .maximum = 1, .label = "B", .unit = ""});
    a.draw(ui::Rect{50, 80, 100, 40});
    b.draw(ui::Rect{150, 80, 100, 40});
    ++frame;
  });
  s.steps(4);
  EXPECT_FALSE(a.isOpen()) << "the second entry replaced the first";
  EXPECT_TRUE(b.isOpen());
  typeAndEnter(s, "0.25");
  EXPECT_EQ(commits, std::vector<int>{2});
}

TEST(NumberEntry, AControlScrolledAwayClosesTheEntryWithoutACommit) {
  EntryRig rig({.id = 3, .value = 0.5f, .minimum = 0, .maximum = 1, .label = "Level", .unit = ""});
  WidgetScript s([&] { rig.draw(); });
  s.steps(3);
  // With a height of 40 the control's bottom edge is at -160, wholly out of view.
  rig.control.y = -200;  // scrolled up past the window's top
  s.step();
  EXPECT_FALSE(rig.entry.isOpen());
  typeAndEnter(s, "0.25");
  EXPECT_TRUE(rig.commits.empty()) << "a key reached a box nobody sees";
}

}  // namespace
}  // namespace tavi
