/*
 * Looks up names in a fixed entry list and compares each result with an expected index, where a
 * hit must be a pointer into the caller's own list and a miss must be null.
 */
#include "documents/legacy/find_zip_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavi {
namespace {

TEST(FindZipEntry, MatchesTheWholeNameExactlyAndTakesTheFirst) {
    const std::vector<tm::ZipEntry> entries = {
        {"samples/", {}, false},
        {"samples/Kick.wav", {1}, false},
        {"samples/kick.wav", {2}, false},
        {"samples/kick.wav", {3}, false},  // a second copy is never the one found
    };
    struct Case {
        std::string name;
        int found;  // index into entries, -1 for none
    };
    const Case cases[] = {
        {"samples/kick.wav", 2}, {"samples/Kick.wav", 1}, {"samples/", 0},
        {"samples", -1},         {"kick.wav", -1},        {"samples/kick.wa", -1},
        {"samples/kick.wav ", -1}, {"", -1},
    };
    for (const Case& c : cases) {
        const tm::ZipEntry* entry = tm::findZipEntry(entries, c.name);
        // Addresses are compared, not names, because entries 2 and 3 carry the same name and only
        // their places differ.
        EXPECT_EQ(entry, c.found < 0 ? nullptr : &entries[static_cast<std::size_t>(c.found)]) << c.name;
    }
    EXPECT_EQ(tm::findZipEntry({}, "project.json"), nullptr);
}

}  // namespace
}  // namespace tavi
