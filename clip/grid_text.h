#pragma once

#include <optional>
#include <string_view>

namespace tavi::tm {

/// Reads a grid text, "num/den" of a whole note, and returns one grid step in beats ("1/16"
/// is a quarter of a beat); nothing when the text is not a grid.
std::optional<double> parseGrid(std::string_view text);

}  // namespace tavi::tm
