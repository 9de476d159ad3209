#include "ui/linux/display_scale.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavi::ui::sdl {
namespace {

TEST(DisplayScale, OverrideAcceptsOnlyPositiveFiniteNumbers) {
  struct Case {
    const char* text;
    std::optional<float> expected;
  };
  const Case cases[] = {
      {"1.0", 1.0f},           {"1.875", 1.875f},      {"2", 2.0f},
      {nullptr, std::nullopt}, {"", std::nullopt},     {"0", std::nullopt},
      {"-1.5", std::nullopt},  {"1.5x", std::nullopt}, {"big", std::nullopt},
      {"inf", std::nullopt},   {"nan", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseScaleOverride(c.text), c.expected) << (c.text ? c.text : "null");
}

TEST(DisplayScale, TheEnvironmentWinsOverTheDisplay) {
  ASSERT_EQ(setenv(kScaleVariable, "1.875", 1), 0);
  EXPECT_EQ(displayScale(0), 1.875f);
  // Without video the display reports nothing and the scale falls back to 1,
  // as it does for a value that is not a scale.
  ASSERT_EQ(setenv(kScaleVariable, "zero", 1), 0);
  float fallback = displayScale(99);
  EXPECT_EQ(fallback, 1.0f);
  unsetenv(kScaleVariable);
}

}  // namespace
}  // namespace tavi::ui::sdl
