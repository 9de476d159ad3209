/*
 * Checks that the loaded faces sit in the expected role order and that loadFont turns unusable
 * data into an exception naming the font.
 */
#include "ui/context/fonts.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <stdexcept>

#include "tests/ui/headless_ui.h"

namespace tavi::ui {
namespace {

TEST(Fonts, TheFiveFacesLoadUnderTheirNames) {
  testing::HeadlessUi h;
  // The order matters: fonts are looked up by index, so index 0 must be Inter Regular and 3
  // JetBrains Mono.
  const char* names[kFontRoleCount] = {"Inter Regular", "Inter Medium", "Inter Bold", "JetBrains Mono",
                                       "JetBrains Mono Bold"};
  for (int i = 0; i < kFontRoleCount; ++i) {
    ASSERT_NE(h.ui->fonts[i], nullptr);
    const ImFontConfig* source = h.ui->fonts[i]->Sources[0];
    EXPECT_STREQ(source->Name, names[i]);
  }
  // The monospaced faces really are monospaced and the proportional ones are not.
  auto width = [&](int role, const char* text) { return h.ui->fonts[role]->CalcTextSizeA(12, FLT_MAX, 0, text).x; };
  EXPECT_FLOAT_EQ(width(3, "iiii"), width(3, "WWWW"));
  EXPECT_LT(width(0, "iiii"), width(0, "WWWW"));
  EXPECT_GT(width(2, "Tavimorra"), width(0, "Tavimorra"));  // bold runs wider
}

TEST(Fonts, AFontThatDoesNotLoadThrowsWithItsName) {
  testing::HeadlessUi h;
  const unsigned char junk[512] = {1, 2, 3};
  struct Case {
    const void* data;
    int size;
  };
  // Covers null data, a real pointer with size zero, and junk bytes at two lengths.
  for (Case c : {Case{nullptr, 0}, Case{junk, 0}, Case{junk, 64}, Case{junk, static_cast<int>(sizeof(junk))}}) {
    try {
      loadFont(ImGui::GetIO().Fonts, c.data, c.size, "Broken Sans");
      // Without this, a load that returned normally would let the test pass.
      ADD_FAILURE() << "no exception for " << c.size << " bytes";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "tavi-ui: embedded font failed to load: Broken Sans");
    }
  }
}

}  // namespace
}  // namespace tavi::ui
