/*
 * Checks the table of factory samples, the credits and the helpers that turn rows into names.
 * Complete samples come first in the table and layered ones follow; a layered row stands for two
 * sounds, a hit and a body, whose keys, file names and display names are derived from the row. The
 * tests read constant tables and local buffers, so their order does not matter.
 */
#include "engine/factory/factory_samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/model/model_limits.h"

namespace tavi::tm {
namespace {

TEST(FactorySamples, TableShape) {
  for (std::uint32_t row = 0; row < kFactoryRowCount; ++row) {
    const FactorySample& s = factorySamples[row];
    SCOPED_TRACE(s.file);
    EXPECT_EQ(s.layered, row >= kCompleteFactoryCount ? 1 : 0);
    // Credit 0 is the user import entry, which no factory row may carry.
    EXPECT_GE(s.credit, 1u);
    EXPECT_LE(s.credit, 4u);
    // Every key, layer keys included, must fit a slot's key field.
    EXPECT_LT(factoryKeyOf(row, kFactoryLayerBody).size(), kShortTextBytes);
    // The 5 is the length of " body", the longer of the two layer endings; the strict comparison
    // leaves room for the terminator.
    EXPECT_LT(std::strlen(s.displayName) + 5, kLongTextBytes);
  }
  EXPECT_STREQ(factorySamples[9].displayName, "Rimclick");
  EXPECT_STREQ(factorySamples[67].file, "bv_china.wav");
}

TEST(FactorySamples, CreditsKeepTheIdsAndFlagsThatFilesStore) {
  struct Row {
    const char* shortId;
    std::uint8_t attribution;
  };
  const Row rows[] = {{"user", 0}, {"velmoor", 1}, {"brenvik", 1}, {"timpani", 0}, {"worldperc", 0}};
  // The loop runs to the size of sampleCredits, so a credit added there needs its row in the list
  // above.
  for (std::size_t i = 0; i < sampleCredits.size(); ++i) {
    EXPECT_STREQ(sampleCredits[i].shortId, rows[i].shortId);
    EXPECT_EQ(sampleCredits[i].attribution, rows[i].attribution);
    EXPECT_EQ(std::strlen(sampleCredits[i].licence) == 0, i == 0);
  }
  EXPECT_STREQ(sampleCredits[0].collection, "User import");
  EXPECT_STREQ(sampleCredits[0].author, "");
}

TEST(FactorySamples, FactoryReferences) {
  EXPECT_EQ(factoryRefFor("ac_cow_p"), "factory:acoustic/ac_cow_p");

  struct Case {
    const char* text;
    bool ok;
    const char* key;  // what the out string holds afterwards
  };
  // Once the prefix matches, the out string is overwritten, even when the key after it is empty
  // and the result is false. Without a match it keeps its old content.
  const Case cases[] = {
      {"factory:acoustic/ac_cow_p", true, "ac_cow_p"},
      {"factory:acoustic/", false, ""},
      {"factory:acoustics/ac_cow_p", false, "untouched"},
      {"factory:acousti", false, "untouched"},
      {"", false, "untouched"},
      {"Factory:acoustic/ac_cow_p", false, "untouched"},
  };
  for (const Case& c : cases) {
    std::string key = "untouched";
    EXPECT_EQ(parseFactoryRef(c.text, key), c.ok) << c.text;
    EXPECT_EQ(key, c.key) << c.text;
  }
}

TEST(FactorySamples, FileNames) {
  struct Case {
    const char* file;
    bool body;
    const char* expected;
  };
  // The layer ending goes before the last extension, so "a.b.wav" becomes "a.b_body.wav"; a name
  // without an extension just gets it appended.
  const Case cases[] = {
      {"tp_low.wav", false, "tp_low_hit.wav"}, {"tp_low.wav", true, "tp_low_body.wav"},
      {"a.b.wav", true, "a.b_body.wav"},       {"noext", true, "noext_body"},
      {"noext", false, "noext_hit"},           {"", false, "_hit"},
  };
  for (const Case& c : cases) EXPECT_EQ(layerFileName(c.file, c.body), c.expected) << c.file;

  EXPECT_EQ(fileStem("a.b.wav"), "a.b");
  EXPECT_EQ(fileStem("noext"), "noext");
  EXPECT_EQ(fileStem(".wav"), "");
}

TEST(FactorySamples, KeysAndLayerNamesOfRows) {
  EXPECT_EQ(factoryKeyOf(0, kFactoryLayerWhole), "ac_kick_p");
  EXPECT_EQ(factoryKeyOf(33, kFactoryLayerHit), "tp_low_hit");
  EXPECT_EQ(factoryKeyOf(33, kFactoryLayerBody), "tp_low_body");
  // A layer number that is neither hit nor body gives the plain stem, here for 7.
  EXPECT_EQ(factoryKeyOf(33, 7), "tp_low");
  EXPECT_EQ(factoryKeyOf(68, kFactoryLayerWhole), "");

  char buffer[64];
  EXPECT_STREQ(layerDisplayName(33, false, buffer, sizeof buffer), "Timpani Low hit");
  EXPECT_STREQ(layerDisplayName(67, true, buffer, sizeof buffer), "BV China body");
  EXPECT_STREQ(layerDisplayName(68, true, buffer, sizeof buffer), "");
  // Eight bytes hold seven characters and the terminator, which is exactly "Timpani" out of
  // "Timpani Low body".
  char small[8];
  EXPECT_STREQ(layerDisplayName(33, true, small, sizeof small), "Timpani");  // cut, still terminated
  EXPECT_EQ(layerDisplayName(33, true, nullptr, 0), nullptr);
}

}  // namespace
}  // namespace tavi::tm
