/*
 * Limits, writes, reads and positions one editable number by the rules in its ParamSpec. format
 * and parse mirror each other: both try the choices first, then the off label, then a number with
 * its unit, and that number goes through clamp. fromNormalized and toNormalized convert between a
 * value and its place on the curve. No state is kept between calls.
 */
#include "ui/param_spec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tavi::ui {

namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";

// Typed unit suffixes and what they multiply by, tried in this order so that
// "khz" wins over "hz" and "ms" over "s". They are accepted whatever the unit.
struct Suffix {
  std::string_view text;
  float multiplier;
};
constexpr Suffix kSuffixes[] = {{"khz", 1000.0f}, {"hz", 1.0f}, {"ms", 0.001f}, {"s", 1.0f},   {"db", 1.0f},
                                {"ct", 1.0f},     {"st", 1.0f}, {"%", 0.01f},   {"k", 1000.0f}};

// Returns a view into the caller's text, which must outlive it; text of blanks alone gives an
// empty view.
std::string_view trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  // The size test comes first, since the subtraction would wrap around for a shorter text.
  return s.size() >= suffix.size() && equalsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// Decimals that keep about three significant digits.
int autoDecimals(float y) {
  // Chosen before rounding, so 99.96 gets one decimal and is written as 100.0.
  float a = std::fabs(y);
  if (a >= 100.0f) return 0;
  if (a >= 10.0f) return 1;
  return 2;
}

}  // namespace

std::string formatFixed(float v, int decimals) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
  if (n < 0) return {};
  // snprintf returns the length the full text needs, which can exceed the buffer, so the count is
  // capped at the 63 characters that fit.
  std::string text(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
  // Drops the sign only when no digit but zero follows: -0.001 with two decimals gives 0.00, while
  // -0.01 keeps its sign.
  if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

float ParamSpec::clamp(float v) const {
  float lo = std::min(min, max), hi = std::max(min, max);
  // A NaN would pass every comparison and reach the project as it is.
  float x = std::isnan(v) ? lo : std::clamp(v, lo, hi);
  if (integer || !choices.empty()) x = std::roundf(x);
  return x;
}

std::string ParamSpec::format(float v) const {
  float lo = std::min(min, max);
  float x = clamp(v);
  if (!choices.empty()) {
    // The index is bounded again because the range need not match the list: with max 5 and three
    // choices, 5 shows the last one.
    int last = static_cast<int>(choices.size()) - 1;
    return choices[static_cast<std::size_t>(std::clamp(static_cast<int>(x), 0, last))];
  }
  if (!offLabel.empty() && x <= lo) return offLabel;
  auto digits = [&](int fallback) { return integer ? 0 : (decimals >= 0 ? decimals : fallback); };
  switch (unit) {
    case UnitKind::Number:
      return formatFixed(x, digits(autoDecimals(x)));
    case UnitKind::Frequency:
      // 1234 is written as 1.23 kHz and 12345 as 12.3 kHz; the spec's decimals apply only below
      // 1000.
      if (std::fabs(x) >= 1000.0f) return formatFixed(x / 1000.0f, std::fabs(x) >= 10000.0f ? 1 : 2) + " kHz";
      return formatFixed(x, digits(autoDecimals(x))) + " Hz";
    case UnitKind::Time:
      if (std::fabs(x) < 1.0f) return formatFixed(x * 1000.0f, autoDecimals(x * 1000.0f)) + " ms";
      return formatFixed(x, 2) + " s";
    case UnitKind::Percent:
      return formatFixed(x * 100.0f, decimals >= 0 ? decimals : 0) + "%";
    case UnitKind::Decibels:
      return formatFixed(x, digits(1)) + " dB";
    case UnitKind::Cents:
      return formatFixed(x, digits(1)) + " ct";
    case UnitKind::Semitones:
      return formatFixed(x, digits(0)) + " st";
    case UnitKind::Custom: {
      std::string text = formatFixed(x, digits(autoDecimals(x)));
      if (!unitText.empty()) text += " " + unitText;
      return text;
    }
  }
  return formatFixed(x, digits(2));
}

std::optional<float> ParamSpec::parse(std::string_view text) const {
  std::string_view s = trim(text);
  if (s.empty()) return std::nullopt;
  // Labels are compared before any suffix is cut, so a choice that ends in a letter such as s
  // still matches whole.
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (equalsNoCase(s, choices[i])) return static_cast<float>(i);
  if (!offLabel.empty() && equalsNoCase(s, offLabel)) return std::min(min, max);

  float multiplier = 1.0f;
  if (unit == UnitKind::Custom && !unitText.empty()) {
    if (endsWithNoCase(s, unitText)) s = trim(s.substr(0, s.size() - unitText.size()));
  } else {
    for (const Suffix& suffix : kSuffixes) {
      if (endsWithNoCase(s, suffix.text)) {
        s = trim(s.substr(0, s.size() - suffix.text.size()));
        multiplier = suffix.multiplier;
        break;
      }
    }
  }
  // Percent values are stored as fractions, so a bare 50 means one half.
  if (unit == UnitKind::Percent && multiplier == 1.0f) multiplier = 0.01f;

  // from_chars takes no leading plus, so it is removed here; without the second test +-5 would
  // then be read as -5.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  float number = 0.0f;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), number, std::chars_format::general);
  // The number must use up all the remaining text, so 5x is refused, and so is a unit with no
  // number.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  // from_chars also reads "inf" and "nan"; neither is a value anyone types
  // on purpose, and both would survive clamping as garbage.
  if (!std::isfinite(number)) return std::nullopt;
  // A number outside the range becomes the nearest limit instead of being refused. 2 khz is 2 *
  // 1000 = 2000 before the clamp.
  return clamp(number * multiplier);
}

float ParamSpec::fromNormalized(float t) const {
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  // Also holds for a reversed range: min 10, max 0 and t 0.25 give 7.5.
  float linear = min + (max - min) * t;
  switch (curve) {
    case Curve::Linear:
      return clamp(linear);
    // Equal steps of t multiply the value by equal factors: from 20 to 20000, t 0.5 gives 20 *
    // 1000^0.5, about 632.
    case Curve::Exponential: {
      // A range through or at zero has no exponential curve; rather than hand
      // out NaN, such a spec moves linearly.
      float v = min * std::pow(max / min, t);
      return clamp(std::isfinite(v) ? v : linear);
    }
    case Curve::Power:
      return clamp(min + std::pow(t, exponent) * (max - min));
  }
  return min;
}

float ParamSpec::toNormalized(float value) const {
  // An empty range would divide by zero below.
  if (max == min) return 0.0f;
  float lo = std::min(min, max), hi = std::max(min, max);
  float v = std::isnan(value) ? lo : std::clamp(value, lo, hi);
  float linear = (v - min) / (max - min);
  switch (curve) {
    case Curve::Linear:
      return linear;
    case Curve::Exponential: {
      // Undoes the power in fromNormalized: 632 in 20 to 20000 comes back as about 0.5.
      float u = std::log(v / min) / std::log(max / min);
      return std::isfinite(u) ? u : linear;
    }
    case Curve::Power:
      // The inverse root: with exponent 2 over 0 to 1, position 0.5 gives 0.25, and 0.25 gives 0.5
      // here.
      return std::pow(linear, 1.0f / exponent);
  }
  return 0.0f;
}

}  // namespace tavi::ui
