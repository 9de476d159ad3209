/*
 * Paints audio samples along a time axis. TimeAxis converts between seconds and pixels in both
 * directions, and drawWaveform() builds on it two conversions between sample index and pixel. From
 * the sample density at both ends of the visible part it chooses between a line through the
 * samples and the extremes of each pixel column, which it gets from WaveformPeaks::range().
 * drawWholeWaveform() sets up a linear axis over the full length and calls the same routine.
 */
#include "ui/widgets/waveform_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/draw/draw_primitives.h"

namespace tavi::ui {

namespace {

constexpr std::uint32_t kLogarithmic = 1;
// Times at or below zero have no place on a log axis; they sit at its floor.
constexpr float kLogFloor = 1e-12f;
constexpr float kSampleLine = 1.5f;
constexpr float kBandLine = 1.0f;
constexpr float kBandFillAlpha = 0.35f;

}  // namespace

float TimeAxis::unitOf(float t) const {
  if (t1 == t0) return 0.0f;
  // On an axis from 0.01 to 1 s, 0.1 s gives log(10) / log(100) = 0.5. The result is not clamped,
  // so times outside the axis lie below 0 or above 1.
  if (scale == kLogarithmic) return std::log(std::max(t, kLogFloor) / t0) / std::log(t1 / t0);
  return (t - t0) / (t1 - t0);
}

float TimeAxis::timeAt(float x) const {
  if (x1 == x0) return t0;
  float u = std::clamp((x - x0) / (x1 - x0), 0.0f, 1.0f);
  float t = scale == kLogarithmic ? t0 * std::pow(t1 / t0, u) : t0 + (t1 - t0) * u;
  // Takes away rounding past the ends, pow() included; the min and max allow for an axis whose t1
  // is below t0.
  return std::clamp(t, std::min(t0, t1), std::max(t0, t1));
}

void drawWaveform(ImDrawList* dl, const Rect& r, const TimeAxis& axis, const WaveformPeaks& peaks,
                  const WaveformStyle& style) {
  const std::uint64_t count = peaks.samples.size();
  if (count == 0 || peaks.sampleRate <= 0.0 || style.rate <= 0.0 || r.w <= 0.0f || r.h <= 0.0f) return;
  const std::uint64_t first = std::min(style.first, count), end = std::min(style.end, count);
  if (first >= end) return;

  // Samples per second of axis time: 48000 Hz at a rate of 2 gives 96000, so sample 48000 lies 0.5
  // s after timeOffset.
  const double sps = style.rate * peaks.sampleRate;
  auto px = [&](double i) { return axis.pixelOf(static_cast<float>(i / sps + style.timeOffset)); };
  auto sp = [&](float x) { return (static_cast<double>(axis.timeAt(x)) - style.timeOffset) * sps; };
  // The visible part is where the sample range and the rectangle overlap. On a mirrored axis the
  // first sample is on the right, so the two ends are sorted.
  float xa = std::max(r.x, std::min(px(static_cast<double>(first)), px(static_cast<double>(end))));
  float xb = std::min(r.x + r.w, std::max(px(static_cast<double>(first)), px(static_cast<double>(end))));
  if (!(xa < xb)) return;

  const float mid = r.y + r.h * 0.5f;
  const float amp = r.h * 0.5f * style.heightGain;
  // Takes the time inside the sample, index / sampleRate, so neither the playback rate nor
  // timeOffset shifts the envelope against the samples.
  auto gain = [&](double seconds) {
    return style.envelope ? style.amplitude * style.envelope(seconds) : style.amplitude;
  };
  auto yOf = [&](float v) { return std::clamp(mid - v * amp, r.y, r.y + r.h); };
  const double lastSample = static_cast<double>(end - 1);

  // On a log axis the density of samples changes along the view, so both
  // ends are asked: a line through every sample of the dense end could run
  // to millions of points.
  if (std::fabs(sp(xa + 1.0f) - sp(xa)) < 1.0 && std::fabs(sp(xb) - sp(xb - 1.0f)) < 1.0) {
    // Fewer samples than pixels: a line through every visible sample.
    double lo = std::min(sp(xa), sp(xb)), hi = std::max(sp(xa), sp(xb));
    // Rounding outwards takes in the neighbour on each side, so the line reaches the edges of the
    // view instead of stopping at the last sample inside.
    auto i0 = static_cast<std::uint64_t>(std::clamp(std::floor(lo), static_cast<double>(first), lastSample));
    auto i1 = static_cast<std::uint64_t>(std::clamp(std::ceil(hi), static_cast<double>(first), lastSample));
    std::vector<ImVec2> points;
    points.reserve(i1 - i0 + 1);
    for (std::uint64_t i = i0; i <= i1; ++i) {
      float g = gain(static_cast<double>(i) / peaks.sampleRate);
      points.emplace_back(px(static_cast<double>(i)), yOf(g * peaks.samples[i]));
    }
    strokePolyline(dl, points, style.colour, kSampleLine);
    return;
  }

  // More samples than pixels: the extremes under each pixel column.
  const int p0 = static_cast<int>(std::floor(xa)), p1 = static_cast<int>(std::ceil(xb));
  const bool band = style.mode == WaveformMode::Band;
  std::vector<float> upperY, lowerY;
  std::vector<ImVec2> upper, lower;
  if (band) {
    upper.reserve(static_cast<std::size_t>(p1 - p0));
    lower.reserve(static_cast<std::size_t>(p1 - p0));
  } else {
    upperY.reserve(static_cast<std::size_t>(p1 - p0));
    lowerY.reserve(static_cast<std::size_t>(p1 - p0));
  }
  for (int p = p0; p < p1; ++p) {
    double sa = sp(static_cast<float>(p)), sb = sp(static_cast<float>(p + 1));
    double j0 = std::clamp(std::floor(std::min(sa, sb)), static_cast<double>(first), lastSample);
    // At least one sample per column, since at the sparse end of a log axis a pixel can cover less
    // than one: 10.2 to 10.7 gives [10, 11). At 64 samples per pixel a column reads [100, 164) and
    // the next starts at 164. j0 is at most end - 1, so the bounds of this clamp stay in order.
    double j1 = std::clamp(std::floor(std::max(sa, sb)), j0 + 1.0, static_cast<double>(end));
    MinMax m = peaks.range(static_cast<std::size_t>(j0), static_cast<std::size_t>(j1));
    // One gain for the whole column, taken at its middle, because the peaks hold samples without
    // envelope or amplitude.
    float g = gain((sa + sb) * 0.5 / peaks.sampleRate);
    float hiY = yOf(m.max * g), loY = yOf(m.min * g);
    if (band) {
      float x = static_cast<float>(p) + 0.5f;
      upper.emplace_back(x, hiY);
      lower.emplace_back(x, loY);
    } else {
      upperY.push_back(hiY);
      lowerY.push_back(loY);
    }
  }
  if (!band) {
    minMaxColumns(dl, static_cast<float>(p0), 1.0f, upperY, lowerY, style.colour);
    return;
  }
  std::uint32_t alpha = style.colour >> 24;
  // Keeps the colour and scales only its alpha: 255 * 0.35 + 0.5 is cut to 89, so the outlines
  // stand out from the fill.
  std::uint32_t fill = (style.colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha * kBandFillAlpha + 0.5f) << 24);
  fillBetween(dl, upper, lower, fill);
  strokePolyline(dl, upper, style.colour, kBandLine);
  strokePolyline(dl, lower, style.colour, kBandLine);
}

}  // namespace tavi::ui

namespace tavi::ui {

void drawWholeWaveform(ImDrawList* dl, const Rect& r, const WaveformPeaks& peaks, std::uint32_t colour,
                       float heightGain, bool mirrored) {
  if (peaks.samples.empty() || peaks.sampleRate <= 0.0) return;
  TimeAxis axis;
  // t0 stays 0, so the axis spans the buffer's length: 96000 samples at 48000 Hz end at 2 s. The
  // style's default range is cut to the sample count by drawWaveform().
  axis.t1 = static_cast<float>(static_cast<double>(peaks.samples.size()) / peaks.sampleRate);
  axis.x0 = mirrored ? r.x + r.w : r.x;
  axis.x1 = mirrored ? r.x : r.x + r.w;
  WaveformStyle style;
  style.colour = colour;
  style.heightGain = heightGain;
  drawWaveform(dl, r, axis, peaks, style);
}

}  // namespace tavi::ui
