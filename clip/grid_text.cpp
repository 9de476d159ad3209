#include "clip/grid_text.h"

#include <charconv>
#include <cstdint>

namespace tavi::tm {

namespace {

constexpr double kBeatsPerWholeNote = 4.0;

// The whole text as one decimal integer of at least 1, as the standard conversion reads it.
std::optional<std::int32_t> readGridSide(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, 10);
    if (result.ec != std::errc() || result.ptr != end || value < 1) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> parseGrid(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto num = readGridSide(text.substr(0, slash));
    const auto den = readGridSide(text.substr(slash + 1));
    if (!num || !den) return std::nullopt;
    return static_cast<double>(*num) * kBeatsPerWholeNote / static_cast<double>(*den);
}

}  // namespace tavi::tm
