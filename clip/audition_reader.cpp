#include "clip/audition_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "clip/audition_format.h"
#include "clip/audition_writer.h"
#include "clip/clip_document.h"
#include "clip/fixed_text.h"
#include "clip/index_pointer.h"
#include "clip/notes_fingerprint.h"
#include "clip/param_values.h"
#include "clip/told_values.h"
#include "engine/param_catalogue.h"
#include "engine/sequencer/step_timing.h"
#include "storage/json/json_number_text.h"
#include "storage/json/json_writer.h"

namespace tavi::tm {

namespace {

constexpr long kMinGridSteps = 1;
constexpr long kMaxGridSteps = static_cast<long>(kStepsPerTrack);
constexpr long kDefaultAccentEvery = 4;
constexpr float kDefaultAccentCurve = 0.5f;
// How far a note may sit from a step's time and still be on it, in beats.
constexpr double kOnStepTolerance = 1e-6;
constexpr double kMicroPerHalfStep = kMicroPerStep / 2.0;
constexpr float kRandDepthPerAmount = static_cast<float>(1.0 / kNoteRandomScale);
// The depths a step's randomisation of a parameter takes.
constexpr float kLeastRandDepth = 0.0f;
constexpr float kMostRandDepth = 1.0f;

const Step kDefaultStep{};

// The value rounded half away from zero and held to [lo, hi]; `fallback` for a NaN, which has
// no nearest whole number.
long roundClamped(double value, long lo, long hi, long fallback) {
    if (std::isnan(value)) return fallback;
    // Bounds are whole, so clamping before rounding gives what rounding first would, without
    // the undefined conversion of a huge value.
    return std::lround(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
}

// An object member; one of another kind is told and kept, and none of it is used.
const JsonValue* objectMember(const JsonValue& object, std::string_view key, Diagnostics* sink,
                              const std::string& objectPointer) {
    const JsonValue* v = findJsonMember(object, key);
    if (v == nullptr || v->kind == JsonKind::Object) return v;
    tellNotTaken(sink, childPointer(objectPointer, key), *v, "none");
    return nullptr;
}

// The combined index of the sound's parameter with this id, or -1. A key holding a NUL byte
// names no parameter, though its leading part might.
int paramIndexOf(const Sound& sound, const std::string& id) {
    if (id.find('\0') != std::string::npos) return -1;
    return paramIndexById(sound.machine, id.c_str());
}

void appendLock(Step& step, int param, float value) {
    if (step.lockCount >= kListCapacity) return;
    step.locks[step.lockCount++] = StepLock{static_cast<std::uint8_t>(param), value};
}

void appendRand(Step& step, int param, float depth) {
    if (step.randCount >= kListCapacity) return;
    step.rands[step.randCount++] = ParamRand{static_cast<std::uint8_t>(param), depth};
}

// A step key is a decimal index as strtol reads it: leading white space and a sign allowed,
// nothing after the digits.
std::optional<int> stepIndexFromKey(std::string_view key) {
    std::size_t i = 0;
    while (i < key.size() && std::isspace(static_cast<unsigned char>(key[i])) != 0) ++i;
    bool negative = false;
    if (i < key.size() && (key[i] == '+' || key[i] == '-')) negative = key[i++] == '-';
    const std::size_t digits = i;
    long value = 0;
    for (; i < key.size() && key[i] >= '0' && key[i] <= '9'; ++i) {
        value = std::min(value * 10 + (key[i] - '0'), kMaxGridSteps);  // past 15 is all alike
    }
    if (i == digits || i != key.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < 0 || value >= kMaxGridSteps) return std::nullopt;
    return static_cast<int>(value);
}

// Locks from parameter id to value: a step's "locks" or a note's "set". A ninth readable lock
// has no room and is dropped without a word.
void readLocks(const std::vector<JsonMember>& locks, Step& step, const Sound& sound,
               std::span<const SampleSlot> slots, Diagnostics* sink, const std::string& pointer,
               const char* message) {
    for (const JsonMember& m : locks) {
        const int param = paramIndexOf(sound, m.key);
        float value = 0.0f;
        if (param >= 0 && readParamValue(sound, param, m.value, slots, value)) {
            const bool room = step.lockCount < kListCapacity;
            appendLock(step, param, value);
            if (room) tellParamNumberAsName(sound, param, m.value, value, slots, sink, childPointer(pointer, m.key));
        } else {
            addWarning(sink, "unknown-param", childPointer(pointer, m.key), message);
        }
    }
}

void readRands(const JsonValue& rands, Step& step, const Sound& sound, Diagnostics* sink,
               const std::string& pointer) {
    for (const JsonMember& m : rands.members) {
        const int param = paramIndexOf(sound, m.key);
        if (param >= 0 && m.value.kind == JsonKind::Number) {
            appendRand(step, param, documentFloat(m.value.number, 0.0f));
        } else {
            addWarning(sink, "unknown-param", childPointer(pointer, m.key),
                       "Not a param this sound has; kept but not applied");
        }
    }
}

void readVoiceSteps(const JsonValue& steps, Track& track, const Sound& sound,
                    std::span<const SampleSlot> slots, Diagnostics* sink, const std::string& pointer) {
    for (const JsonMember& m : steps.members) {
        const std::string p = childPointer(pointer, m.key);
        const std::optional<int> index = stepIndexFromKey(m.key);
        if (!index || m.value.kind != JsonKind::Object) {
            addWarning(sink, "audition-step-unreadable", p, "Not a step of the grid; kept but not played");
            continue;
        }
        readStep(m.value, track.steps[static_cast<std::size_t>(*index)], sound, slots, sink, p);
    }
}

// Fills a step from the note that sits on it.
// A value a placed note gives its step, brought into the field's range here, where the note's
// member that holds it is known: the word points at that member, quotes what the file holds there
// and names what a save writes there, `saved` of the value the step plays. The step then holds a
// value in range and the part's range pass has nothing more to say of it.
template <typename Saved>
void bringNoteValue(float& value, float lo, float hi, float fallback, const JsonValue& read, Saved&& saved,
                    Diagnostics* sink, const std::string& pointer) {
    if (read.kind != JsonKind::Number) return;
    float to = value;
    if (std::isnan(value)) to = fallback;
    else if (value < lo) to = lo;
    else if (value > hi) to = hi;
    else return;
    tellMoved(sink, pointer, std::isnan(value) ? "Not a number" : "Out of range", valueAsRead(read), saved(to));
    value = to;
}

// The locks a note's "set" gave the step from `first` on, each in its parameter's range.
void bringSetLocks(const ClipNote& note, Step& step, std::size_t first, const Sound& sound,
                   std::span<const SampleSlot> slots, Diagnostics* sink, const std::string& pointer) {
    for (std::size_t k = first; k < step.lockCount && k < kListCapacity; ++k) {
        StepLock& lock = step.locks[k];
        const ParamInfo info = paramInfoAt(sound.machine, lock.param);
        if (info.id == nullptr || info.id[0] == '\0') continue;
        for (const JsonMember& m : note.set) {
            if (paramIndexOf(sound, m.key) != lock.param) continue;
            bringNoteValue(lock.value, info.minValue, info.maxValue, info.defaultValue, m.value,
                           [&](float to) { return writeJson(writeParamValue(sound, lock.param, to, slots)); }, sink,
                           childPointer(pointer, m.key));
        }
    }
}

void fillStepFromNote(const ClipNote& note, Step& step, const Sound& sound, double stepBeats,
                      std::span<const SampleSlot> slots, Diagnostics* sink, const std::string& pointer) {
    const double halfStep = stepBeats * kNoteRandomScale;  // micro and randTime both count half steps
    step.on = 1;
    step.velocity = static_cast<std::uint8_t>(roundClamped(note.vel * 127.0, 0, 127, kDefaultStep.velocity));
    const long tune = roundClamped(note.tune.value_or(0.0), -128, 128, 0);
    step.note = static_cast<std::uint8_t>(std::clamp(tune + long{kCentreNote}, 0L, 127L));
    step.micro = static_cast<std::int8_t>(roundClamped(note.nudge / halfStep * kMicroPerHalfStep, -64, 63, 0));
    step.slide = note.slide ? 1 : 0;

    const std::size_t firstSetLock = step.lockCount;
    readLocks(note.set, step, sound, slots, sink, childPointer(pointer, "set"),
              "Not a param or value this sound has; not applied");
    bringSetLocks(note, step, firstSetLock, sound, slots, sink, childPointer(pointer, "set"));
    const std::string addPointer = childPointer(pointer, "add");
    for (const JsonMember& m : note.add) {
        const int param = paramIndexOf(sound, m.key);
        if (param >= 0 && m.value.kind == JsonKind::Number) {
            appendLock(step, param,
                       sound.params[static_cast<std::size_t>(param)] + documentFloat(m.value.number, 0.0f));
        } else {
            addWarning(sink, "unknown-param", childPointer(addPointer, m.key),
                       "Not a param this sound has; not applied");
        }
    }

    for (const NamedExpression& e : note.expr) {
        if (e.name != "pan") continue;
        if (!e.expression.keptRaw && e.expression.kind == NoteExpression::kConstant) {
            step.panLocked = 1;
            step.panValue = documentFloat(e.expression.value, 0.0f);
        }
        break;  // one expression per name
    }

    if (note.rand) {
        step.randVel = documentFloat(note.rand->vel, 0.0f);
        step.randTime = documentFloat(note.rand->nudge / halfStep, 0.0f);
        step.randPan = documentFloat(note.rand->pan.value_or(0.0), 0.0f);
        // A depth is saved as the note's amount it came from.
        const auto amount = [](float depth) { return floatText(depth / kRandDepthPerAmount); };
        const std::string params = childPointer(childPointer(pointer, "rand"), "params");
        for (const JsonMember& m : note.rand->params) {
            const int param = paramIndexOf(sound, m.key);
            if (param < 0 || m.value.kind != JsonKind::Number || step.randCount >= kListCapacity) continue;
            float depth = documentFloat(m.value.number, 0.0f) * kRandDepthPerAmount;
            bringNoteValue(depth, kLeastRandDepth, kMostRandDepth, kLeastRandDepth, m.value, amount, sink,
                           childPointer(params, m.key));
            appendRand(step, param, depth);
        }
    }
}

// The track of the grid's voice `key`, or -1 once it is told that the kit lacks the voice: saves
// keep its steps, and nothing plays them.
int gridVoiceTrack(const Part& part, const std::string& key, Diagnostics* sink, const std::string& pointer) {
    const int t = voiceIndexByName(part, key);
    if (t < 0)
        addWarning(sink, "unknown-voice", pointer, "No voice " + key + " in this kit; its steps are kept but not played");
    return t;
}

// Where the notes are placed in place of the grid, saves still keep the grid's voices the kit
// lacks (no note stands for their steps), so the open tells of each as a read of the grid would.
void tellGridVoicesKitLacks(const JsonValue& grid, const Part& part, Diagnostics* sink, std::string_view pointer) {
    const JsonValue* voices = findJsonMember(grid, "voices");
    if (voices == nullptr || voices->kind != JsonKind::Object) return;
    const std::string voicesPointer = childPointer(pointer, "voices");
    for (const JsonMember& m : voices->members) gridVoiceTrack(part, m.key, sink, childPointer(voicesPointer, m.key));
}

}  // namespace

void clearGrid(Part& part) {
    for (Track& track : part.tracks) track.steps.fill(kDefaultStep);
}

int voiceIndexByName(const Part& part, std::string_view id) {
    for (int t = 0; t < auditionTracks(part); ++t) {
        if (fixedText(part.tracks[static_cast<std::size_t>(t)].id) == id) return t;
    }
    return -1;
}

void readStep(const JsonValue& value, Step& step, const Sound& sound,
              std::span<const SampleSlot> slots, Diagnostics* sink, std::string_view pointer) {
    const std::string p(pointer);
    step = kDefaultStep;
    step.on = 1;
    step.velocity = static_cast<std::uint8_t>(readWholeMember(value, "velocity", {0, 127, kDefaultStep.velocity}, sink, p));
    step.note = static_cast<std::uint8_t>(readWholeMember(value, "note", {0, 127, kDefaultStep.note}, sink, p));
    step.micro = static_cast<std::int8_t>(readWholeMember(value, "micro", {-64, 63, 0}, sink, p));
    step.lengthTicks = static_cast<std::uint16_t>(
        readWholeMember(value, "length", {1, kLongestStepTicks, kDefaultStep.lengthTicks}, sink, p));
    step.muted = readBoolMember(value, "muted", false, sink, p) ? 1 : 0;
    step.slide = readBoolMember(value, "slide", false, sink, p) ? 1 : 0;
    if (const JsonValue* locks = objectMember(value, "locks", sink, p))
        readLocks(locks->members, step, sound, slots, sink, childPointer(p, "locks"),
                  "Not a param or value this sound has; kept but not applied");
    if (const JsonValue* rands = objectMember(value, "rands", sink, p))
        readRands(*rands, step, sound, sink, childPointer(p, "rands"));
    step.randVel = readFloatMember(value, "randVel", 0.0f, sink, p);
    step.randTime = readFloatMember(value, "randTime", 0.0f, sink, p);
    step.randPan = readFloatMember(value, "randPan", 0.0f, sink, p);
    if (const JsonValue* pan = findJsonMember(value, "pan"); pan != nullptr) {
        if (pan->kind == JsonKind::Number) {
            step.panLocked = 1;
            step.panValue = readFloatMember(value, "pan", 0.0f, sink, p);
        } else {
            tellNotTaken(sink, childPointer(p, "pan"), *pan, "the voice's pan");
        }
    }
    if (const JsonValue* retrig = objectMember(value, "retrig", sink, p)) {
        const std::string r = childPointer(p, "retrig");
        step.retrigCount = static_cast<std::uint8_t>(readWholeMember(*retrig, "count", {0, kMostRetrigs, 0}, sink, r));
        step.rateTicks = static_cast<std::uint16_t>(readWholeMember(*retrig, "rate", {0, kWidestRetrigTicks, 0}, sink, r));
        step.velCurve = static_cast<std::int8_t>(readWholeMember(*retrig, "curve", {-128, 127, 0}, sink, r));
    }
}

void readStepGrid(const JsonValue& grid, Part& part, std::span<const SampleSlot> slots,
                  Diagnostics* sink, std::string_view pointer) {
    const std::string g(pointer);
    clearGrid(part);
    part.length = static_cast<std::uint16_t>(
        readWholeMember(grid, "length", {kMinGridSteps, kMaxGridSteps, kMaxGridSteps}, sink, g));
    part.swing = readFloatMember(grid, "swing", kStraightSwing, sink, g);
    part.grooveEdited = readBoolMember(grid, "edited", false, sink, g) ? 1 : 0;
    part.accentAmount = 0.0f;
    if (const JsonValue* accent = objectMember(grid, "accent", sink, g)) {
        const std::string a = childPointer(g, "accent");
        part.accentAmount = readFloatMember(*accent, "amount", 0.0f, sink, a);
        part.accentEvery = static_cast<std::uint8_t>(
            readWholeMember(*accent, "every", {kMinGridSteps, kMaxGridSteps, kDefaultAccentEvery}, sink, a));
        part.accentCurve = readFloatMember(*accent, "curve", kDefaultAccentCurve, sink, a);
    }

    const JsonValue* voices = objectMember(grid, "voices", sink, g);
    if (voices == nullptr) return;
    const std::string voicesPointer = childPointer(pointer, "voices");
    for (const JsonMember& m : voices->members) {
        const std::string p = childPointer(voicesPointer, m.key);
        const int t = gridVoiceTrack(part, m.key, sink, p);
        if (t < 0) continue;
        Track& track = part.tracks[static_cast<std::size_t>(t)];
        if (m.value.kind != JsonKind::Object) {
            tellNotTaken(sink, p, m.value, "no steps");
            track.length = static_cast<std::uint16_t>(kMaxGridSteps);
            continue;
        }
        track.length = static_cast<std::uint16_t>(
            readWholeMember(m.value, "length", {kMinGridSteps, kMaxGridSteps, kMaxGridSteps}, sink, p));
        if (const JsonValue* steps = objectMember(m.value, "steps", sink, p))
            readVoiceSteps(*steps, track, trackSoundOrDefault(part, t), slots, sink, childPointer(p, "steps"));
    }
}

void placeNotesOnGrid(const Clip& clip, Part& part, std::span<const SampleSlot> slots,
                      Diagnostics* sink, std::string_view pointer) {
    clearGrid(part);
    part.length = static_cast<std::uint16_t>(
        roundClamped(clip.length / kBeatsPerPartStep, kMinGridSteps, kMaxGridSteps, kMaxGridSteps));
    part.accentAmount = 0.0f;
    part.grooveEdited = 1;
    part.swing = kStraightSwing;
    for (int t = 0; t < auditionTracks(part); ++t) {
        part.tracks[static_cast<std::size_t>(t)].length = part.length;
        part.tracks[static_cast<std::size_t>(t)].swing = -1.0f;
    }

    for (const SwingEntry& entry : clip.swing) {
        if (entry.keptRaw || entry.bar != 0) continue;
        const float percent = documentFloat((entry.amount - 0.5) * 200.0 + 50.0, kStraightSwing);
        if (entry.voice.empty()) {
            part.swing = percent;
        } else if (const int t = voiceIndexByName(part, entry.voice); t >= 0) {
            part.tracks[static_cast<std::size_t>(t)].swing = percent;
        }
    }

    const std::string notesPointer = childPointer(pointer, "notes");
    for (std::size_t i = 0; i < clip.notes.size(); ++i) {
        const ClipNote& note = clip.notes[i];
        if (note.keptRaw) continue;
        const std::string p = indexPointer(notesPointer, i);
        const int t = note.voice.empty() ? -1 : voiceIndexByName(part, note.voice);
        if (t < 0) {
            addWarning(sink, "audition-note-not-placed", p,
                       "The note names no voice of this kit; kept but not played");
            continue;
        }
        Track& track = part.tracks[static_cast<std::size_t>(t)];
        const double sb = stepBeatsForRate(track.rate);
        const double position = note.at / sb;
        // Outside (-1, 16) no step is nearest; the test also keeps huge and NaN times away
        // from the rounding.
        const long s = position > -1.0 && position < static_cast<double>(kMaxGridSteps) ? std::lround(position) : -1;
        if (s < 0 || s >= kMaxGridSteps || std::fabs(s * sb - note.at) > kOnStepTolerance) {
            addWarning(sink, "audition-note-not-placed", p,
                       "The note is not on a step of its voice's grid; kept but not played");
            continue;
        }
        Step& step = track.steps[static_cast<std::size_t>(s)];
        if (step.on != 0) {
            addWarning(sink, "audition-note-not-placed", p,
                       "Another note already holds this step; kept but not played");
            continue;
        }
        fillStepFromNote(note, step, trackSoundOrDefault(part, t), sb, slots, sink, p);
    }
}

bool readAudition(const JsonValue& audition, Project& project, Diagnostics* sink,
                  std::string_view pointer) {
    Diagnostics clipFindings;  // the clip reader's own findings stay here
    const std::optional<Clip> clip = readClip(audition, &clipFindings);
    if (!clip) {
        addWarning(sink, "audition-unreadable", std::string(pointer),
                   "The audition is not a clip; kept, and the groove starts empty");
        return false;
    }
    Part& part = project.part;
    for (const TempoEntry& entry : clip->tempo) {
        if (entry.keptRaw) continue;
        part.bpm = documentFloat(entry.bpm, part.bpm);
        break;
    }
    const std::uint64_t seed = clip->seed.value_or(0);
    part.seed = seed == kDefaultPartSeed ? 0 : seed;

    const std::string extensionId = stepsExtensionId();
    const JsonValue* ext = findJsonMember(audition, "ext");
    const JsonValue* steps = ext != nullptr ? findJsonMember(*ext, extensionId) : nullptr;
    // Extensions of another kind hold no grid: the notes are the groove, and the value stays for
    // as long as the groove is the one they gave.
    if (ext != nullptr && ext->kind != JsonKind::Object) {
        addWarning(sink, "wrong-type", childPointer(pointer, "ext"),
                   "Not a value this member takes (" + valueAsRead(*ext) + "); kept, and the notes are placed on the grid");
    }
    const std::span<const SampleSlot> slots = slotsInUse(project);
    const std::string gridPointer = childPointer(childPointer(pointer, "ext"), extensionId);
    if (steps != nullptr && steps->kind == JsonKind::Object) {
        const JsonValue* notes = findJsonMember(audition, "notes");
        const std::string fingerprint = notesFingerprint(notes != nullptr ? *notes : makeJsonArray());
        if (fingerprint == jsonStringOr(*steps, "notes", "")) {
            readStepGrid(*steps, part, slots, sink, gridPointer);
            return false;
        }
    }
    if (steps != nullptr) {
        addInfo(sink, "audition-notes-edited", childPointer(pointer, "notes"),
                "The notes changed since the step grid beside them was saved; the notes were "
                "placed on the grid");
        if (steps->kind == JsonKind::Object) tellGridVoicesKitLacks(*steps, part, sink, gridPointer);
    }
    placeNotesOnGrid(*clip, part, slots, sink, pointer);
    return true;
}

}  // namespace tavi::tm
