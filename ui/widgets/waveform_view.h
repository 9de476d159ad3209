#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>

#include "ui/rect.h"
#include "ui/widgets/waveform_peaks.h"

namespace tavi::ui {

// Maps time in seconds onto pixels, linearly or logarithmically. t0 lies on
// x0 and t1 on x1; x1 < x0 mirrors the axis. A logarithmic axis needs t0 and
// t1 of one sign and non-zero.
struct TimeAxis {
  std::uint32_t scale = 0;  // 0 Linear, 1 Logarithmic; anything else is Linear
  float t0 = 0.0f;
  float t1 = 1.0f;
  float x0 = 0.0f;
  float x1 = 1.0f;

  // Position 0..1 of a time along the axis.
  float unitOf(float t) const;
  // The time on a pixel, within the axis range.
  float timeAt(float x) const;
  // The pixel of a time.
  float pixelOf(float t) const { return x0 + unitOf(t) * (x1 - x0); }
};

enum class WaveformMode : std::uint32_t { Columns = 0, Band = 1 };

// How a sample range is painted.
struct WaveformStyle {
  WaveformMode mode = WaveformMode::Columns;
  std::uint32_t colour = 0xFF8DC63F;  // 0xAARRGGBB
  float heightGain = 1.0f;            // a sample of 1 reaches this share of half the height
  float amplitude = 1.0f;             // factor on every sample
  // Further factor along the sample, at the time inside it; may be empty.
  std::function<float(double)> envelope;
  double timeOffset = 0.0;  // axis time of sample 0
  double rate = 1.0;        // playback rate
  std::uint64_t first = 0;  // sample range [first, end) to draw
  std::uint64_t end = UINT64_MAX;
};

// Paints a sample range along an axis: a polyline through the samples when
// zoomed in, one min/max column per pixel when zoomed out.
void drawWaveform(ImDrawList* dl, const Rect& r, const TimeAxis& axis, const WaveformPeaks& peaks,
                  const WaveformStyle& style);

}  // namespace tavi::ui

namespace tavi::ui {

// Paints every sample of the peaks across the width of r (right to left when
// mirrored), a sample of 1 reaching heightGain of half the height.
void drawWholeWaveform(ImDrawList* dl, const Rect& r, const WaveformPeaks& peaks, std::uint32_t colour,
                       float heightGain, bool mirrored = false);

}  // namespace tavi::ui
