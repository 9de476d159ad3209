/*
 * Checks that orderedEntries lists a section's members by their numeric order, keeps document
 * order between equals, and gives an empty list for a null pointer or a section that is not an
 * object.
 */
#include "documents/state/ordered_entries.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

std::vector<std::string> keys(const std::vector<OrderedEntry>& entries) {
    std::vector<std::string> out;
    for (const OrderedEntry& e : entries) out.push_back(e.key);
    return out;
}

TEST(OrderedEntries, StableByOrderWithUnorderedLast) {
    const JsonValue section = parsedJson(R"({"a": {"order": 2}, "b": {"order": 0}, "c": {}, "d": 5,
                                             "e": {"order": "1"}, "f": {"order": 0}, "g": {"order": 2e18}})");
    // b and f tie at 0 and keep document order, then a follows with 2. c, d and e have no usable
    // number and come after them as they stand in the document.
    EXPECT_EQ(keys(orderedEntries(&section)), (std::vector<std::string>{"b", "f", "a", "c", "d", "e", "g"}));
    EXPECT_TRUE(orderedEntries(nullptr).empty());
    const JsonValue array = parsedJson("[1]");
    EXPECT_TRUE(orderedEntries(&array).empty());
}

TEST(OrderedEntries, NumbersThatAreNotFiniteSortAsMissing) {
    JsonValue section = makeJsonObject();
    const std::pair<const char*, double> orders[] = {
        {"nan", -std::numeric_limits<double>::quiet_NaN()}, {"big", 2e18}, {"neg", -1},
        {"inf", -std::numeric_limits<double>::infinity()}, {"none", kUnorderedPlace}};
    for (const auto& [key, order] : orders) {
        JsonValue entry = makeJsonObject();
        setJsonMember(entry, "order", makeJsonNumber(order));
        setJsonMember(section, key, std::move(entry));
    }
    const std::vector<OrderedEntry> entries = orderedEntries(&section);
    // big is finite and lies above kUnorderedPlace, so it lands even behind the entries without a
    // usable order. Negative infinity counts as missing and does not sort first.
    EXPECT_EQ(keys(entries), (std::vector<std::string>{"neg", "nan", "inf", "none", "big"}));
    EXPECT_EQ(entries[1].order, kUnorderedPlace);
}

}  // namespace
}  // namespace tavi::tm
