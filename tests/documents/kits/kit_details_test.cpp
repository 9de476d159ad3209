/*
 * Checks how a kit's tags and name are split, cut to fit and replaced in a part.
 */
#include "documents/kits/kit_details.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavi {
namespace {

std::vector<std::string> tagsOf(const tm::Part& part) {
  std::vector<std::string> tags;
  for (std::size_t t = 0; t < part.kitTagCount; ++t) tags.emplace_back(part.kitTags[t]);
  return tags;
}

TEST(KitDetails, Tags) {
  struct Case {
    std::string text;
    std::vector<std::string> tags;
  };
  // Blank tags are dropped and outer spaces trimmed; the list stops at eight, so f and g are lost,
  // and 30 t's are cut to 23.
  const Case cases[] = {
      {" drums, ,808 ,dark,a,b,c,d,e,f,g", {"drums", "808", "dark", "a", "b", "c", "d", "e"}},
      {"", {}},
      {",,  ,\t", {}},
      {"one", {"one"}},
      {"trailing,", {"trailing"}},
      {std::string(30, 't') + ",x", {std::string(23, 't'), "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tm::Part part{};
    // Three tags go in first, so even an empty text has to clear them.
    tm::setKitTags(part, "old,tags,here");
    tm::setKitTags(part, c.text);
    EXPECT_EQ(tagsOf(part), c.tags);
  }
}

TEST(KitDetails, NameKeepsItsFirst47Bytes) {
  tm::Part part{};
  const std::string sixty(60, 'n');
  tm::setKitName(part, sixty);
  EXPECT_EQ(std::string(part.kitName), sixty.substr(0, 47));
  // The shorter name must show nothing of the 47 n's before it.
  tm::setKitName(part, "Short");
  EXPECT_STREQ(part.kitName, "Short");
  EXPECT_EQ(part.kitName[47], '\0');
  tm::setKitName(part, "");
  EXPECT_STREQ(part.kitName, "");
}

}  // namespace
}  // namespace tavi
