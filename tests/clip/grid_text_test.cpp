/*
 * Checks that a grid text is read as a fraction of a whole note of four beats, so "3/8" gives 4 *
 * 3 / 8 = 1.5, and that other texts give no value.
 */
#include "clip/grid_text.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace tavi::tm {
namespace {

struct GridCase {
    const char* text;
    // Empty when the text must be rejected.
    std::optional<double> beats;
};

TEST(GridText, ParsesWholeNoteFractions) {
    // Leading zeros are allowed, so "007/0016" is 7/16 or 1.75 beats. Spaces, signs, decimals and
    // a zero on either side are not.
    const std::vector<GridCase> cases = {
        {"1/16", 0.25},      {"3/8", 1.5},          {"1/12", 4.0 / 12.0}, {"1/1", 4.0},
        {"007/0016", 1.75},  {"", std::nullopt},    {"16", std::nullopt}, {"/16", std::nullopt},
        {"1/", std::nullopt}, {" 1/16", std::nullopt}, {"1/16 ", std::nullopt},
        {"+1/16", std::nullopt}, {"-1/16", std::nullopt}, {"1/-16", std::nullopt},
        {"0/16", std::nullopt}, {"1/0", std::nullopt}, {"1/16/2", std::nullopt},
        {"1.5/16", std::nullopt}, {"99999999999/16", std::nullopt},
    };
    for (const GridCase& c : cases) EXPECT_EQ(parseGrid(c.text), c.beats) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tavi::tm
