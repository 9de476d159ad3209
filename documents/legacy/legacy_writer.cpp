/*
 * Builds the text by hand, straight into one output stream: the project level opens the object and
 * calls the pattern writer, which calls the track and kit writers, which in turn write steps,
 * macros and sounds. No tree is built in between, so each function must leave the stream exactly
 * where the next one expects it, above all as to who writes the comma. Parameters are stored as
 * indexes but written as catalogue ids, so a machine kind travels down with every list that names
 * them. Counts are capped to their arrays before they are used, and many members at their neutral
 * value are left out.
 */
#include "documents/legacy/legacy_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string_view>

#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/machine_kind_names.h"
#include "engine/param_catalogue.h"

namespace tavi::tm {
namespace {

// Every number goes through std::to_chars rather than printf or the stream's
// own formatting: those follow the process locale, and a decimal comma or a
// thousands separator would make the text unreadable as JSON.
constexpr std::size_t kNumberBuffer = 32;
// Below this limit the cast to long long in numberText is exact and cannot overflow, since a
// double holds whole numbers exactly up to 2^53, about 9e15.
constexpr double kLargestPlainWhole = 1e15;  // from here on whole numbers take the exponent form
constexpr int kSignificantDigits = 6;
constexpr std::string_view kNull = "null";

// The view points into the caller's buffer, so it must be used before that buffer goes out of
// scope. The error code is not looked at because 32 characters hold any long long (20 at most) and
// any six-digit general form, such as -1.23457e-308.
std::string_view printed(char* buffer, std::to_chars_result result) {
    return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

// 120.0 gives 120, 0.1f widened to double gives 0.1, 1234567.5 gives 1.23457e+06 and 1e15 gives
// 1e+15. Values that agree to six significant digits give the same text, so a comparison of two
// texts does not see a smaller difference between fractions.
std::string_view numberText(double value, char (&buffer)[kNumberBuffer]) {
    // This has to come first: to_chars would print inf or nan, which JSON does not have.
    if (!std::isfinite(value)) return kNull;
    // Negative zero equals its own floor and is cast to 0, so it prints as 0 and not as -0.
    if (value == std::floor(value) && std::fabs(value) < kLargestPlainWhole)
        return printed(buffer, std::to_chars(buffer, buffer + kNumberBuffer, static_cast<long long>(value)));
    return printed(buffer, std::to_chars(buffer, buffer + kNumberBuffer, value, std::chars_format::general,
                                         kSignificantDigits));
}

void putNumber(std::ostream& out, double value) {
    char buffer[kNumberBuffer];
    const std::string_view text = numberText(value, buffer);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Takes the value as an integer all the way, so unlike putNumber it has no null case and no
// exponent form.
void putInteger(std::ostream& out, long long value) {
    char buffer[kNumberBuffer];
    const std::string_view text = printed(buffer, std::to_chars(buffer, buffer + kNumberBuffer, value));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A label (the text before a value: separator, key and colon), then the value.
void putNumber(std::ostream& out, std::string_view label, double value) {
    out << label;
    putNumber(out, value);
}

void putInteger(std::ostream& out, std::string_view label, long long value) {
    out << label;
    putInteger(out, value);
}

// One member line of a multi-line object that another member follows.
void putNumberLine(std::ostream& out, std::string_view label, double value) {
    putNumber(out, label, value);
    out << ",\n";
}

void putIntegerLine(std::ostream& out, std::string_view label, long long value) {
    putInteger(out, label, value);
    out << ",\n";
}

// Slice points always take six significant digits, also when whole.
void putSlice(std::ostream& out, float value) {
    // The difference from numberText shows from seven digits on: 1234567 becomes 1.23457e+06 here
    // but stays 1234567 there.
    char buffer[kNumberBuffer];
    const std::string_view text =
        std::isfinite(value) ? printed(buffer, std::to_chars(buffer, buffer + kNumberBuffer, static_cast<double>(value),
                                                             std::chars_format::general, kSignificantDigits))
                             : kNull;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The two-character escape of a byte, or nothing when the byte is copied as it is.
std::string_view escapeOf(char c) {
    // An empty result means "copy the byte". The bytes of a multi-byte UTF-8 character are all
    // 0x80 or above and so match no case here, which lets the text be walked byte by byte without
    // splitting a character.
    switch (c) {
        case '\\': return "\\\\";
        case '"': return "\\\"";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: return {};
    }
}

// Writes the text escaped, copying the runs between escapes in one go.
void putEscaped(std::ostream& out, std::string_view text) {
    // The first byte not yet written. For a"b the loop writes a, then the escaped quote, and moves
    // start to 2; the write after the loop adds b.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view escape = escapeOf(text[i]);
        if (escape.empty()) continue;
        out.write(text.data() + start, static_cast<std::streamsize>(i - start));
        out.write(escape.data(), static_cast<std::streamsize>(escape.size()));
        start = i + 1;
    }
    // Writes what follows the last escape, or the whole text when nothing needed one.
    out.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
}

// A text field between double quotes.
template <std::size_t N>
void putQuoted(std::ostream& out, const char (&field)[N]) {
    out << '"';
    putEscaped(out, fieldText(field));
    out << '"';
}

// The comma is always written, so this may only be used where another member is sure to follow, as
// "patterns" follows the project's name and "sounds" the kit's.
template <std::size_t N>
void putTextLine(std::ostream& out, std::string_view label, const char (&field)[N]) {
    out << label;
    putQuoted(out, field);
    out << ",\n";
}

void putParamId(std::ostream& out, MachineKind kind, int index) {
    const ParamInfo info = paramInfoAt(kind, index);
    out << '"';
    // An index for which the catalogue gives no id becomes an empty string, so the member still
    // has a value and the text stays valid JSON.
    if (info.id != nullptr) putEscaped(out, info.id);
    out << '"';
}

// " " before the first element of an inline list, ", " before the others.
const char* separator(bool first) { return first ? " " : ", "; }

// Items on one line: " " before the first, ", " before the others.
template <typename PutItem>
void putItems(std::ostream& out, std::size_t count, PutItem putItem) {
    for (std::size_t i = 0; i < count; ++i) {
        out << separator(i == 0);
        putItem(i);
    }
}

// A count field may hold more than its list has room for; only the list is written.
std::size_t capped(std::size_t count, std::size_t capacity) { return std::min(count, capacity); }

// The written "numTracks", the track loop, the comma after each track and the sound count all take
// the track count from here. If one of them used part.numTracks directly, a count above the
// capacity would make them disagree.
std::size_t tracksInUse(const Part& part) { return capped(part.numTracks, kTracksPerPart); }

// Tracks name their parameters in the catalogue of the sound they play; a
// track without a sound, or beyond the part, uses the drum machine's.
MachineKind writtenTrackKind(const Part& part, std::size_t track) {
    // Macro destinations pass their stored track number unchecked, so the bound is tested here
    // before the array is indexed.
    if (track >= kTracksPerPart) return MachineKind::Drum;
    const int sound = part.tracks[track].soundIndex;
    return sound >= 0 && static_cast<std::size_t>(sound) < kSoundsPerPart
               ? part.sounds[static_cast<std::size_t>(sound)].machine
               : MachineKind::Drum;
}

// Every sound a track in use plays, and the sounds before it, so that a
// read-back finds each track's sound at the same index.
std::size_t soundsWritten(const Part& part) {
    // The count starts at the number of tracks, so it never drops below that even when all tracks
    // share sound 0. Four tracks playing sounds 0, 1, 6 and 2 give 7: sounds 3 to 5 are written
    // only to keep sound 6 in its place.
    const std::size_t tracks = tracksInUse(part);
    std::size_t count = tracks;
    for (std::size_t t = 0; t < tracks; ++t) {
        const int sound = part.tracks[t].soundIndex;
        if (sound >= 0) count = std::max(count, static_cast<std::size_t>(sound) + 1);
    }
    // A sound index past the array raises the count too, so the cap is what keeps the kit loop
    // inside part.sounds.
    return capped(count, kSoundsPerPart);
}

// A value past the end takes the first name. The returned pointer is to a string literal, so it
// stays valid after the list itself is gone.
const char* nameAt(std::initializer_list<const char*> names, std::uint8_t value) {
    return value < names.size() ? names.begin()[value] : names.begin()[0];
}

// The position in the list is the stored number, so 4 is "square" and 9 falls back to "sine".
// Reordering the names would change what existing records are written as; the same holds for the
// two lists below.
const char* lfoShapeName(std::uint8_t shape) {
    return nameAt({"sine", "tri", "sawup", "sawdown", "square", "random"}, shape);
}

const char* lfoTrigName(std::uint8_t trig) { return nameAt({"free", "trig", "hold", "one", "half"}, trig); }

const char* layerModeName(std::uint8_t mode) { return nameAt({"velocity", "roundrobin", "velrr"}, mode); }

// The labels open with a comma because the value always follows the entry's "param".
constexpr std::string_view kDepthLabel = ", \"depth\": ";
constexpr std::string_view kValueLabel = ", \"value\": ";

// { "param": id, "<value key>": value } lists of locks, randomisations and routes.
template <typename Entry, std::size_t N, typename Value>
void putParamList(std::ostream& out, const std::array<Entry, N>& list, std::size_t count, MachineKind kind,
                  const char* firstSeparator, std::string_view valueLabel, Value Entry::*value) {
    // The first separator is a parameter because the layout differs: step lists pass an empty one
    // and begin [{, while track and sound lists pass a space and begin [ {. The member pointer
    // picks the field to write, so one function serves entries with a depth and entries with a
    // value.
    for (std::size_t i = 0; i < capped(count, N); ++i) {
        out << (i == 0 ? firstSeparator : ", ") << "{ \"param\": ";
        putParamId(out, kind, list[i].param);
        putNumber(out, valueLabel, list[i].*value);
        out << " }";
    }
}

// The LFOs or envelopes of a track that are on, on one line; `members` writes what follows
// each one's destination.
template <typename Modulator, std::size_t N, typename Members>
void putModulators(std::ostream& out, std::string_view key, const std::array<Modulator, N>& list, MachineKind kind,
                   Members members) {
    // The key and bracket are written only when the first modulator that is on turns up, so a list
    // with none leaves no trace. Those that are off are skipped without a placeholder: if only the
    // second is on, it is written as the first element.
    bool first = true;
    for (const Modulator& modulator : list) {
        if (modulator.on == 0) continue;
        if (first) out << "          \"" << key << "\": [";
        out << separator(first) << "{ \"dest\": ";
        first = false;
        putParamId(out, kind, modulator.dest);
        members(modulator);
        out << " }";
    }
    // The trailing comma is right because "steps" is written after these lists in every track.
    if (!first) out << " ],\n";
}

// Each member before "steps" ends with its own comma and line break, so optional ones can be left
// out freely. "steps" is always written, comes last and has no comma; a new member has to go
// before it.
void putTrack(std::ostream& out, const Part& part, std::size_t t) {
    const Track& track = part.tracks[t];
    const MachineKind kind = writtenTrackKind(part, t);
    out << "        {\n";
    if (track.id[0] != '\0') putTextLine(out, "          \"id\": ", track.id);
    // Integer fields go through double here and come out unchanged, as small whole values print in
    // plain digits: a sound index of -1 is written as -1.
    putNumberLine(out, "          \"soundIndex\": ", track.soundIndex);
    putNumberLine(out, "          \"length\": ", track.length);
    putNumberLine(out, "          \"gain\": ", track.gain);
    putNumberLine(out, "          \"pan\": ", track.pan);
    if (track.rate != 1) putNumberLine(out, "          \"rate\": ", track.rate);
    if (track.chromatic != 0) out << "          \"chromatic\": true,\n";
    // A negative swing is left out, while 0 is written, so the two stay distinct in the text.
    if (track.swing >= 0.0f) putNumberLine(out, "          \"swing\": ", track.swing);
    if (track.chokeGroup < kNoChokeGroup) putNumberLine(out, "          \"chokeGroup\": ", track.chokeGroup);
    putModulators(out, "lfos", track.lfos, kind, [&out](const TrackLfo& lfo) {
        putNumber(out, ", \"rate\": ", lfo.rate);
        out << ", \"shape\": \"" << lfoShapeName(lfo.shape) << '"';
        putNumber(out, ", \"depth\": ", lfo.depth);
        out << ", \"trig\": \"" << lfoTrigName(lfo.trig) << '"';
        // The division is written only while sync is on; a change to it with sync off does not
        // alter the text.
        if (lfo.sync != 0) putInteger(out, ", \"sync\": true, \"rateDiv\": ", lfo.rateDiv);
    });
    putModulators(out, "modEnvs", track.modEnvs, kind, [&out](const TrackModEnv& env) {
        putNumber(out, ", \"attack\": ", env.attack);
        putNumber(out, ", \"hold\": ", env.hold);
        putNumber(out, ", \"decay\": ", env.decay);
        putNumber(out, ", \"depth\": ", env.depth);
        if (env.sync != 0) {
            putInteger(out, ", \"sync\": true, \"atkDiv\": ", env.atkDiv);
            putInteger(out, ", \"decDiv\": ", env.decDiv);
        }
    });
    if (track.trackRandCount > 0) {
        out << "          \"trackRands\": [";
        putParamList(out, track.trackRands, track.trackRandCount, kind, " ", kDepthLabel, &ParamRand::depth);
        out << " ],\n";
    }
    out << "          \"steps\": [";
    bool first = true;
    // The whole step array is scanned, not just the track's length, so steps that are on beyond
    // the length are kept. Each is written with its own index: steps 0 and 4 give two elements
    // with "i" 0 and 4.
    for (std::size_t s = 0; s < kStepsPerTrack; ++s) {
        if (track.steps[s].on == 0) continue;
        out << separator(first);
        first = false;
        writeLegacyStep(out, track.steps[s], static_cast<int>(s), kind);
    }
    out << " ]\n";
    out << (t + 1 < tracksInUse(part) ? "        },\n" : "        }\n");
}

// The caller skips macros without destinations, so the list here has at least one element.
void putMacro(std::ostream& out, const Part& part, const Macro& macro) {
    out << "          { \"name\": ";
    putQuoted(out, macro.name);
    putNumber(out, ", \"value\": ", macro.value);
    out << ", \"dests\": [";
    putItems(out, capped(macro.destCount, kListCapacity), [&](std::size_t d) {
        const MacroDest& dest = macro.dests[d];
        putInteger(out, "{ \"track\": ", dest.track);
        out << ", \"param\": ";
        // A parameter index means something only within one machine's catalogue, so the id is
        // looked up for the destination's own track. Two destinations with the same index can
        // therefore carry different ids.
        putParamId(out, writtenTrackKind(part, dest.track), dest.param);
        putNumber(out, ", \"target\": ", dest.target);
        out << " }";
    });
    out << " ] }";
}

// A list of text fields on one line: [ "a", "b" ].
template <std::size_t N, std::size_t W>
void putTextList(std::ostream& out, const char (&fields)[N][W], std::size_t count) {
    out << '[';
    putItems(out, capped(count, N), [&](std::size_t i) { putQuoted(out, fields[i]); });
    out << " ]";
}

void putSampleSlot(std::ostream& out, const SampleSlot& slot) {
    out << "{ \"name\": ";
    putQuoted(out, slot.name);
    if (slot.tagCount > 0) {
        out << ", \"tags\": ";
        putTextList(out, slot.tags, slot.tagCount);
    }
    if (slot.sliceCount > 0) {
        out << ", \"slices\": [";
        putItems(out, capped(slot.sliceCount, kMaxSlices), [&](std::size_t i) { putSlice(out, slot.slices[i]); });
        out << " ]";
    }
    // Closing without a comma or line break lets putItems place the slots on one line.
    if (slot.src != 0) putInteger(out, ", \"src\": ", slot.src);
    out << " }";
}

}  // namespace

// Only the part comes from the caller; the project's name, version and sample slots are those of a
// fresh record. Steps are the only thing reset, so tempo, swing, track gain, pan and length, and
// the mute mask still count: changing one changes the snapshot.
std::string kitToLegacyJson(const Part& part) {
    std::unique_ptr<Project> project = makeProjectRecord();
    project->part = part;
    project->partCount = 1;
    // This runs on the copy, after the assignment. It resets all tracks, also those past the count
    // in use.
    for (Track& track : project->part.tracks) track.steps.fill(Step{});
    return writeLegacyProject(*project);
}

// The stream's own number formatting is never used, as numbers reach it already printed as
// characters, so its locale does not affect them.
std::string writeLegacyProject(const Project& project) {
    std::ostringstream out;
    out << "{\n";
    putTextLine(out, "  \"name\": ", project.name);
    if (project.version != 1) putIntegerLine(out, "  \"version\": ", project.version);
    if (project.author[0] != '\0') putTextLine(out, "  \"author\": ", project.author);
    out << "  \"patterns\": [\n";
    writeLegacyPattern(out, project.part);
    // The list closes without a comma because "samples" is optional and brings its own.
    out << "\n  ]";
    if (project.slotCount > 0) {
        out << ",\n  \"samples\": [";
        putItems(out, capped(project.slotCount, kSampleSlotCount),
                 [&](std::size_t i) { putSampleSlot(out, project.slots[i]); });
        out << " ]";
    }
    out << "\n}\n";
    // Calling str() on the moved stream lets the text be handed over instead of copied; the stream
    // is not used afterwards.
    return std::move(out).str();
}

// Up to the tracks, members end with a comma. After the kit this turns round and each optional
// member starts with one, so whichever is the last leaves no comma behind.
void writeLegacyPattern(std::ostream& out, const Part& part) {
    out << "    {\n";
    if (part.name[0] != '\0') putTextLine(out, "      \"name\": ", part.name);
    putNumberLine(out, "      \"bpm\": ", part.bpm);
    putNumberLine(out, "      \"swing\": ", part.swing);
    putNumberLine(out, "      \"length\": ", part.length);
    putNumberLine(out, "      \"numTracks\": ", static_cast<double>(tracksInUse(part)));
    writeLegacyTracks(out, part);
    out << ",\n";
    writeLegacyKit(out, part);
    // Written in every case, and as the number 1 or 0 rather than true or false; any non-zero
    // value becomes 1.
    out << ",\n      \"grooveEdited\": " << (part.grooveEdited != 0 ? '1' : '0');
    if (part.muteMask != 0) putInteger(out, ",\n      \"muteMask\": ", part.muteMask);
    // The interval and curve go out only together with an amount above zero. While the amount is
    // 0, changes to them do not show in the text.
    if (part.accentAmount > 0.0f) {
        putNumber(out, ",\n      \"accentAmount\": ", part.accentAmount);
        putInteger(out, ",\n      \"accentEvery\": ", part.accentEvery);
        putNumber(out, ",\n      \"accentCurve\": ", part.accentCurve);
    }
    out << "\n    }";
}

void writeLegacyTracks(std::ostream& out, const Part& part) {
    out << "      \"tracks\": [\n";
    for (std::size_t t = 0; t < tracksInUse(part); ++t) putTrack(out, part, t);
    out << "      ]";
}

void writeLegacyKit(std::ostream& out, const Part& part) {
    out << "      \"kit\": {\n";
    putTextLine(out, "        \"name\": ", part.kitName);
    if (part.kitVersion != 1) putIntegerLine(out, "        \"version\": ", part.kitVersion);
    if (part.kitAuthor[0] != '\0') putTextLine(out, "        \"author\": ", part.kitAuthor);
    if (part.kitTagCount > 0) {
        out << "        \"tags\": ";
        putTextList(out, part.kitTags, part.kitTagCount);
        out << ",\n";
    }
    out << "        \"sounds\": [\n";
    // Computed once, as both the loop and the comma after each sound depend on the same number.
    const std::size_t sounds = soundsWritten(part);
    for (std::size_t i = 0; i < sounds; ++i) {
        out << "          ";
        writeLegacySound(out, part.sounds[i]);
        out << (i + 1 < sounds ? ",\n" : "\n");
    }
    out << "        ]";

    // "sounds" closed without a comma, so the first macro with a destination writes the comma and
    // opens the list, and the bracket below is written only if that happened. A macro with no
    // destination is dropped with its name and value, and the later ones move up.
    bool first = true;
    for (const Macro& macro : part.macros) {
        if (macro.destCount == 0) continue;
        out << (first ? ",\n        \"macros\": [\n" : ",\n");
        first = false;
        putMacro(out, part, macro);
    }
    if (!first) out << "\n        ]";
    out << "\n      }";
}

void writeLegacySound(std::ostream& out, const Sound& sound) {
    out << "{ ";
    if (sound.id[0] != '\0') {
        out << "\"id\": ";
        putQuoted(out, sound.id);
        out << ", ";
    }
    out << "\"name\": ";
    putQuoted(out, sound.name);
    out << ", \"machine\": \"" << machineKindName(sound.machine) << "\", \"params\": {";
    // The smaller of the catalogue's count and the sound's array, so neither is read past its end.
    const std::size_t count = capped(paramCountForKind(sound.machine), kSoundParamCount);
    for (std::size_t i = 0; i < count; ++i) {
        const ParamInfo info = paramInfoAt(sound.machine, static_cast<int>(i));
        // Catalogue ids are plain lower-case words: as keys they go out as they are.
        out << separator(i == 0) << '"' << (info.id != nullptr ? info.id : "") << "\": ";
        putNumber(out, sound.params[i]);
    }
    out << " }";
    // The mode is written only along with zones; a sound without zones has no "layers" member at
    // all.
    if (sound.layers.zoneCount > 0) {
        out << ", \"layers\": { \"mode\": \"" << layerModeName(sound.layers.mode) << "\", \"zones\": [";
        putItems(out, capped(sound.layers.zoneCount, kLayerZones), [&](std::size_t z) {
            putInteger(out, "{ \"slot\": ", sound.layers.slot[z]);
            putInteger(out, ", \"velMax\": ", sound.layers.velMax[z]);
            out << " }";
        });
        out << " ] }";
    }
    if (sound.velDestCount > 0) {
        out << ", \"velDests\": [";
        putParamList(out, sound.velDests, sound.velDestCount, sound.machine, " ", kDepthLabel, &VelocityDest::depth);
        out << " ]";
    }
    out << " }";
}

// Whether the step is on is not checked here; putTrack filters before the call. The index is
// passed in because the caller knows the step's position in the track.
void writeLegacyStep(std::ostream& out, const Step& step, int index, MachineKind kind) {
    putInteger(out, "{ \"i\": ", index);
    putInteger(out, ", \"note\": ", step.note);
    putInteger(out, ", \"velocity\": ", step.velocity);
    putInteger(out, ", \"micro\": ", step.micro);
    putInteger(out, ", \"lengthTicks\": ", step.lengthTicks);
    if (step.slide != 0) out << ", \"slide\": true";
    if (step.muted != 0) out << ", \"muted\": true";
    if (step.lockCount > 0) {
        out << ", \"locks\": [";
        putParamList(out, step.locks, step.lockCount, kind, "", kValueLabel, &StepLock::value);
        out << ']';
    }
    if (step.randCount > 0) {
        out << ", \"rands\": [";
        putParamList(out, step.rands, step.randCount, kind, "", kDepthLabel, &ParamRand::depth);
        out << ']';
    }
    if (step.randVel > 0.0f) putNumber(out, ", \"randVel\": ", step.randVel);
    if (step.randTime > 0.0f) putNumber(out, ", \"randTime\": ", step.randTime);
    if (step.randPan > 0.0f) putNumber(out, ", \"randPan\": ", step.randPan);
    // The flag and the value share one label, so the pan value is written exactly when the lock is
    // on, also when it is 0.
    if (step.panLocked != 0) putNumber(out, ", \"panLocked\": true, \"panValue\": ", step.panValue);
    if (step.retrigCount > 0) {
        putInteger(out, ", \"retrig\": { \"count\": ", step.retrigCount);
        putInteger(out, ", \"rateTicks\": ", step.rateTicks);
        putInteger(out, ", \"velCurve\": ", step.velCurve);
        out << " }";
    }
    out << " }";
}

// Uses the same escape table as putEscaped, so both give the same result, and adds no surrounding
// quotes.
std::string escapeLegacyString(const std::string& text) {
    std::string escaped;
    // A lower bound, since escaping only lengthens the text: a"b grows from three characters to
    // four.
    escaped.reserve(text.size());
    for (const char c : text) {
        const std::string_view escape = escapeOf(c);
        if (escape.empty()) {
            escaped += c;
        } else {
            escaped += escape;
        }
    }
    return escaped;
}

std::string formatLegacyNumber(double value) {
    char buffer[kNumberBuffer];
    // The text is copied into a string because the view points into the local buffer.
    return std::string(numberText(value, buffer));
}

}  // namespace tavi::tm
