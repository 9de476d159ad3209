#include "documents/told/opened_ranges.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "clip/audition_format.h"
#include "clip/audition_writer.h"
#include "clip/fixed_text.h"
#include "clip/told_values.h"
#include "documents/state/json_pointer.h"
#include "documents/state/state_macros.h"
#include "documents/state/state_params.h"
#include "documents/state/state_voices.h"
#include "engine/param_catalogue.h"
#include "storage/json/json_number_text.h"
#include "storage/json/json_parser.h"

namespace tavi::tm {
namespace {

// The ranges of the editor's controls and of the edit commands that set each field.
struct FloatRange {
    float lo;
    float hi;
    float fallback;  // what a NaN plays as: the field's default
};

constexpr FloatRange kTempoRange{40.0f, 240.0f, 120.0f};
constexpr FloatRange kSwingRange{50.0f, 80.0f, 50.0f};
constexpr FloatRange kUnitRange{0.0f, 1.0f, 0.0f};        // macro values, accent amount, random amounts
constexpr FloatRange kAccentCurveRange{0.0f, 1.0f, 0.5f};
constexpr FloatRange kDepthRange{-1.0f, 1.0f, 0.0f};      // LFO, envelope and velocity-route depths
constexpr FloatRange kPanRange{-1.0f, 1.0f, 0.0f};
// The track gain has no control of its own; the bench's audition plays it up to 2.
constexpr FloatRange kTrackGainRange{0.0f, 2.0f, 1.0f};
constexpr FloatRange kLfoRateRange{0.01f, 50.0f, 1.0f};
constexpr FloatRange kEnvAttackRange{0.0f, 8.0f, 0.0f};
constexpr FloatRange kEnvHoldRange{0.0f, 8.0f, 0.0f};
constexpr FloatRange kEnvDecayRange{0.0f, 16.0f, 0.2f};

constexpr long kMinLoopSteps = 1;
constexpr long kMaxLoopSteps = 16;
constexpr long kMinAccentEvery = 1;
constexpr long kMaxAccentEvery = 16;
constexpr long kTopMidiValue = 127;
constexpr long kMinLengthTicks = 1;
constexpr long kEarliestMicro = -64;
constexpr long kLatestMicro = 63;

constexpr std::string_view kLegacyPattern = "/patterns/0";
constexpr std::string_view kOutOfRangeCode = "out-of-range";


// Walks one opened part, knowing where each of its fields sits in the document it came from.
class RangeWalk {
public:
    RangeWalk(Part& part, OpenedForm form, Diagnostics* sink, const JsonValue* document)
        : part_(part), legacy_(form == OpenedForm::Legacy), sink_(sink), document_(document) {}

    void run() {
        timing();
        const int tracks = auditionTracks(part_);
        bool soundDone[kSoundsPerPart] = {};
        for (int t = 0; t < tracks; ++t) {
            const auto s = static_cast<std::uint8_t>(part_.tracks[static_cast<std::size_t>(t)].soundIndex);
            if (s < kSoundsPerPart && !soundDone[s]) {
                soundDone[s] = true;
                sound(s);
            }
            track(t);
        }
        macros(tracks);
    }

private:
    Part& part_;
    bool legacy_;
    Diagnostics* sink_;
    const JsonValue* document_;

    // How the file spelled the value the record holds: the number at the pointer when it is the
    // one the record was given (a value made from other members, such as a step placed from a
    // note, names its own), else the record's value. Empty for a float's end, which no file
    // means and which stands for a number past the float range.
    std::string asRead(const std::string& pointer, double held) const {
        const JsonValue* read = document_ != nullptr ? valueAtPointer(*document_, pointer) : nullptr;
        if (read != nullptr && read->kind == JsonKind::Number && !std::isnan(read->number) &&
            documentFloat(read->number, 0.0f) == static_cast<float>(held))
            return valueAsRead(*read);
        return std::fabs(held) < FLT_MAX ? floatText(static_cast<float>(held)) : std::string();
    }

    void report(const std::string& pointer, double held, const std::string& played) {
        const std::string read = asRead(pointer, held);
        if (read.empty())
            addWarning(sink_, std::string(kOutOfRangeCode), pointer, "Out of range; played and saved as " + played);
        else
            tellMoved(sink_, pointer, "Out of range", read, played);
    }

    // What a float plays as, in the user's words: a choice by its token.
    static std::string playedText(float to, const ParamInfo* info) {
        if (info != nullptr && info->kind == paramChoice && info->tokens != nullptr) {
            const float index = to - info->minValue;
            if (index >= 0.0f && index < static_cast<float>(choiceCount(*info)) && index == std::floor(index))
                return "\"" + std::string(info->tokens[static_cast<std::size_t>(index)]) + "\"";
        }
        return floatText(to);
    }

    // Moves a float into lo..hi, a NaN to the fallback; `pointer` is built only for a value moved.
    // A parameter's value names the choice it plays.
    template <typename Pointer>
    void bring(float& value, float lo, float hi, float fallback, Pointer&& pointer, const ParamInfo* info = nullptr) {
        float to = value;
        if (std::isnan(value)) {
            to = fallback;
        } else if (value < lo) {
            to = lo;
        } else if (value > hi) {
            to = hi;
        } else {
            return;
        }
        const std::string played = playedText(to, info);
        if (std::isnan(value))
            tellMoved(sink_, pointer(), "Not a number", "NaN", played);
        else
            report(pointer(), value, played);
        value = to;
    }

    template <typename Pointer>
    void bring(float& value, const FloatRange& range, Pointer&& pointer) {
        bring(value, range.lo, range.hi, range.fallback, pointer);
    }

    template <typename Whole, typename Pointer>
    void bringWhole(Whole& value, long lo, long hi, Pointer&& pointer) {
        const long v = value;
        const long to = v < lo ? lo : (v > hi ? hi : v);
        if (to == v) return;
        tellMoved(sink_, pointer(), "Out of range", std::to_string(v), std::to_string(to));
        value = static_cast<Whole>(to);
    }

    // A parameter value of the sound's machine: its catalogue range, a NaN its default.
    template <typename Pointer>
    void bringParam(float& value, MachineKind machine, int param, Pointer&& pointer) {
        const ParamInfo info = paramInfoAt(machine, param);
        if (info.id == nullptr || info.id[0] == '\0') return;  // no such row: nothing plays it
        bring(value, info.minValue, info.maxValue, info.defaultValue, pointer, &info);
    }

    static std::string paramId(MachineKind machine, int param) {
        const char* id = paramInfoAt(machine, param).id;
        return id != nullptr ? id : "";
    }

    // Where each field sits in the document the part came from.
    static std::string patternPointer(std::string_view member) {
        return std::string(kLegacyPattern) + "/" + std::string(member);
    }

    std::string gridPointer() const { return "/audition/ext/" + escapeJsonPointer(stepsExtensionId()); }

    std::string soundPointer(std::size_t s) const {
        if (legacy_) return std::string(kLegacyPattern) + "/kit/sounds/" + std::to_string(s);
        return childPointer("/state/sounds", fixedText(part_.sounds[s].id));
    }

    std::string trackPointer(std::size_t t) const {
        if (legacy_) return std::string(kLegacyPattern) + "/tracks/" + std::to_string(t);
        return childPointer("/state/voices", fixedText(part_.tracks[t].id));
    }

    // Where a part-wide timing member sits: the older format keeps them on the pattern, the
    // current one in the step grid beside the audition.
    std::string timingPointer(std::string_view legacyName, std::string_view gridPath) const {
        return legacy_ ? patternPointer(legacyName) : gridPointer() + std::string(gridPath);
    }

    std::string stepPointer(std::size_t t, std::size_t s) const {
        if (legacy_) {
            const std::vector<std::string> elements = legacyStepElements(t, s);
            if (!elements.empty()) return elements.back();
            // Without the document: the older format lists the steps that are on, in order.
            std::size_t position = 0;
            for (std::size_t k = 0; k < s; ++k) position += part_.tracks[t].steps[k].on != 0 ? 1 : 0;
            return trackPointer(t) + "/steps/" + std::to_string(position);
        }
        const std::string steps = childPointer(childPointer(gridPointer() + "/voices", fixedText(part_.tracks[t].id)), "steps");
        return childPointer(steps, gridStepKey(steps, s));
    }

    // The key the grid gave step s: a later key naming the same step ("05" after "5") wins.
    std::string gridStepKey(const std::string& steps, std::size_t s) const {
        std::string key = std::to_string(s);
        const JsonValue* keys = document_ != nullptr ? valueAtPointer(*document_, steps) : nullptr;
        if (keys == nullptr || keys->kind != JsonKind::Object) return key;
        for (const JsonMember& m : keys->members) {
            if (m.value.kind != JsonKind::Object || m.key.empty()) continue;
            char* end = nullptr;
            const long named = std::strtol(m.key.c_str(), &end, 10);
            if (end == m.key.c_str() + m.key.size() && named == static_cast<long>(s)) key = m.key;
        }
        return key;
    }

    // The tempo entry the current format plays: the first it can read.
    std::string tempoPointer() const {
        const JsonValue* tempo = document_ != nullptr ? valueAtPointer(*document_, "/audition/tempo") : nullptr;
        if (tempo != nullptr && tempo->kind == JsonKind::Array) {
            for (std::size_t i = 0; i < tempo->items.size(); ++i) {
                const JsonValue* at = findJsonMember(tempo->items[i], "at");
                const JsonValue* bpm = findJsonMember(tempo->items[i], "bpm");
                if (at != nullptr && at->kind == JsonKind::Number && bpm != nullptr && bpm->kind == JsonKind::Number &&
                    bpm->number > 0.0)
                    return "/audition/tempo/" + std::to_string(i) + "/bpm";
            }
        }
        return "/audition/tempo/0/bpm";
    }

    // The elements of an older track's "steps" that the reader read into step s, in the file's
    // order: each names the step by "i", truncated. The last one gave the step its members.
    std::vector<std::string> legacyStepElements(std::size_t t, std::size_t s) const {
        std::vector<std::string> elements;
        const std::string list = trackPointer(t) + "/steps";
        const JsonValue* steps = document_ != nullptr ? valueAtPointer(*document_, list) : nullptr;
        if (steps == nullptr || steps->kind != JsonKind::Array) return elements;
        for (std::size_t e = 0; e < steps->items.size(); ++e) {
            const JsonValue* i = findJsonMember(steps->items[e], "i");
            if (i != nullptr && i->kind == JsonKind::Number && std::isfinite(i->number) &&
                std::trunc(i->number) == static_cast<double>(s))
                elements.push_back(list + "/" + std::to_string(e));
        }
        return elements;
    }

    // Where the older reader took the `index`-th entry of a list from: the lists named, in order,
    // of which it skips each entry `taken` refuses. Empty when the document does not say.
    template <typename Taken>
    std::string legacyEntry(const std::vector<std::string>& lists, std::size_t index, Taken&& taken) const {
        std::size_t count = 0;
        for (const std::string& list : lists) {
            const JsonValue* items = document_ != nullptr ? valueAtPointer(*document_, list) : nullptr;
            if (items == nullptr || items->kind != JsonKind::Array) continue;
            for (std::size_t i = 0; i < items->items.size() && count < kListCapacity; ++i) {
                if (!taken(items->items[i])) continue;
                if (count++ == index) return list + "/" + std::to_string(i);
            }
        }
        return {};
    }

    // Whether the older reader takes a list entry naming a parameter of the machine.
    static bool namesParam(const JsonValue& entry, MachineKind machine) {
        const JsonValue* param = findJsonMember(entry, "param");
        if (param == nullptr || param->kind != JsonKind::String || param->text.find('\0') != std::string::npos)
            return false;
        const int index = paramIndexById(machine, param->text.c_str());
        return index >= 0 && static_cast<std::size_t>(index) < kSoundParamCount;
    }

    // An entry of a list keyed by parameter id in the current format and held in an array in the
    // older one, where `bases` are the objects holding the list (several for a step listed twice).
    std::string listEntry(const std::vector<std::string>& bases, std::string_view instanceList,
                          std::string_view legacyList, std::size_t index, MachineKind machine, int param,
                          std::string_view legacyMember) const {
        if (legacy_) {
            std::vector<std::string> lists;
            for (const std::string& base : bases) lists.push_back(base + "/" + std::string(legacyList));
            std::string entry = legacyEntry(lists, index, [&](const JsonValue& e) { return namesParam(e, machine); });
            if (entry.empty()) entry = lists.back() + "/" + std::to_string(index);
            return entry + "/" + std::string(legacyMember);
        }
        return childPointer(bases.back() + "/" + std::string(instanceList), paramId(machine, param));
    }

    std::string listEntry(const std::string& base, std::string_view instanceList, std::string_view legacyList,
                          std::size_t index, MachineKind machine, int param, std::string_view legacyMember) const {
        return listEntry(std::vector<std::string>{base}, instanceList, legacyList, index, machine, param, legacyMember);
    }

    // The step's own pointer, and for the older format every element that listed it.
    std::vector<std::string> stepBases(std::size_t t, std::size_t s) const {
        std::vector<std::string> bases = legacy_ ? legacyStepElements(t, s) : std::vector<std::string>{};
        if (bases.empty()) bases.push_back(stepPointer(t, s));
        return bases;
    }

    // A destination of the current format: the member it was read from. That is the member keyed
    // as a save keys it when that member's voice and param name the destination; else, of those
    // whose voice and param name it under another key, the first whose target is the one held (a
    // member that did not read before it is not the one), else the first.
    std::string destPointer(const std::string& macro, const MacroDest& dest) const {
        const std::string base = "/state/macros/" + macro + "/dests";
        const std::string key = macroDestKey(part_, dest);
        const JsonValue* dests = document_ != nullptr ? valueAtPointer(*document_, base) : nullptr;
        if (dests == nullptr || dests->kind != JsonKind::Object) return childPointer(base, key);
        const std::string_view voice = fixedText(part_.tracks[dest.track].id);
        const MachineKind machine = trackSoundOrDefault(part_, dest.track).machine;
        const auto namesDest = [&](const JsonValue& member) {
            return jsonStringOr(member, "voice", "") == voice &&
                   paramIndexOf(machine, jsonStringOr(member, "param", "")) == dest.param;
        };
        if (const JsonValue* keyed = findJsonMember(*dests, key); keyed != nullptr && namesDest(*keyed))
            return childPointer(base, key);
        const JsonMember* first = nullptr;
        for (const JsonMember& m : dests->members) {
            if (m.key == key || !namesDest(m.value)) continue;
            const JsonValue* target = findJsonMember(m.value, "target");
            if (target != nullptr && target->kind == JsonKind::Number &&
                documentFloat(target->number, 0.0f) == dest.target)
                return childPointer(base, m.key);
            if (first == nullptr) first = &m;
        }
        return childPointer(base, first != nullptr ? first->key : key);
    }

    // The d-th destination the older reader took: it skips those on no track of the eight and
    // those naming no parameter of that track's sound.
    std::string legacyDestPointer(const std::string& list, std::size_t d) const {
        const std::string entry = legacyEntry({list}, d, [&](const JsonValue& e) {
            const JsonValue* track = findJsonMember(e, "track");
            if (track == nullptr || track->kind != JsonKind::Number || !std::isfinite(track->number)) return false;
            const double t = std::trunc(track->number);
            if (t < 0.0 || t >= static_cast<double>(kTracksPerPart)) return false;
            return namesParam(e, trackSoundOrDefault(part_, static_cast<int>(t)).machine);
        });
        return entry.empty() ? list + "/" + std::to_string(d) : entry;
    }

    // The parts of the record, as a document holds them.
    void timing() {
        // The current format plays the audition's first tempo entry.
        bring(part_.bpm, kTempoRange, [&] { return legacy_ ? patternPointer("bpm") : tempoPointer(); });
        bring(part_.swing, kSwingRange, [&] { return timingPointer("swing", "/swing"); });
        bringWhole(part_.length, kMinLoopSteps, kMaxLoopSteps, [&] { return timingPointer("length", "/length"); });
        bring(part_.accentAmount, kUnitRange, [&] { return timingPointer("accentAmount", "/accent/amount"); });
        bringWhole(part_.accentEvery, kMinAccentEvery, kMaxAccentEvery,
                   [&] { return timingPointer("accentEvery", "/accent/every"); });
        bring(part_.accentCurve, kAccentCurveRange, [&] { return timingPointer("accentCurve", "/accent/curve"); });
    }

    void sound(std::size_t s) {
        Sound& sound = part_.sounds[s];
        const std::string base = soundPointer(s);
        const int count = static_cast<int>(std::min<std::size_t>(paramCountForKind(sound.machine), kSoundParamCount));
        for (int p = 0; p < count; ++p) {
            bringParam(sound.params[static_cast<std::size_t>(p)], sound.machine, p,
                       [&] { return childPointer(base + "/params", paramId(sound.machine, p)); });
        }
        for (std::size_t r = 0; r < sound.velDestCount && r < kListCapacity; ++r) {
            VelocityDest& route = sound.velDests[r];
            bring(route.depth, kDepthRange,
                  [&] { return listEntry(base, "velocity", "velDests", r, sound.machine, route.param, "depth"); });
        }
    }

    void track(int t) {
        const auto ti = static_cast<std::size_t>(t);
        Track& track = part_.tracks[ti];
        const MachineKind machine = trackSoundOrDefault(part_, t).machine;
        const std::string base = trackPointer(ti);
        bring(track.gain, kTrackGainRange, [&] { return base + "/gain"; });
        bring(track.pan, kPanRange, [&] { return base + "/pan"; });
        // Any negative swing means "follow the part", as the edit that sets it reads it.
        if (track.swing < 0.0f)
            track.swing = -1.0f;
        else
            bring(track.swing, kSwingRange.lo, kSwingRange.hi, -1.0f, [&] { return base + "/swing"; });
        bringWhole(track.length, kMinLoopSteps, kMaxLoopSteps, [&] {
            if (legacy_) return base + "/length";
            return childPointer(gridPointer() + "/voices", fixedText(track.id)) + "/length";
        });

        for (std::size_t k = 0; k < kLfosPerTrack; ++k) {
            TrackLfo& lfo = track.lfos[k];
            const std::string at =
                legacy_ ? base + "/lfos/" + std::to_string(k) : base + "/lfos/lfo" + std::to_string(k + 1);
            bring(lfo.rate, kLfoRateRange, [&] { return at + "/rate"; });
            bring(lfo.depth, kDepthRange, [&] { return at + "/depth"; });
        }
        for (std::size_t k = 0; k < kModEnvsPerTrack; ++k) {
            TrackModEnv& env = track.modEnvs[k];
            const std::string at =
                legacy_ ? base + "/modEnvs/" + std::to_string(k) : base + "/modEnvs/env" + std::to_string(k + 1);
            bring(env.attack, kEnvAttackRange, [&] { return at + "/attack"; });
            bring(env.hold, kEnvHoldRange, [&] { return at + "/hold"; });
            bring(env.decay, kEnvDecayRange, [&] { return at + "/decay"; });
            bring(env.depth, kDepthRange, [&] { return at + "/depth"; });
        }
        for (std::size_t r = 0; r < track.trackRandCount && r < kListCapacity; ++r) {
            ParamRand& rand = track.trackRands[r];
            bring(rand.depth, kUnitRange,
                  [&] { return listEntry(base, "breathe", "trackRands", r, machine, rand.param, "depth"); });
        }
        for (std::size_t s = 0; s < kStepsPerTrack; ++s) step(ti, s, machine);
    }

    void step(std::size_t t, std::size_t s, MachineKind machine) {
        Step& step = part_.tracks[t].steps[s];
        if (step.on == 0) return;
        const auto at = [&](std::string_view instanceName, std::string_view legacyName) {
            return stepPointer(t, s) + "/" + std::string(legacy_ ? legacyName : instanceName);
        };
        bringWhole(step.velocity, 0, kTopMidiValue, [&] { return at("velocity", "velocity"); });
        bringWhole(step.note, 0, kTopMidiValue, [&] { return at("note", "note"); });
        bringWhole(step.micro, kEarliestMicro, kLatestMicro, [&] { return at("micro", "micro"); });
        bringWhole(step.lengthTicks, kMinLengthTicks, kLongestStepTicks, [&] { return at("length", "lengthTicks"); });
        bringWhole(step.retrigCount, 0, kMostRetrigs, [&] { return at("retrig/count", "retrig/count"); });
        bringWhole(step.rateTicks, 0, kWidestRetrigTicks, [&] { return at("retrig/rate", "retrig/rateTicks"); });
        for (std::size_t k = 0; k < step.lockCount && k < kListCapacity; ++k) {
            StepLock& lock = step.locks[k];
            bringParam(lock.value, machine, lock.param,
                       [&] { return listEntry(stepBases(t, s), "locks", "locks", k, machine, lock.param, "value"); });
        }
        for (std::size_t k = 0; k < step.randCount && k < kListCapacity; ++k) {
            ParamRand& rand = step.rands[k];
            bring(rand.depth, kUnitRange,
                  [&] { return listEntry(stepBases(t, s), "rands", "rands", k, machine, rand.param, "depth"); });
        }
        bring(step.randVel, kUnitRange, [&] { return at("randVel", "randVel"); });
        bring(step.randTime, kUnitRange, [&] { return at("randTime", "randTime"); });
        bring(step.randPan, kUnitRange, [&] { return at("randPan", "randPan"); });
        bring(step.panValue, kPanRange, [&] { return at("pan", "panValue"); });
    }

    void macros(int tracks) {
        for (std::size_t m = 0; m < kMacrosPerPart; ++m) {
            Macro& macro = part_.macros[m];
            const std::string legacyBase = std::string(kLegacyPattern) + "/kit/macros/" + std::to_string(m);
            const std::string key = macroName(static_cast<int>(m));
            bring(macro.value, kUnitRange, [&] { return legacy_ ? legacyBase + "/value" : "/params/" + key; });
            for (std::size_t d = 0; d < macro.destCount && d < kListCapacity; ++d) {
                MacroDest& dest = macro.dests[d];
                if (dest.track >= tracks) continue;
                const Sound* sound = soundOfTrack(part_, dest.track);
                if (sound == nullptr) continue;
                const MachineKind machine = sound->machine;
                bringParam(dest.target, machine, dest.param, [&] {
                    if (legacy_) return legacyDestPointer(legacyBase + "/dests", d) + "/target";
                    return destPointer(key, dest) + "/target";
                });
            }
        }
    }
};

}  // namespace

void bringOpenedPartIntoRange(Part& part, OpenedForm form, Diagnostics* sink, const JsonValue* document) {
    RangeWalk(part, form, sink, document).run();
}

namespace {

// Each destination kept under the key a save writes for it, so that what saves keep of it
// (members this build does not read) stays with it. The moves of one object are made together,
// so that two destinations may trade keys; where a member that does not move holds the key, that
// one stands for it.
void takeSavedDestKeys(JsonValue& document, std::span<const Diagnostic> findings) {
    struct Move {
        JsonValue* dests;
        const JsonValue* dest;
        std::string key;
    };
    std::vector<Move> moves;
    for (const Diagnostic& finding : findings) {
        if (finding.code != kMacroDestKeyCode) continue;
        const std::size_t at = finding.message.rfind(kSavedUnderKey);
        if (at == std::string::npos) continue;
        const std::string named = finding.message.substr(at + kSavedUnderKey.size());
        JsonParser parser(named);
        JsonValue key;
        std::string failure;
        if (!parseJsonDocument(parser, key, failure) || key.kind != JsonKind::String) continue;
        const std::string_view pointer = finding.pointer;
        JsonValue* dest = valueAtPointer(document, pointer);
        JsonValue* dests = valueAtPointer(document, pointer.substr(0, pointer.rfind('/')));
        if (dest == nullptr || dests == nullptr || dests->kind != JsonKind::Object) continue;
        moves.push_back({dests, dest, std::move(key.text)});
    }
    const auto moving = [&](const JsonValue* value) {
        return std::any_of(moves.begin(), moves.end(), [&](const Move& move) { return move.dest == value; });
    };
    std::vector<const JsonValue*> gone;
    for (const Move& move : moves) {
        const bool held = std::any_of(move.dests->members.begin(), move.dests->members.end(), [&](const JsonMember& m) {
            return m.key == move.key && !moving(&m.value);
        });
        if (held) gone.push_back(move.dest);
    }
    for (const Move& move : moves)
        for (JsonMember& m : move.dests->members)
            if (&m.value == move.dest) m.key = move.key;
    if (gone.empty()) return;
    std::vector<JsonValue*> objects;
    for (const Move& move : moves)
        if (std::find(objects.begin(), objects.end(), move.dests) == objects.end()) objects.push_back(move.dests);
    // One pass an object: each member is looked at where it stood before any was removed.
    for (JsonValue* dests : objects)
        std::erase_if(dests->members, [&](const JsonMember& m) {
            return std::find(gone.begin(), gone.end(), &m.value) != gone.end();
        });
}

}  // namespace

void takeToldValues(JsonValue& document, std::span<const Diagnostic> findings) {
    for (const Diagnostic& finding : findings) {
        if (finding.code == kMacroDestKeyCode) continue;
        const ToldSave told = toldSaveOf(finding);
        if (!told.told) continue;
        // Only a number is ever moved; anything else there is not what the finding read.
        JsonValue* value = valueAtPointer(document, finding.pointer);
        if (value == nullptr || value->kind != JsonKind::Number) continue;
        if (told.value) {
            *value = *told.value;
            continue;
        }
        const std::string_view pointer = finding.pointer;
        JsonValue* parent = valueAtPointer(document, pointer.substr(0, pointer.rfind('/')));
        if (parent != nullptr && parent->kind == JsonKind::Object)
            std::erase_if(parent->members, [&](const JsonMember& m) { return &m.value == value; });
    }
    // Keys last: the words about what a destination holds point under the key the file gave it.
    takeSavedDestKeys(document, findings);
}

}  // namespace tavi::tm
