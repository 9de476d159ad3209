/*
 * Sends JSON arrays of tempo, meter and swing entries through their readers and writers and
 * compares the findings and the resulting text. The table test passes each case through roundTrip,
 * so a reader and its writer are checked as a pair. A second test looks at the fields of entries
 * straight after reading. An entry that a reader cannot use stays in the list, marked as kept raw,
 * so the positions of its neighbours do not shift.
 */
#include "clip/clip_maps_json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/json/json_writer.h"
#include "tests/clip/clip_test_support.h"

namespace tavi::tm {
namespace {

using testing::describe;

enum class Map { Tempo, Meter, Swing };

struct MapCase {
    Map map;
    const char* array;
    // Compared as a whole list, so the number of findings and their order must match as well as
    // their text.
    std::vector<std::string> diagnostics;
    const char* written;  // nullptr: written back exactly as read
};

// The path given to a reader becomes the start of its diagnostic pointers: the second entry read
// under "/tempo" is reported at "/tempo/1".
std::string roundTrip(Map map, const JsonValue& array, Diagnostics* diags) {
    switch (map) {
    case Map::Tempo: return writeJson(writeTempoMap(readTempoMap(array, "/tempo", diags)));
    case Map::Meter: return writeJson(writeMeterMap(readMeterMap(array, "/meter", diags)));
    case Map::Swing: return writeJson(writeSwingMap(readSwingMap(array, "/swing", diags)));
    }
    // Reached only with a value outside the enumerators; it gives the function a result on that
    // path too.
    return {};
}

// The cases wrap the literal before it in std::string because two character pointers cannot be
// joined with +.
const char* const kBadTempo = "Expected {at, bpm > 0}; kept as written, not used";

TEST(ClipMapsJson, EntriesReadAndWriteBack) {
    // Counts lose their fraction: a "num" of 6.9 is written as 6, but 0.5 has no whole part and
    // makes the entry unusable. A missing "grid" is filled in as "1/16", whereas an unreadable
    // "1/0" gets the entry kept as written. A "den" of 3 is accepted, so denominators need not be
    // powers of two.
    const std::vector<MapCase> cases = {
        {Map::Tempo, "[]", {}, nullptr},
        {Map::Tempo, R"([{"at":0.0,"bpm":120}])", {}, nullptr},
        // Unusable entries stay in their places among the others.
        {Map::Tempo, R"([{"at":0,"bpm":90},{"at":1,"bpm":0},{"at":2,"bpm":-5},{"bpm":100},120])",
         {std::string("bad-tempo /tempo/1: ") + kBadTempo,
          std::string("bad-tempo /tempo/2: ") + kBadTempo,
          std::string("bad-tempo /tempo/3: ") + kBadTempo,
          std::string("bad-tempo /tempo/4: ") + kBadTempo},
         nullptr},
        {Map::Tempo, R"([{"at":0,"bpm":"120"}])",
         {"wrong-type /tempo/0/bpm: Expected a number; kept as written, not applied",
          std::string("bad-tempo /tempo/0: ") + kBadTempo},
         nullptr},
        {Map::Tempo, R"([{"bpm":90,"x":true,"at":4}])", {}, R"([{"at":4,"bpm":90,"x":true}])"},
        // Unordered and repeated positions are nobody's concern here.
        {Map::Tempo, R"([{"at":8,"bpm":90},{"at":8,"bpm":100},{"at":0,"bpm":80}])", {}, nullptr},
        {Map::Meter, R"([{"at":0,"num":7,"den":8},{"at":4,"num":5,"den":3}])", {}, nullptr},
        {Map::Meter, R"([{"at":0,"num":0.5,"den":4},{"at":0,"num":4,"den":0},{"at":0,"num":4}])",
         {"bad-meter /meter/0: Expected {at, num, den}; kept as written, not used",
          "bad-meter /meter/1: Expected {at, num, den}; kept as written, not used",
          "bad-meter /meter/2: Expected {at, num, den}; kept as written, not used"},
         nullptr},
        {Map::Meter, R"([{"at":0,"num":6.9,"den":8}])", {}, R"([{"at":0,"num":6,"den":8}])"},
        // Out of the 32-bit range the count stops at its end.
        {Map::Meter, R"([{"at":0,"num":1e12,"den":4}])", {},
         R"([{"at":0,"num":2147483647,"den":4}])"},
        {Map::Swing, R"([{"bar":0,"grid":"1/8","voice":"hat","amount":0.6}])", {}, nullptr},
        {Map::Swing, R"([{"bar":0,"amount":0.55}])", {},
         R"([{"bar":0,"grid":"1/16","amount":0.55}])"},
        {Map::Swing, R"([{"bar":0,"grid":"1/0","amount":0.55}])",
         {"bad-swing /swing/0: Expected {bar, grid, amount} with a readable grid; kept as "
          "written, not used"},
         nullptr},
        // A grid of another kind counts as absent; the kept member returns in its place.
        {Map::Swing, R"([{"bar":0,"grid":16,"amount":0.5}])",
         {"wrong-type /swing/0/grid: Expected a string; kept as written, not applied"}, nullptr},
        {Map::Swing, R"([{"bar":0,"grid":"1/16","voice":"","amount":0.5}])", {},
         R"([{"bar":0,"grid":"1/16","amount":0.5}])"},
        {Map::Swing, R"([{"bar":0,"grid":"1/16","voice":3,"amount":0.5}])",
         {"wrong-type /swing/0/voice: Expected a string; kept as written, not applied"},
         R"([{"bar":0,"grid":"1/16","amount":0.5,"voice":3}])"},
        {Map::Swing, R"([{"bar":-nan,"grid":"1/16","amount":0.5},{"bar":-1e10,"grid":"1/16","amount":0.5}])",
         {}, R"([{"bar":0,"grid":"1/16","amount":0.5},{"bar":-2147483648,"grid":"1/16","amount":0.5}])"},
    };
    for (const MapCase& c : cases) {
        // A fresh list for each case, so that findings of one case do not leak into the next.
        Diagnostics diags;
        const std::string written = roundTrip(c.map, parsedJson(c.array), &diags);
        EXPECT_EQ(describe(diags), c.diagnostics) << c.array;
        EXPECT_EQ(written, c.written ? c.written : c.array) << c.array;
    }
}

TEST(ClipMapsJson, FieldsOfReadableAndKeptRawEntries) {
    // The readers also work without a list to report to; unusable entries are then recognised by
    // keptRaw alone.
    const auto meter = readMeterMap(parsedJson(R"([{"at":2,"num":7.9,"den":8},{"at":0}])"), "/meter", nullptr);
    ASSERT_EQ(meter.size(), 2u);
    EXPECT_FALSE(meter[0].keptRaw);
    EXPECT_EQ(meter[0].at, 2.0);
    // 7.9 is cut to 7, not rounded to 8.
    EXPECT_EQ(meter[0].num, 7);
    EXPECT_EQ(meter[0].den, 8);
    EXPECT_TRUE(meter[1].keptRaw);
    // The entry {"at":0} has no "num", yet the field holds 4. Fields of a kept entry can look
    // usable, so check keptRaw before relying on them.
    EXPECT_EQ(meter[1].num, 4);

    const auto swing = readSwingMap(parsedJson(R"([{"bar":2,"amount":0.6,"voice":"hat"}])"), "/swing", nullptr);
    ASSERT_EQ(swing.size(), 1u);
    EXPECT_EQ(swing[0].bar, 2);
    // The input names no grid; the default is already in the field after reading, not first added
    // by the writer.
    EXPECT_EQ(swing[0].grid, "1/16");
    EXPECT_EQ(swing[0].amount, 0.6);
    EXPECT_EQ(swing[0].voice, "hat");
}

}  // namespace
}  // namespace tavi::tm
