#pragma once

namespace tavi::tm {

// Points in the grain window, plus a copy of the last for interpolation.
inline constexpr int grainWindowPoints = 2048;

// The raised-cosine (Hann) window that every grain is shaped by: 2049 values,
// built once per process by whichever thread asks first.
const float* grainWindow() noexcept;

}  // namespace tavi::tm
