/*
 * Checks how a parameter spec turns values into text, text into values, and values into positions
 * from 0 to 1 and back. Small builders make the specs, and tables of cases pin single results for
 * formatting and parsing. Three of the curve tests instead sweep one shared list of specs and
 * check properties such as round trips, so a spec added to that list is tested by all three.
 * Clamping and rounding to whole values show up in both directions, hence the out-of-range and
 * half-way inputs.
 */
#include "ui/param_spec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/ui/test_param.h"
#include "ui/param.h"

namespace tavi::ui {
namespace {

// The ends are stored as given, even reversed; some cases pass (10, 0) on purpose.
ParamSpec range(float lo, float hi, UnitKind unit = UnitKind::Number) {
  ParamSpec s;
  s.min = lo;
  s.max = hi;
  s.unit = unit;
  return s;
}

ParamSpec withCurve(ParamSpec s, Curve curve, float exponent = 1.0f) {
  s.curve = curve;
  s.exponent = exponent;
  return s;
}

ParamSpec integerSpec(float lo, float hi, UnitKind unit = UnitKind::Number) {
  ParamSpec s = range(lo, hi, unit);
  s.integer = true;
  return s;
}

ParamSpec custom(float lo, float hi, std::string unitText, bool integer = false) {
  ParamSpec s = range(lo, hi, UnitKind::Custom);
  s.unitText = std::move(unitText);
  s.integer = integer;
  return s;
}

// A value picks a label by index after clamping and rounding: 7.6 clamps to 2 and shows "High",
// 0.4 rounds to 0 and shows "Low".
ParamSpec choices() {
  ParamSpec s = range(0, 2);
  s.choices = {"Low", "Mid", "High"};
  return s;
}

ParamSpec offLabel() {
  ParamSpec s = range(0, 1);
  s.offLabel = "Off";
  return s;
}

// Fixes the number of decimals; without it, plain numbers lose decimals as they grow: 1.23, 12.3,
// 123.
ParamSpec decimals(int d, float lo = -1, float hi = 1) {
  ParamSpec s = range(lo, hi);
  s.decimals = d;
  return s;
}

// The sign is judged after rounding: -0.004 with two decimals becomes zero and loses its minus,
// while -0.006 becomes -0.01 and keeps it. 2.5 and -3.25 are exact in binary, so they are true
// ties and go to the even digit. The last case is the exact value of the float nearest to 1e30, 31
// digits that must all fit.
TEST(FormatFixed, NeverShowsTheSignOfZero) {
  struct Case {
    float v;
    int d;
    const char* text;
  } cases[] = {{-0.0f, 1, "0.0"},
               {-0.004f, 2, "0.00"},
               {-0.006f, 2, "-0.01"},
               {-0.4f, 0, "0"},
               {2.5f, 0, "2"},
               {-3.25f, 1, "-3.2"},
               {1e30f, 0, "1000000015047466219876688855040"}};
  for (const Case& c : cases) EXPECT_EQ(formatFixed(c.v, c.d), c.text) << c.v << " with " << c.d;
}

// A Percent spec holds a fraction, so 0.5 reads "50%". Frequency and Time pick their unit by size:
// 1500 is divided by 1000 to read "1.50 kHz", 0.25 is multiplied by 1000 to read "250 ms". A
// whole-number spec rounds before it prints, so 2.5 gives "3" here although formatFixed() gives
// "2".
TEST(ParamSpecFormat, WritesEachUnitWithItsDecimals) {
  struct Case {
    ParamSpec spec;
    float value;
    const char* text;
  } cases[] = {
      {range(0, 20000, UnitKind::Frequency), 440.0f, "440 Hz"},
      {range(0, 20000, UnitKind::Frequency), 1500.0f, "1.50 kHz"},
      {range(0, 20000, UnitKind::Frequency), 12000.0f, "12.0 kHz"},
      {range(0, 20000, UnitKind::Frequency), 5.5f, "5.50 Hz"},
      {integerSpec(0, 20000, UnitKind::Frequency), 1500.0f, "1.50 kHz"},  // kHz ignores the integer flag
      {range(0, 10, UnitKind::Time), 0.25f, "250 ms"},
      {range(0, 10, UnitKind::Time), 0.0125f, "12.5 ms"},
      {range(0, 10, UnitKind::Time), 1.5f, "1.50 s"},
      {range(0, 1, UnitKind::Percent), 0.5f, "50%"},
      {integerSpec(0, 1, UnitKind::Percent), 0.0f, "0%"},
      {range(-60, 6, UnitKind::Decibels), -6.0f, "-6.0 dB"},
      {range(-100, 100, UnitKind::Cents), 12.0f, "12.0 ct"},
      {range(-24, 24, UnitKind::Semitones), 7.0f, "7 st"},
      {custom(0, 100, "%", true), 62.0f, "62 %"},
      {custom(0, 100, ""), 62.0f, "62.0"},
      {range(0, 1000), 123.4f, "123"},
      {range(0, 1000), 12.34f, "12.3"},
      {range(0, 1000), 1.234f, "1.23"},
      {decimals(2), -0.001f, "0.00"},
      {decimals(0, 0, 10), 4.4f, "4"},
      {integerSpec(0, 10), 2.5f, "3"},
      {range(10, 0), 15.0f, "10.0"},  // reversed range clamps to its larger end
      {range(0, 1), -3.0f, "0.00"},
      {choices(), 7.6f, "High"},
      {choices(), 0.4f, "Low"},
      {offLabel(), 0.0f, "Off"},
      {offLabel(), -5.0f, "Off"},
      {offLabel(), 0.5f, "0.50"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.spec.format(c.value), c.text) << c.value;
}

// Suffixes and labels match without regard to case, and the multiplier comes before the range:
// "2k" is 2000, then held to 1000 where that is the maximum. "50 db" on a Percent spec still reads
// as 50 percent, so a known suffix of another unit does not reject the number there; a custom unit
// is stricter.
TEST(ParamSpecParse, ReadsNumbersSuffixesAndLabels) {
  struct Case {
    ParamSpec spec;
    const char* text;
    std::optional<float> value;
  } cases[] = {
      {range(0, 1, UnitKind::Percent), "50", 0.5f},
      {range(0, 1, UnitKind::Percent), "50%", 0.5f},
      {range(0, 1, UnitKind::Percent), "50 db", 0.5f},
      {range(0, 20000, UnitKind::Frequency), "1.5 kHz", 1500.0f},
      {range(0, 20000, UnitKind::Frequency), "440hz", 440.0f},
      {range(0, 10, UnitKind::Time), "250ms", 0.25f},
      {range(0, 10, UnitKind::Time), "2 S", 2.0f},
      {range(0, 5000), "2k", 2000.0f},
      {range(0, 1000), "2k", 1000.0f},  // clamped after the multiplier
      {range(0, 1000), "1e2", 100.0f},
      {range(-10, 10), "-3.5", -3.5f},
      {range(0, 100), "+12", 12.0f},
      {range(0, 100), " \t 7\r\n", 7.0f},
      {integerSpec(0, 10), "2.4", 2.0f},
      {integerSpec(0, 10), "2.5", 3.0f},
      {choices(), "high", 2.0f},
      {choices(), "MID", 1.0f},
      {offLabel(), "OFF", 0.0f},
      {custom(20, 300, "bpm"), "120 BPM", 120.0f},
      {custom(20, 300, "bpm"), "120", 120.0f},
      {custom(0, 100, "x"), "3 ms", std::nullopt},  // a custom unit takes no other suffix
      {range(0, 100), "1 2", std::nullopt},
      {range(0, 100), "12abc", std::nullopt},
      {range(0, 100), "", std::nullopt},
      {range(0, 100), "   ", std::nullopt},
      {range(0, 100), "ms", std::nullopt},
      {range(0, 100), "+-5", std::nullopt},
      {range(0, 100), "++5", std::nullopt},
      {range(0, 100), "- 5", std::nullopt},
      {range(0, 100), "0x10", std::nullopt},
      // Not values, though the standard reader would take them.
      {range(0, 100), "inf", std::nullopt},
      {range(0, 100), "-INF", std::nullopt},
      {range(0, 100), "infinity", std::nullopt},
      {range(0, 100), "nan", std::nullopt},
      {range(0, 100), "+nan", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<float> got = c.spec.parse(c.text);
    // From here on both hold a value or neither does, which makes the two dereferences below
    // valid.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (got) {
      EXPECT_FLOAT_EQ(*got, *c.value) << '"' << c.text << '"';
    }
  }
}

TEST(ParamSpecClamp, LimitsAndRoundsWholeValues) {
  EXPECT_EQ(range(0, 10).clamp(11.0f), 10.0f);
  EXPECT_EQ(range(10, 0).clamp(-1.0f), 0.0f);
  EXPECT_EQ(integerSpec(0, 10).clamp(2.5f), 3.0f);
  EXPECT_EQ(integerSpec(-10, 10).clamp(-2.5f), -3.0f);  // halves away from zero
  EXPECT_EQ(choices().clamp(1.4f), 1.0f);
  // NaN compares false with both ends, so limits alone do not settle it; it has to become the
  // lower end.
  EXPECT_EQ(range(2, 10).clamp(NAN), 2.0f);
}

// Every shape of spec the editor builds, for the mapping and round-trip checks.
std::vector<ParamSpec> curveSpecs() {
  // Each Exponential range here has both ends on one side of zero, as such a curve works with the
  // ratio of the ends; a range that touches zero is tested apart.
  return {
      range(0, 1),
      range(-24, 24, UnitKind::Semitones),
      range(10, -10),
      withCurve(range(20, 20000, UnitKind::Frequency), Curve::Exponential),
      withCurve(range(-1000, -1), Curve::Exponential),
      withCurve(range(0.001f, 10, UnitKind::Time), Curve::Exponential),
      withCurve(range(0, 1), Curve::Power, 2.0f),
      withCurve(range(0, 10, UnitKind::Time), Curve::Power, 3.0f),
      withCurve(range(-60, 6, UnitKind::Decibels), Curve::Power, 0.5f),
      integerSpec(40, 240),
      withCurve(integerSpec(1, 128), Curve::Exponential),
      choices(),
      range(0, 1, UnitKind::Percent),
      custom(0, 100, "%"),
  };
}

// Scales with the range, because float error does: about 0.2 for 20 to 20000. fabs keeps it
// positive for the reversed 10 to -10, and the constant keeps it above zero for narrow ranges.
float tolerance(const ParamSpec& s) { return std::fabs(s.max - s.min) * 1e-5f + 1e-6f; }

TEST(ParamSpecCurves, EndsMapToTheRangeEnds) {
  for (const ParamSpec& s : curveSpecs()) {
    SCOPED_TRACE(s.format(s.min) + " .. " + s.format(s.max));
    EXPECT_NEAR(s.fromNormalized(0.0f), s.min, tolerance(s));
    EXPECT_NEAR(s.fromNormalized(1.0f), s.max, tolerance(s));
    // Positions outside 0 to 1 are held to the ends, not extrapolated.
    EXPECT_NEAR(s.fromNormalized(-3.0f), s.min, tolerance(s));
    EXPECT_NEAR(s.fromNormalized(7.0f), s.max, tolerance(s));
    EXPECT_NEAR(s.toNormalized(s.min), 0.0f, 1e-6f);
    EXPECT_NEAR(s.toNormalized(s.max), 1.0f, 1e-6f);
  }
}

TEST(ParamSpecCurves, PositionsAndValuesRoundTrip) {
  for (const ParamSpec& s : curveSpecs()) {
    SCOPED_TRACE(s.format(s.min) + " .. " + s.format(s.max));
    // With three choices, position 0.3 gives 0.6, rounds to 1 and maps back to 0.5, not 0.3.
    bool stepped = s.integer || !s.choices.empty();
    for (int i = 0; i <= 200; ++i) {
      float t = static_cast<float>(i) / 200.0f;
      float v = s.fromNormalized(t);
      ASSERT_TRUE(std::isfinite(v));
      // Stepped values land on whole numbers, so only value -> position -> value holds.
      if (!stepped) {
        EXPECT_NEAR(s.toNormalized(v), t, 1e-4f) << t;
      }
      EXPECT_NEAR(s.fromNormalized(s.toNormalized(v)), v, tolerance(s) * 10) << v;
    }
  }
}

TEST(ParamSpecCurves, ParsesItsOwnText) {
  for (const ParamSpec& s : curveSpecs()) {
    for (int i = 0; i <= 100; ++i) {
      float v = s.fromNormalized(static_cast<float>(i) / 100.0f);
      std::string text = s.format(v);
      std::optional<float> back = s.parse(text);
      ASSERT_TRUE(back.has_value()) << '"' << text << '"';
      // The text is rounded, so reading it back must write the same text.
      EXPECT_EQ(s.format(*back), text);
      // Allows for the rounding in the text: 1234 Hz is written "1.23 kHz" and reads back as 1230.
      EXPECT_NEAR(*back, v, std::fabs(s.max - s.min) * 0.01f + std::fabs(v) * 0.01f) << '"' << text << '"';
    }
  }
}

TEST(ParamSpecCurves, DegenerateRangesGiveFinitePositions) {
  ParamSpec flat = range(5, 5);
  // The range has no width to divide by, so position 0 has to stand for any value.
  for (float v : {-1.0f, 5.0f, 100.0f}) EXPECT_EQ(flat.toNormalized(v), 0.0f);
  EXPECT_EQ(flat.fromNormalized(0.7f), 5.0f);
  // An exponential curve through zero has no shape; it must still hand out
  // values inside the range rather than NaN.
  ParamSpec throughZero = withCurve(range(0, 100), Curve::Exponential);
  for (float t : {0.0f, 0.5f, 1.0f}) {
    float v = throughZero.fromNormalized(t);
    EXPECT_TRUE(v >= 0.0f && v <= 100.0f) << t;
    EXPECT_TRUE(std::isfinite(throughZero.toNormalized(v))) << t;
  }
}

TEST(NormalizedValue, IsThePositionOfTheCurrentValue) {
  testing::RecordingParam tempo(integerSpec(40, 240), 140.0f);
  // The position is (140 - 40) / (240 - 40) = 0.5.
  EXPECT_FLOAT_EQ(normalizedValue(tempo), 0.5f);
}

}  // namespace
}  // namespace tavi::ui
