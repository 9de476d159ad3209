/*
 * Checks that a link reacts only where it is visible, hands its target to the opener and reports a
 * failed open on stderr. The fixture swaps the opener for recordOpen, so nothing is launched; the
 * recorder leaves each target in gOpened and answers with gOpenSucceeds, which a test may set to
 * false before it clicks.
 */
#include "ui/widgets/link_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/headless_ui.h"
#include "ui/draw/text.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;

std::vector<std::string> gOpened;
bool gOpenSucceeds = true;

bool recordOpen(const std::string& target) {
  gOpened.push_back(target);
  return gOpenSucceeds;
}

// Swaps the system opener for a recorder while a test runs.
class LinkButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gOpened.clear();
    gOpenSucceeds = true;
    // The handler in place before is kept and put back in TearDown, so the recorder does not stay
    // active for other tests of the same process.
    previous_ = exchangeOpenHandler(recordOpen);
  }
  void TearDown() override { exchangeOpenHandler(previous_); }

  // Clicks at (x, y) and returns whether the link reported the click.
  bool clickAt(HeadlessUi& h, float x, float y) {
    // Gathered over all the frames, so it does not matter which of them reports the click.
    bool clicked = false;
    auto frame = [&] { h.frame([&] { clicked |= linkButton("link", kArea, kLabel, kTarget, 0); }); };
    h.mouseTo(x, y);
    frame();
    frame();
    h.mouseButton(true);
    frame();
    h.mouseButton(false);
    frame();
    return clicked;
  }

  static constexpr Rect kArea{10, 10, 40, 20};
  static constexpr std::string_view kLabel = "a label much wider than its area";
  const std::string kTarget = "https://example.org/manual";

 private:
  OpenHandler previous_ = nullptr;
};

TEST_F(LinkButtonTest, OnlyTheVisibleWidthIsClickable) {
  HeadlessUi h;
  float textWidth = 0;
  h.frame([&] { textWidth = measureText(kLabel, TextRole::Body).x; });
  // The miss is tried at x = 60, 10 px past the area. It proves something only if the full text
  // would reach that far.
  ASSERT_GT(textWidth, kArea.w + 20);

  EXPECT_FALSE(clickAt(h, kArea.x + kArea.w + 10, 20));
  EXPECT_TRUE(gOpened.empty());
  EXPECT_TRUE(clickAt(h, kArea.x + 10, 20));
  EXPECT_EQ(gOpened, std::vector<std::string>{kTarget});
}

TEST_F(LinkButtonTest, AFailedOpenIsReportedAndTheClickStillCounts) {
  gOpenSucceeds = false;
  HeadlessUi h;
  ::testing::internal::CaptureStderr();
  bool clicked = clickAt(h, kArea.x + 10, 20);
  bool opened = openWithSystem("/no/such/file");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(opened);
  EXPECT_NE(err.find("tavi-ui: the system could not open https://example.org/manual\n"), std::string::npos);
  EXPECT_NE(err.find("tavi-ui: the system could not open /no/such/file\n"), std::string::npos);
}

}  // namespace
}  // namespace tavi::ui
