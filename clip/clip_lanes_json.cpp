#include "clip/clip_lanes_json.h"

#include <array>
#include <string>
#include <utility>

#include "clip/index_pointer.h"
#include "clip/json_members.h"
#include "clip/kept_members.h"
#include "clip/kept_raw.h"
#include "storage/json/object_reader.h"

namespace tavi::tm {

namespace {

// The curve shapes a lane point can name; anything else plays as a step.
constexpr std::array<std::string_view, 3> kCurveNames{"step", "linear", "smooth"};

bool isKnownCurve(std::string_view curve) {
    for (std::string_view name : kCurveNames) {
        if (curve == name) return true;
    }
    return false;
}

LanePoint readLanePoint(const JsonValue& element, const std::string& pointer, Diagnostics* sink) {
    if (element.kind == JsonKind::Object) {
        ObjectReader reader(&element, pointer, sink);
        const std::optional<double> at = reader.number("at");
        const JsonValue* v = reader.find("v");
        if (v != nullptr) reader.markRead("v");
        if (at && v != nullptr) {
            LanePoint point;
            point.at = *at;
            point.v = *v;
            point.curve = reader.string("curve").value_or(std::string());
            if (!point.curve.empty() && !isKnownCurve(point.curve)) {
                addWarning(sink, "unknown-curve", childPointer(pointer, "curve"),
                           "Unknown curve, played as step; kept");
            }
            point.keptMembers = reader.unreadMembers();
            point.raw = element;
            return point;
        }
    }
    addWarning(sink, "bad-lane-point", pointer, "Expected {at, v}; kept as written, not used");
    return keptRawRecord<LanePoint>(element);
}

ClipLane readLane(const JsonValue& element, const std::string& pointer, Diagnostics* sink) {
    if (element.kind == JsonKind::Object) {
        ObjectReader reader(&element, pointer, sink);
        std::optional<std::string> target = reader.string("target");
        if (target && !target->empty()) {
            ClipLane lane;
            lane.raw = element;
            lane.target = std::move(*target);
            lane.id = reader.string("id").value_or(std::string());
            lane.voice = reader.string("voice").value_or(std::string());
            lane.instance = reader.string("instance").value_or(std::string());
            if (const JsonValue* points = reader.array("points")) {
                const std::string base = childPointer(pointer, "points");
                lane.points.reserve(points->items.size());
                for (std::size_t j = 0; j < points->items.size(); ++j)
                    lane.points.push_back(readLanePoint(points->items[j], indexPointer(base, j), sink));
            }
            lane.keptMembers = reader.unreadMembers();
            return lane;
        }
    }
    addWarning(sink, "bad-lane", pointer,
               "A lane is an object with a `target`; kept as written, not played");
    return keptRawRecord<ClipLane>(element);
}

JsonValue writeLanePoint(const LanePoint& point) {
    if (point.keptRaw) return point.raw;
    JsonValue out = makeJsonObject();
    putNumber(out, "at", point.at);
    setJsonMember(out, "v", JsonValue(point.v));
    if (!point.curve.empty()) putString(out, "curve", point.curve);
    mergeKeptMembers(out, point.keptMembers, point.raw);
    return out;
}

JsonValue writeLane(const ClipLane& lane) {
    if (lane.keptRaw) return lane.raw;
    JsonValue out = makeJsonObject();
    if (!lane.id.empty()) putString(out, "id", lane.id);
    putString(out, "target", lane.target);
    if (!lane.voice.empty()) putString(out, "voice", lane.voice);
    if (!lane.instance.empty()) putString(out, "instance", lane.instance);
    JsonValue points = makeJsonArray();
    points.items.reserve(lane.points.size());
    for (const LanePoint& point : lane.points) points.items.push_back(writeLanePoint(point));
    setJsonMember(out, "points", std::move(points));
    mergeKeptMembers(out, lane.keptMembers, lane.raw);
    return out;
}

}  // namespace

std::vector<ClipLane> readClipLanes(const JsonValue& array, std::string_view pointer,
                                    Diagnostics* sink) {
    std::vector<ClipLane> lanes;
    lanes.reserve(array.items.size());
    for (std::size_t i = 0; i < array.items.size(); ++i)
        lanes.push_back(readLane(array.items[i], indexPointer(pointer, i), sink));
    return lanes;
}

JsonValue writeClipLanes(const std::vector<ClipLane>& lanes) {
    JsonValue array = makeJsonArray();
    array.items.reserve(lanes.size());
    for (const ClipLane& lane : lanes) array.items.push_back(writeLane(lane));
    return array;
}

}  // namespace tavi::tm
