#pragma once

#include <span>

namespace tavi {

/// Brings a rendered audition to the level it is heard at: times the track's `gain`, held to 0..2 (anything else, a
/// NaN above all, plays silence), and lowered as a whole where the preview voice would otherwise carry its loudest
/// sample past full scale. At gain 1 a sound that fits is left exactly as it was rendered.
void levelAudition(std::span<float> samples, float gain) noexcept;

}  // namespace tavi
