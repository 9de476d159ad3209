#include "clip/clip_maps_json.h"

#include <optional>
#include <string>
#include <utility>

#include "clip/grid_text.h"
#include "clip/index_pointer.h"
#include "clip/json_members.h"
#include "clip/kept_members.h"
#include "clip/kept_raw.h"
#include "clip/whole_number.h"
#include "storage/json/object_reader.h"

namespace tavi::tm {

namespace {

// Fills the entry from a readable element; false when the element is not one.
bool readEntry(ObjectReader& r, TempoEntry& e) {
    const auto at = r.number("at");
    const auto bpm = r.number("bpm");
    if (!at || !bpm || !(*bpm > 0.0)) return false;
    e.at = *at;
    e.bpm = *bpm;
    return true;
}

bool readEntry(ObjectReader& r, MeterEntry& e) {
    const auto at = r.number("at");
    const auto num = r.number("num");
    const auto den = r.number("den");
    // Checked before truncation, so 0.5 beats per bar is refused rather than read as 0.
    if (!at || !num || !den || !(*num >= 1.0) || !(*den >= 1.0)) return false;
    e.at = *at;
    e.num = truncateToInt32(*num);
    e.den = truncateToInt32(*den);
    return true;
}

bool readEntry(ObjectReader& r, SwingEntry& e) {
    const auto bar = r.number("bar");
    const auto amount = r.number("amount");
    const auto grid = r.string("grid");
    if (!bar || !amount || (grid && !parseGrid(*grid))) return false;
    e.bar = truncateToInt32(*bar);
    e.amount = *amount;
    if (grid) e.grid = *grid;
    e.voice = r.string("voice").value_or(std::string());
    return true;
}

struct MapRules {
    const char* code;
    const char* message;
};

constexpr MapRules kTempoRules{"bad-tempo", "Expected {at, bpm > 0}; kept as written, not used"};
constexpr MapRules kMeterRules{"bad-meter", "Expected {at, num, den}; kept as written, not used"};
constexpr MapRules kSwingRules{
    "bad-swing", "Expected {bar, grid, amount} with a readable grid; kept as written, not used"};

template <typename Entry>
std::vector<Entry> readMap(const JsonValue& array, std::string_view pointer, Diagnostics* sink,
                           const MapRules& rules) {
    std::vector<Entry> entries;
    entries.reserve(array.items.size());
    for (std::size_t i = 0; i < array.items.size(); ++i) {
        const JsonValue& element = array.items[i];
        std::string p = indexPointer(pointer, i);
        if (element.kind == JsonKind::Object) {
            ObjectReader reader(&element, p, sink);
            Entry entry;
            if (readEntry(reader, entry)) {
                entry.keptMembers = reader.unreadMembers();
                entry.raw = element;
                entries.push_back(std::move(entry));
                continue;
            }
        }
        addWarning(sink, rules.code, std::move(p), rules.message);
        entries.push_back(keptRawRecord<Entry>(element));
    }
    return entries;
}

void writeMembers(const TempoEntry& e, JsonValue& out) {
    putNumber(out, "at", e.at);
    putNumber(out, "bpm", e.bpm);
}

void writeMembers(const MeterEntry& e, JsonValue& out) {
    putNumber(out, "at", e.at);
    putNumber(out, "num", e.num);
    putNumber(out, "den", e.den);
}

void writeMembers(const SwingEntry& e, JsonValue& out) {
    putNumber(out, "bar", e.bar);
    putString(out, "grid", e.grid);
    if (!e.voice.empty()) putString(out, "voice", e.voice);
    putNumber(out, "amount", e.amount);
}

template <typename Entry>
JsonValue writeMap(const std::vector<Entry>& entries) {
    JsonValue array = makeJsonArray();
    array.items.reserve(entries.size());
    for (const Entry& e : entries) {
        if (e.keptRaw) {
            array.items.push_back(e.raw);
            continue;
        }
        JsonValue out = makeJsonObject();
        writeMembers(e, out);
        mergeKeptMembers(out, e.keptMembers, e.raw);
        array.items.push_back(std::move(out));
    }
    return array;
}

}  // namespace

std::vector<TempoEntry> readTempoMap(const JsonValue& array, std::string_view pointer,
                                     Diagnostics* sink) {
    return readMap<TempoEntry>(array, pointer, sink, kTempoRules);
}

std::vector<MeterEntry> readMeterMap(const JsonValue& array, std::string_view pointer,
                                     Diagnostics* sink) {
    return readMap<MeterEntry>(array, pointer, sink, kMeterRules);
}

std::vector<SwingEntry> readSwingMap(const JsonValue& array, std::string_view pointer,
                                     Diagnostics* sink) {
    return readMap<SwingEntry>(array, pointer, sink, kSwingRules);
}

JsonValue writeTempoMap(const std::vector<TempoEntry>& entries) { return writeMap(entries); }

JsonValue writeMeterMap(const std::vector<MeterEntry>& entries) { return writeMap(entries); }

JsonValue writeSwingMap(const std::vector<SwingEntry>& entries) { return writeMap(entries); }

}  // namespace tavi::tm
