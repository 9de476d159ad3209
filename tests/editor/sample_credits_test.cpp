#include "editor/pages/sample_credits.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/editor/bench/bench_window.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/window_screens.h"
#include "tests/ui/headless_ui.h"
#include "ui/draw/text.h"
#include "ui/widgets/link_button.h"

namespace tavi {
namespace {

struct SlotSpec {
  const char* name;
  std::uint8_t src;
};

tm::Project projectWith(std::initializer_list<SlotSpec> slots) {
  tm::Project project{};
  for (const SlotSpec& s : slots) {
    tm::SampleSlot& slot = project.slots[project.slotCount++];
    std::strncpy(slot.name, s.name, sizeof slot.name - 1);
    slot.src = s.src;
  }
  return project;
}

TEST(UsedCreditSources, CreditedCollectionsOnceInTheOrderOfFirstUse) {
  struct Case {
    const char* what;
    tm::Project project;
    std::vector<int> expected;
  };
  tm::Project pastCount = projectWith({{"a", 2}, {"b", 4}});
  pastCount.slotCount = 1;
  const Case cases[] = {
      {"no slots", tm::Project{}, {}},
      {"user imports are not credited", projectWith({{"mine", 0}, {"also mine", 0}}), {}},
      {"first use decides the order", projectWith({{"a", 3}, {"b", 1}, {"c", 3}, {"d", 0}, {"e", 1}}), {3, 1}},
      {"an emptied slot keeps its source but does not count", projectWith({{"", 2}, {"a", 4}}), {4}},
      {"a source past the table is nobody's", projectWith({{"a", 5}, {"b", 255}, {"c", 2}}), {2}},
      {"slots past the count do not count", pastCount, {2}},
  };
  for (const Case& c : cases) EXPECT_EQ(usedCreditSources(c.project), c.expected) << c.what;
}

TEST(CreditLine, NameAloneOrNameAuthorAndLicence) {
  const tm::SampleCredit row{"Some Kit", "Some One", "CC0 1.0", "https://example.org/cc0", 0, "some"};
  EXPECT_EQ(creditLine(row, true), "Some Kit");
  EXPECT_EQ(creditLine(row, false), "Some Kit \xE2\x80\x94 Some One (CC0 1.0)");
}

// --- The strip drawn without a window: which links are there, and where ---

std::vector<std::string> gOpened;
bool recordOpen(const std::string& target) {
  gOpened.push_back(target);
  return true;
}

class CreditsStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    gOpened.clear();
    previous_ = ui::exchangeOpenHandler(recordOpen);
  }
  void TearDown() override { ui::exchangeOpenHandler(previous_); }

  // Draws the strip over a few frames with a click at x on its middle line;
  // returns what was opened.
  std::vector<std::string> click(const tm::Project& project, float stripWidth, float x) {
    gOpened.clear();
    const ui::Rect strip{0, 100, stripWidth, 20};
    const auto frame = [&] { ui.frame([&] { credits.draw(strip, project); }); };
    ui.mouseTo(x, 110);
    // Frames enough that two clicks in a row never make a double-click.
    for (int i = 0; i < 30; ++i) frame();
    ui.mouseButton(true);
    frame();
    ui.mouseButton(false);
    frame();
    return gOpened;
  }
  float small(std::string_view text) {
    float w = 0;
    ui.frame([&] { w = ui::measureText(text, ui::TextRole::Small).x; });
    return w;
  }

  ui::testing::HeadlessUi ui;
  SampleCredits credits;

 private:
  ui::OpenHandler previous_ = nullptr;
};

TEST_F(CreditsStrip, ShortensToNamesThenLeavesOffFromTheFirstLinkThatOverflows) {
  // Two collections with different licence links, the public-domain one first.
  const tm::Project project = projectWith({{"a", 3}, {"b", 0}, {"c", 1}});
  const tm::SampleCredit& first = tm::sampleCredits[3];
  const tm::SampleCredit& second = tm::sampleCredits[1];
  const float margin = 12, gap = 24;

  // Wide: "Sample credits" and the full lines.
  const float fullFirstX = margin + margin + small("Sample credits");
  const float fullSecondX = fullFirstX + small(creditLine(first, false)) + 1 + gap;
  const float fullWidth = margin + small("Sample credits") + small(creditLine(first, false)) + gap +
                          small(creditLine(second, false)) + gap;
  const float wide = fullWidth + 2 * margin + 10;
  EXPECT_EQ(click(project, wide, fullFirstX + 5), std::vector<std::string>{first.licenceLink});
  EXPECT_EQ(click(project, wide, fullSecondX + 5), std::vector<std::string>{second.licenceLink});

  // Too narrow for the full lines: "Samples" and the names, both fitting.
  const float shortFirstX = margin + margin + small("Samples");
  const float shortSecondX = shortFirstX + small(first.collection) + 1 + gap;
  const float shortEnd = shortSecondX + small(second.collection) + 1;
  const float medium = shortEnd + margin + 4;
  ASSERT_LT(medium - 2 * margin, fullWidth);
  EXPECT_EQ(click(project, medium, shortSecondX + 5), std::vector<std::string>{second.licenceLink})
      << "at full length the first line would reach here";
  EXPECT_EQ(click(project, medium, shortFirstX + 5), std::vector<std::string>{first.licenceLink});

  // The second name no longer fits: it is left off, the first stays.
  const float narrow = shortEnd - 10 + margin;
  EXPECT_EQ(click(project, narrow, shortFirstX + 5), std::vector<std::string>{first.licenceLink});
  EXPECT_TRUE(click(project, narrow, shortSecondX + 5).empty());
}

TEST_F(CreditsStrip, UserImportsAloneDrawNothing) {
  const tm::Project project = projectWith({{"mine", 0}, {"", 2}});
  int drawn = -1;
  ui.frame([&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int before = dl->VtxBuffer.Size;
    credits.draw(ui::Rect{0, 100, 900, 20}, project);
    drawn = dl->VtxBuffer.Size - before;
  });
  EXPECT_EQ(drawn, 0) << "not even the label";
}

bool tooltipShowing() {
  const ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
  return w != nullptr && w->Active;
}

bool entryBoxShowing() {
  const ImGuiWindow* w = ImGui::FindWindowByName("##tavi.numberEntry");
  return w != nullptr && w->WasActive;
}

// The drum's "hit level" fader in the bench's drawer, while it is listed.
const SlotFader* hitLevelFader(testing::EditorHarness& e) {
  for (const SlotFader& f : testing::page(e).drawer.faders)
    if (f.param >= 0 && f.label != nullptr && std::string_view(f.label) == "hit level") return &f;
  return nullptr;
}

// The collections in use are credited, each link explaining itself; while a
// type-a-value box takes the keys, the link keeps its tooltip to itself, so
// nothing covers the value being typed.
TEST(CreditsWindow, TheStripCreditsTheCollectionsInUse) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  testing::EditorHarness h({});
  // A second collection in use beside the first.
  h.wait(2).then([](testing::EditorHarness& e) { e.host().project.slots[1].src = 4; });
  // Over the first link, long enough for its tooltip.
  bool hinted = false;
  h.wait(2).pointAt(140, 905).pause(0.8).then([&hinted](testing::EditorHarness&) { hinted = tooltipShowing(); });
  h.shoot("sample_credits");

  // "hit level"'s box, opened at 1024 x 600 by a right-click on its fader.
  std::optional<ui::Rect> link;
  ui::setTextProbe([&link](const ui::Rect& box, std::string_view shown) {
    if (shown.rfind(tm::sampleCredits[1].collection, 0) == 0) link = box;
  });
  testing::resizeWindow(h, 1024, 600);
  h.wait(3).then([](testing::EditorHarness& e) {
    const SlotFader* fader = hitLevelFader(e);
    ASSERT_NE(fader, nullptr) << "the drum lists hit level in its drawer";
    PageScroll& scroll = e.view().pageScroll();
    scroll.offset = std::clamp(scroll.offset + fader->rect.y - scroll.region.y - 4, 0.0f, scroll.range);
  }).wait(2);
  h.click([](testing::EditorHarness& e) {
    const SlotFader* fader = hitLevelFader(e);
    return fader != nullptr ? testing::centreOf(fader->rect) : ImVec2(-100, -100);
  }, SDL_BUTTON_RIGHT);
  const auto onLink = [&link](testing::EditorHarness&) {
    return link ? testing::centreOf(*link) : ImVec2(-100, -100);
  };
  bool boxOpen = true, hintedOverTyping = false, hintedAfter = false;
  int waited = 0;
  // Past the tooltip's delay, then a few frames to look.
  h.wait(3).pointAt(onLink).pause(0.8);
  for (int i = 0; i < 3; ++i)
    h.wait(1).then([&](testing::EditorHarness&) {
      boxOpen &= entryBoxShowing();
      hintedOverTyping |= tooltipShowing();
    });
  h.shoot("sample_credits_box_open_1024x600");
  // Once the box is closed the link explains itself again.
  h.chord(SDL_SCANCODE_ESCAPE, 0).until([&](testing::EditorHarness&) {
    hintedAfter = tooltipShowing();
    return hintedAfter || ++waited > 180;
  });
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  ui::setTextProbe({});
  EXPECT_EQ(usedCreditSources(h.host().project), (std::vector<int>{1, 4}));
  EXPECT_TRUE(hinted) << "the link's tooltip";
  ASSERT_TRUE(link.has_value()) << "the first credit's link at 1024 x 600";
  EXPECT_TRUE(boxOpen) << "the box stays open while the pointer rests on the link";
  EXPECT_FALSE(hintedOverTyping) << "a tooltip while the box takes the keys";
  EXPECT_TRUE(hintedAfter) << "the link's tooltip once the box is closed";
}

TEST(CreditsWindow, ANarrowWindowShowsTheShortForm) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  testing::EditorHarness h({.audio = testing::failingAudio, .args = {}, .scale = 1.0f, .width = 560, .height = 700});
  h.wait(2).then([](testing::EditorHarness& e) {
    e.host().project.slots[1].src = 4;
    e.host().project.slots[2].src = 3;
  });
  h.wait(2).shoot("sample_credits_short");
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
}

}  // namespace
}  // namespace tavi
