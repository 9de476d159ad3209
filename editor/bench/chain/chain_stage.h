#pragma once

#include <cstdint>

namespace tavi::tm::chainstage {

// The stages of the voice chain as the bench shows them, in the order the
// chain row lays out their tiles.
enum Stage : std::uint8_t { Transient = 0, Amp = 1, Drive = 2, Filter = 3, Space = 4 };

inline constexpr int count = 5;

}  // namespace tavi::tm::chainstage
