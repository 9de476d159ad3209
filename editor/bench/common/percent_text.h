#pragma once

#include <cmath>
#include <string>

namespace tavi {

/// A 0..1 amount as whole percent, halves rounded away from zero.
inline long percentOf(float amount) { return std::lround(amount * 100.0f); }

/// The amount as whole percent followed by "%" ("35%").
inline std::string percentText(float amount) { return std::to_string(percentOf(amount)) + "%"; }

}  // namespace tavi
