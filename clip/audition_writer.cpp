/*
 * Turns a part's step grid into timed notes and packs both into one clip object. writeAudition
 * fills a Clip, has gridToNotes expand each track's steps into notes, sorts them and serialises
 * the result with writeClip. The exact grid goes beside the notes under "ext", together with a
 * fingerprint taken from the notes as written, so that step can only follow writeClip. The lock
 * and randomisation helpers serve both forms: notes carry values scaled for playing, the grid
 * carries them as stored.
 */
#include "clip/audition_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "clip/audition_format.h"
#include "clip/clip.h"
#include "clip/clip_document.h"
#include "clip/fixed_text.h"
#include "clip/notes_fingerprint.h"
#include "clip/param_values.h"
#include "engine/param_catalogue.h"
#include "engine/sequencer/step_timing.h"
#include "storage/json/extension_id.h"

namespace tavi::tm {

namespace {

constexpr const char* kPluginId = "tavimorra";
constexpr std::int32_t kFormatVersion = 1;
constexpr const char* kStepsExtensionName = "com.tavimorra.steps";
constexpr std::int32_t kStepsExtensionVersion = 1;
constexpr const char* kClipGrid = "1/16";
// Notes must start before the clip's end; the margin keeps a hit computed a hair short of the
// end (3 x 1/3 beat) from wrapping round as a first beat.
constexpr double kEndMargin = 1e-9;
// A retrig's rateTicks counts 24ths of the track's own step, so 12 ticks is half a step at any
// track rate.
constexpr double kRetrigTicksPerStep = 24.0;
constexpr double kRetrigCurveScale = 128.0;

// The swing grid of each track rate: the rate's step as a fraction of a whole note.
constexpr std::array<const char*, 6> kRateGrids{"1/8", "1/16", "1/32", "1/12", "1/24", "1/48"};

const char* rateGrid(std::uint8_t rate) {
    // An unknown rate plays sixteenths, so its swing is on the sixteenth grid too.
    return rate < kRateGrids.size() ? kRateGrids[rate] : kClipGrid;
}

// The velocity factor the part's accent gives step `index`.
double accentGain(const Part& part, int index) {
    // The negated test also turns away NaN, and a zero accentEvery has to leave here because it is
    // the divisor of the modulo below.
    if (!(part.accentAmount > 0.0f) || part.accentEvery == 0) return 1.0;
    // Capping the amount at 1 keeps the gain of unaccented steps from going below zero.
    const double amount = std::min(1.0, static_cast<double>(part.accentAmount));
    const double curve = std::clamp(static_cast<double>(part.accentCurve), 0.0, 1.0);
    // The curve shares the accent between lifting the accented steps and lowering the others.
    // Amount 0.5 with curve 0.5 gives 1.25 and 0.75; curve 1 gives 1.5 and 1.0; curve 0 gives 1.0
    // and 0.5.
    return index % part.accentEvery == 0 ? 1.0 + amount * curve : 1.0 - amount * (1.0 - curve);
}

// The velocity factor of repeat j of n along the step's retrig curve.
double retrigGain(const Step& step, int j, int n) {
    const double c = step.velCurve / kRetrigCurveScale;
    // Needs n of at least 2, since n - 1 divides; gridToNotes calls this only for more than one
    // hit.
    const double t = static_cast<double>(j) / (n - 1);
    // A positive curve rises to full velocity, a negative one falls from it. With three hits, c =
    // 0.5 gives 0.5, 0.75, 1 and c = -0.5 gives 1, 0.75, 0.5.
    return std::clamp(c >= 0.0 ? 1.0 - (1.0 - t) * c : 1.0 + c * t, 0.0, 1.0);
}

// The lists of a step hold at most eight entries, whatever their counts claim.
int listSize(std::uint8_t count) { return std::min<int>(count, static_cast<int>(kListCapacity)); }

// The id that names a parameter in documents; empty for an index no parameter has.
std::string_view paramId(const Sound& sound, int param) {
    // A string_view must not be built from a null pointer, so the missing id becomes an empty view
    // that callers test for.
    const char* id = paramInfoAt(sound.machine, param).id;
    return id != nullptr ? std::string_view(id) : std::string_view();
}

// Parameter id to value of the step's locks. A lock on no parameter has no id to be written
// under and is left out.
std::vector<JsonMember> lockValues(const Step& step, const Sound& sound,
                                   std::span<const SampleSlot> slots) {
    std::vector<JsonMember> values;
    for (int i = 0; i < listSize(step.lockCount); ++i) {
        const StepLock& lock = step.locks[static_cast<std::size_t>(i)];
        const std::string_view id = paramId(sound, lock.param);
        if (!id.empty()) setMemberIn(values, id, writeParamValue(sound, lock.param, lock.value, slots));
    }
    return values;
}

// Parameter id to depth of the step's randomisations, each depth times `scale`.
std::vector<JsonMember> randDepths(const Step& step, const Sound& sound, float scale) {
    // The notes pass kNoteRandomScale as `scale`; the grid passes 1 and so keeps the stored
    // depths.
    std::vector<JsonMember> values;
    for (int i = 0; i < listSize(step.randCount); ++i) {
        const ParamRand& rand = step.rands[static_cast<std::size_t>(i)];
        const std::string_view id = paramId(sound, rand.param);
        if (!id.empty()) setMemberIn(values, id, makeJsonFloat(rand.depth * scale));
    }
    return values;
}

JsonValue objectOf(std::vector<JsonMember>&& members) {
    JsonValue object = makeJsonObject();
    object.members = std::move(members);
    return object;
}

// A swing entry from the first bar on; no voice swings the whole clip.
SwingEntry swingEntry(const char* grid, float percent, std::string_view voice) {
    SwingEntry entry;
    entry.grid = grid;
    entry.amount = swingAmountFromPercent(percent);
    entry.voice = std::string(voice);
    return entry;
}

bool hasRandomness(const Step& step) {
    return step.randVel > 0.0f || step.randTime > 0.0f || step.randPan > 0.0f || step.randCount > 0;
}

// Builds the note of a step's first hit. gridToNotes copies it for every repeat and changes only
// time and velocity, so nudge, tune, locks and randomness are the same for all hits of a step.
// `at` is the plain grid time; micro timing stays apart in the nudge.
ClipNote baseNote(const Part& part, const Track& track, const Sound& sound, int index,
                  double at, double stepBeats, std::span<const SampleSlot> slots) {
    const Step& step = track.steps[static_cast<std::size_t>(index)];
    ClipNote note;
    note.at = at;
    note.voice = std::string(fixedText(track.id));
    note.nudge = step.micro / kMicroPerStep * stepBeats;
    // An accent can lift the product above full scale: velocity 127 with a gain of 1.25 is held at
    // 1.0, while velocity 100 becomes about 0.98.
    note.vel = std::clamp(step.velocity / 127.0 * accentGain(part, index), 0.0, 1.0);
    // Only the four machines know how to play a note other than their own pitch.
    const bool tunable = static_cast<std::uint8_t>(sound.machine) <= static_cast<std::uint8_t>(MachineKind::Drum);
    // The tune is an offset from the centre note, so a step three notes above it gets 3. At the
    // centre the note keeps its default tune.
    if (track.chromatic != 0 && tunable && step.note != kCentreNote)
        note.tune = static_cast<double>(step.note) - kCentreNote;
    note.slide = step.slide != 0;
    note.set = lockValues(step, sound, slots);
    if (step.panLocked != 0) {
        NoteExpression pan;
        pan.kind = NoteExpression::kConstant;
        pan.value = step.panValue;
        setNoteExpression(note.expr, "pan", std::move(pan));
    }
    if (hasRandomness(step)) {
        NoteRandom rand;
        rand.vel = step.randVel;
        // Scaled by the step's length in beats, like the nudge, so the spread follows the track's
        // rate.
        rand.nudge = step.randTime * kNoteRandomScale * stepBeats;
        if (step.randPan > 0.0f) rand.pan = step.randPan;
        rand.params = randDepths(step, sound, static_cast<float>(kNoteRandomScale));
        note.rand = std::move(rand);
    }
    return note;
}

}  // namespace

// Built from the same two constants that writeAudition declares, so the key under "ext" and the
// declared extension cannot drift apart.
std::string stepsExtensionId() {
    return formatExtensionId(ExtensionId{kStepsExtensionName, kStepsExtensionVersion});
}

// The percent range maps onto the middle half of the amount range: 0 gives 0.25, 66 gives 0.58 and
// 100 gives 0.75.
double swingAmountFromPercent(double percent) { return (percent - 50.0) / 200.0 + 0.5; }

// The reference points into `part` unless the fallback is returned, so it must not outlive the
// part.
const Sound& trackSoundOrDefault(const Part& part, int track) {
    static const Sound fallback = [] {
        Sound sound{};
        resetSound(sound, MachineKind::Drum);
        return sound;
    }();
    if (track < 0 || track >= static_cast<int>(kTracksPerPart)) return fallback;
    // The unsigned cast turns a negative index into a large one, so the single upper bound below
    // covers both ends.
    const auto index = static_cast<std::uint8_t>(part.tracks[static_cast<std::size_t>(track)].soundIndex);
    return index < kSoundsPerPart ? part.sounds[index] : fallback;
}

// Appends in the track's own order and leaves earlier entries alone; writeAudition sorts once all
// tracks are in.
void gridToNotes(const Part& part, int track, std::span<const SampleSlot> slots, double clipBeats,
                 std::vector<ClipNote>& notes) {
    if (track < 0 || track >= static_cast<int>(kTracksPerPart)) return;
    const Track& t = part.tracks[static_cast<std::size_t>(track)];
    // A length past the 16 stored steps loops over the stored ones, as the sequencer plays it.
    const int loop = trackLoopLength(t);
    // A zero loop would be a zero divisor in the modulo below. A muted track gives no notes,
    // though writeStepGrid still stores its steps.
    if (loop == 0 || ((part.muteMask >> track) & 1) != 0) return;
    const double sb = stepBeatsForRate(t.rate);
    const double end = clipBeats - kEndMargin;
    if (!(end > 0.0)) return;
    const Sound& sound = trackSoundOrDefault(part, track);

    // k counts steps through the whole clip and s finds the stored one. With 0.25-beat steps, a
    // 4-beat clip and a loop of 12, k runs from 0 to 15 and the last four play steps 0 to 3 again.
    // Multiplying instead of adding up keeps rounding errors from growing.
    for (long k = 0; k * sb < end; ++k) {
        const int s = static_cast<int>(k % loop);
        const Step& step = t.steps[static_cast<std::size_t>(s)];
        if (step.on == 0 || step.muted != 0 || step.velocity == 0) continue;
        const ClipNote base = baseNote(part, t, sound, s, k * sb, sb, slots);
        // The count includes the first hit, so 0 and 1 both play once.
        const int n = std::max<int>(step.retrigCount, 1);
        // Six ticks on a 0.25-beat step is 0.0625 beats. Repeats may run on past their step: eight
        // hits at that spacing span 0.4375 beats.
        const double spacing = step.rateTicks / kRetrigTicksPerStep * sb;
        for (int j = 0; j < n; ++j) {
            const double at = base.at + j * spacing;
            if (!(at < end)) break;  // later repeats are later still
            ClipNote repeat = base;
            repeat.at = at;
            // The curve scales a velocity that already holds the accent.
            if (n > 1) repeat.vel = retrigGain(step, j, n) * base.vel;
            notes.push_back(std::move(repeat));
        }
    }
}

// Writes raw step values, not the scaled ones of baseNote. Velocity is always present; other
// members appear only when they differ from the step's resting value.
JsonValue writeStep(const Step& step, const Sound& sound, std::span<const SampleSlot> slots) {
    JsonValue out = makeJsonObject();
    setJsonMember(out, "velocity", makeJsonNumber(step.velocity));
    if (step.note != kCentreNote) setJsonMember(out, "note", makeJsonNumber(step.note));
    if (step.micro != 0) setJsonMember(out, "micro", makeJsonNumber(step.micro));
    if (step.lengthTicks != 1) setJsonMember(out, "length", makeJsonNumber(step.lengthTicks));
    if (step.muted != 0) setJsonMember(out, "muted", makeJsonBool(true));
    if (step.slide != 0) setJsonMember(out, "slide", makeJsonBool(true));
    if (auto locks = lockValues(step, sound, slots); !locks.empty())
        setJsonMember(out, "locks", objectOf(std::move(locks)));
    if (auto rands = randDepths(step, sound, 1.0f); !rands.empty())
        setJsonMember(out, "rands", objectOf(std::move(rands)));
    if (step.randVel > 0.0f) setJsonMember(out, "randVel", makeJsonFloat(step.randVel));
    if (step.randTime > 0.0f) setJsonMember(out, "randTime", makeJsonFloat(step.randTime));
    if (step.randPan > 0.0f) setJsonMember(out, "randPan", makeJsonFloat(step.randPan));
    if (step.panLocked != 0) setJsonMember(out, "pan", makeJsonFloat(step.panValue));
    // A count of 1 is written although it plays like 0, so the grid keeps the two apart.
    if (step.retrigCount != 0) {
        JsonValue retrig = makeJsonObject();
        setJsonMember(retrig, "count", makeJsonNumber(step.retrigCount));
        setJsonMember(retrig, "rate", makeJsonNumber(step.rateTicks));
        setJsonMember(retrig, "curve", makeJsonNumber(step.velCurve));
        setJsonMember(out, "retrig", std::move(retrig));
    }
    return out;
}

// Keeps what the notes lose: muted steps and tracks, steps of velocity 0, and steps beyond the
// track's length. Steps that are off are left out with their settings.
JsonValue writeStepGrid(const Part& part, std::span<const SampleSlot> slots) {
    JsonValue out = makeJsonObject();
    setJsonMember(out, "length", makeJsonNumber(part.length));
    setJsonMember(out, "swing", makeJsonFloat(part.swing));
    setJsonMember(out, "edited", makeJsonBool(part.grooveEdited != 0));
    // The same condition as in accentGain: without an amount the accent has no effect.
    if (part.accentAmount > 0.0f) {
        JsonValue accent = makeJsonObject();
        setJsonMember(accent, "amount", makeJsonFloat(part.accentAmount));
        setJsonMember(accent, "every", makeJsonNumber(part.accentEvery));
        setJsonMember(accent, "curve", makeJsonFloat(part.accentCurve));
        setJsonMember(out, "accent", std::move(accent));
    }
    JsonValue voices = makeJsonObject();
    for (int t = 0; t < auditionTracks(part); ++t) {
        const Track& track = part.tracks[static_cast<std::size_t>(t)];
        const Sound& sound = trackSoundOrDefault(part, t);
        JsonValue steps = makeJsonObject();
        for (std::size_t s = 0; s < track.steps.size(); ++s) {
            // The key is the zero-based step index as text, so gaps between the steps survive.
            if (track.steps[s].on != 0)
                setJsonMember(steps, std::to_string(s), writeStep(track.steps[s], sound, slots));
        }
        JsonValue voice = makeJsonObject();
        setJsonMember(voice, "length", makeJsonNumber(track.length));
        setJsonMember(voice, "steps", std::move(steps));
        setJsonMember(voices, fixedText(track.id), std::move(voice));
    }
    setJsonMember(out, "voices", std::move(voices));
    return out;
}

JsonValue writeAudition(const Part& part, std::span<const SampleSlot> slots) {
    Clip clip;
    clip.plugin = kPluginId;
    clip.formatVersion = kFormatVersion;
    clip.seed = effectiveSeed(part);
    // This length also bounds gridToNotes, so shorter tracks loop until they fill it.
    clip.length = part.length * kBeatsPerPartStep;
    clip.grid = kClipGrid;
    clip.tempo.emplace_back().bpm = part.bpm;
    clip.meter.emplace_back();  // 4/4 from the start
    if (part.swing != kStraightSwing) clip.swing.push_back(swingEntry(kClipGrid, part.swing, {}));

    for (int t = 0; t < auditionTracks(part); ++t) {
        const Track& track = part.tracks[static_cast<std::size_t>(t)];
        const std::string_view id = fixedText(track.id);
        setMemberIn(clip.voices, id, makeJsonStringCopy(fixedText(trackSoundOrDefault(part, t).name)));
        // A negative track swing means the part's swing applies. A track off rate 1 needs its own
        // entry even then, because the clip-wide entry lies on the sixteenth grid: rate 2 under a
        // part swing of 60 gets "1/32" at 0.55.
        if (track.swing >= 0.0f || track.rate != 1) {
            const float percent = track.swing >= 0.0f ? track.swing : part.swing;
            clip.swing.push_back(swingEntry(rateGrid(track.rate), percent, id));
        }
        gridToNotes(part, t, slots, clip.length, clip.notes);
    }
    sortNotesByTime(clip.notes);
    // Declared by hand, because the steps object joins the JSON only after writeClip has written
    // the extension list.
    clip.extensions.push_back(ExtensionId{kStepsExtensionName, kStepsExtensionVersion});

    JsonValue audition = writeClip(clip);
    JsonValue grid = writeStepGrid(part, slots);
    const JsonValue* notes = findJsonMember(audition, "notes");
    // Taken from the serialised notes, the form a reader finds in the document. `notes` points
    // into `audition`, so it has to be used before "ext" is added, which may move the members.
    const std::string fingerprint = notesFingerprint(notes != nullptr ? *notes : makeJsonArray());
    grid.members.insert(grid.members.begin(), JsonMember{"notes", makeJsonString(std::string(fingerprint))});
    JsonValue ext = makeJsonObject();
    setJsonMember(ext, stepsExtensionId(), std::move(grid));
    setJsonMember(audition, "ext", std::move(ext));
    return audition;
}

}  // namespace tavi::tm
