/*
 * Reads arrays of automation lanes with readClipLanes and writes them back with writeClipLanes,
 * checking the diagnostics on the way in and the text on the way out. Lanes and points that cannot
 * be used are reported and carried as raw JSON, so they return in their places.
 */
#include "clip/clip_lanes_json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/json/json_writer.h"
#include "tests/clip/clip_test_support.h"

namespace tavi::tm {
namespace {

using testing::describe;

struct LaneCase {
    const char* lanes;
    std::vector<std::string> diagnostics;
    const char* written;  // nullptr: written back exactly as read
};

// Message endings shared by the cases; each case puts the diagnostic's code and path in front.
const std::string kBadLane =
    ": A lane is an object with a `target`; kept as written, not played";
const std::string kBadPoint = ": Expected {at, v}; kept as written, not used";

// A missing `v` makes a point unusable, but a `v` of null does not. Curve names are
// case-sensitive: "Linear" is unknown while "linear" and "smooth" are accepted. A bad curve is
// reported without making the point itself unusable. An empty `voice` is dropped on writing, and a
// lane without points gains an empty array.
TEST(ClipLanesJson, LanesReadAndWriteBack) {
    const std::vector<LaneCase> cases = {
        // A lane without a usable target is kept whole; its points are not looked at.
        {R"([{"points":[1]},{"target":"","points":[2]},{"target":4,"points":[3]},7])",
         {"bad-lane /lanes/0" + kBadLane, "bad-lane /lanes/1" + kBadLane,
          "wrong-type /lanes/2/target: Expected a string; kept as written, not applied",
          "bad-lane /lanes/2" + kBadLane, "bad-lane /lanes/3" + kBadLane},
         nullptr},
        {R"([{"target":"cutoff"}])", {}, R"([{"target":"cutoff","points":[]}])"},
        {R"([{"id":"a","target":"t","voice":"","instance":"i","points":[]}])", {},
         R"([{"id":"a","target":"t","instance":"i","points":[]}])"},
        {R"([{"target":"t","points":[{"at":0,"v":1,"curve":"Linear"}]}])",
         {"unknown-curve /lanes/0/points/0/curve: Unknown curve, played as step; kept"}, nullptr},
        {R"([{"target":"t","points":[{"at":0,"v":1},{"at":1},{"at":"2","v":3},5,{"at":4,"v":1,"curve":"smooth"}]}])",
         {"bad-lane-point /lanes/0/points/1" + kBadPoint,
          "wrong-type /lanes/0/points/2/at: Expected a number; kept as written, not applied",
          "bad-lane-point /lanes/0/points/2" + kBadPoint,
          "bad-lane-point /lanes/0/points/3" + kBadPoint},
         nullptr},
        // "v" is carried whatever it holds; points need no order.
        {R"([{"target":"t","points":[{"at":2.0,"v":"tanh"},{"at":1,"v":{"x":[1,2]},"curve":"step"}]}])",
         {}, nullptr},
        {R"([{"target":"t","points":[{"at":0,"v":null,"curve":3}]}])",
         {"wrong-type /lanes/0/points/0/curve: Expected a string; kept as written, not applied"},
         nullptr},
        // Members the lane or point does not name follow its own; the rest return in order.
        {R"([{"points":[{"w":1,"v":0,"at":1}],"z":true,"target":"t","voice":"k"}])", {},
         R"([{"target":"t","voice":"k","points":[{"at":1,"v":0,"w":1}],"z":true}])"},
        {R"([{"target":"t","points":{}}])",
         {"wrong-type /lanes/0/points: Expected an array; kept as written, not applied"}, nullptr},
    };
    for (const LaneCase& c : cases) {
        Diagnostics diags;
        // The second argument is the path put in front of each diagnostic, as in
        // /lanes/0/points/1.
        const std::vector<ClipLane> lanes = readClipLanes(parsedJson(c.lanes), "/lanes", &diags);
        EXPECT_EQ(describe(diags), c.diagnostics) << c.lanes;
        // The inputs are compact JSON, so a lane expected back unchanged can be compared with its
        // own source text.
        EXPECT_EQ(writeJson(writeClipLanes(lanes)), c.written ? c.written : c.lanes) << c.lanes;
    }
}

TEST(ClipLanesJson, FieldsOfALane) {
    const auto lanes = readClipLanes(
        parsedJson(R"([{"id":"a","target":"t","voice":"k","instance":"i","points":[{"at":1.5,"v":"x","curve":"linear"},4]}])"),
        "/lanes", nullptr);
    ASSERT_EQ(lanes.size(), 1u);
    const ClipLane& lane = lanes[0];
    EXPECT_EQ(lane.id, "a");
    EXPECT_EQ(lane.target, "t");
    EXPECT_EQ(lane.voice, "k");
    EXPECT_EQ(lane.instance, "i");
    // The bare 4 is not a point but still takes a slot, flagged keptRaw, so anything that walks
    // the points has to check that flag before using `at` or `v`.
    ASSERT_EQ(lane.points.size(), 2u);
    EXPECT_EQ(lane.points[0].at, 1.5);
    EXPECT_EQ(lane.points[0].v.text, "x");
    EXPECT_EQ(lane.points[0].curve, "linear");
    EXPECT_TRUE(lane.points[1].keptRaw);
}

}  // namespace
}  // namespace tavi::tm
