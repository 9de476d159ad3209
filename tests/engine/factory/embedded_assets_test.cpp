/*
 * Checks the table of embedded files and the two ways to reach its contents: a lookup by exact
 * name that hands out a copy, and the logo, which is served in place.
 */
#include "engine/factory/embedded_assets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tavi::tm {
namespace {

TEST(EmbeddedAssets, TableHoldsEveryFileOnceSortedByName) {
  const auto assets = embeddedAssets();
  ASSERT_EQ(assets.size(), 104u);
  // Strictly smaller neighbours prove both claims at once: the names are in strcmp order, and no
  // name occurs twice.
  for (std::size_t i = 1; i < assets.size(); ++i)
    EXPECT_LT(std::strcmp(assets[i - 1].name, assets[i].name), 0) << assets[i].name;
  for (const EmbeddedAsset& a : assets) EXPECT_GT(a.size, 0u) << a.name;
}

TEST(EmbeddedAssets, LookupIsExactAndCopies) {
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"ac_kick_p.wav", true}, {"tp_low_hit.wav", true}, {"symbol.png", true},
      {"AC_KICK_P.WAV", false}, {"ac_kick_p", false},    {"ac_kick_p.wav ", false},
      {"tp_low.wav", false},    {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(!findEmbeddedAsset(c.name).empty(), c.found) << c.name;
  EXPECT_TRUE(findEmbeddedAsset(nullptr).empty());

  const auto bytes = findEmbeddedAsset("ac_kick_p.wav");
  // Guards the read of the first four bytes below.
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
}

TEST(EmbeddedAssets, LogoIsAPngServedInPlace) {
  const EmbeddedData logo = findLogoAsset();
  ASSERT_NE(logo.data, nullptr);
  ASSERT_GT(logo.size, 24u);
  // The eight bytes are the PNG signature. The size check above keeps the comparison inside the
  // data.
  EXPECT_EQ(std::memcmp(logo.data, "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_EQ(logo.data, findLogoAsset().data);  // no copy: the same bytes every time
  EXPECT_EQ(findEmbeddedAsset("symbol.png").size(), logo.size);
}

}  // namespace
}  // namespace tavi::tm
