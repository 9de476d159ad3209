#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/documents/open_save_bench.h"

// Opens and saves of documents with one long list whose every item the open keeps as written:
// the time each takes should grow with the list, not with its square. Each case runs at 1,000
// and 10,000 items, so the two figures side by side show the growth.

namespace tavi::tm {
namespace {

using namespace bench;

JsonValue& memberOrNew(JsonValue& object, std::string_view key, JsonValue fresh) {
    if (JsonValue* found = findJsonMember(object, key)) return *found;
    return setJsonMember(object, key, std::move(fresh));
}

// Lanes of the audition whose one point is a pair rather than {at, v}: each point is kept as
// written.
std::vector<std::uint8_t> lanesWithKeptPoints(std::size_t count) {
    JsonValue document = demoDocument();
    JsonValue& audition = memberOrNew(document, "audition", makeJsonObject());
    JsonValue& lanes = memberOrNew(audition, "lanes", makeJsonArray());
    for (std::size_t i = 0; i < count; ++i) {
        JsonValue point = makeJsonArray();
        point.items.push_back(makeJsonNumber(0.0));
        point.items.push_back(makeJsonNumber(0.5));
        JsonValue points = makeJsonArray();
        points.items.push_back(std::move(point));
        JsonValue lane = makeJsonObject();
        setJsonMember(lane, "target", makeJsonStringCopy("lane-" + std::to_string(i)));
        setJsonMember(lane, "points", std::move(points));
        lanes.items.push_back(std::move(lane));
    }
    return bytesOf(document);
}

// The kit's tags, every one a number rather than a text.
std::vector<std::uint8_t> numberTags(std::size_t count) {
    JsonValue document = demoDocument();
    JsonValue& meta = memberOrNew(document, "meta", makeJsonObject());
    JsonValue tags = makeJsonArray();
    for (std::size_t i = 0; i < count; ++i) tags.items.push_back(makeJsonNumber(static_cast<double>(i)));
    setJsonMember(meta, "tags", std::move(tags));
    return bytesOf(document);
}

#define TAVI_LONG_LIST(name, make)                                                                   \
    BENCHMARK_CAPTURE(BM_Open, name, make)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_Save, name, make)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)

TAVI_LONG_LIST(LanesWithKeptPoints, lanesWithKeptPoints);
TAVI_LONG_LIST(NumberTags, numberTags);

}  // namespace
}  // namespace tavi::tm
