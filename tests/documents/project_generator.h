/*
 * Produces random but reproducible projects for tests that need varied, valid input. make() fills
 * the sample slots first, then creates sounds as tracks ask for them, settles the ids, and only
 * then draws the track contents and macros, which depend on those sounds. All randomness comes
 * from the one generator rng_, so adding, removing or reordering a draw changes everything drawn
 * after it for the same seed. Parameter values go through value(), which replaces them with what
 * their written form reads back as, so that a later save and load can be compared exactly.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "clip/param_values.h"
#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/edits/unique_ids.h"
#include "engine/factory/factory_samples.h"
#include "engine/param_catalogue.h"

namespace tavi::tm::testing {

/// Builds random projects in the form a save produces: unique ids of at most 23 bytes, sounds
/// numbered in the order tracks first use them, values the format carries as they are (a
/// parameter's value is what reading its written form gives back). Whatever a record holds
/// past its counts keeps the defaults of a fresh record.
class ProjectGenerator {
public:
    // The seed fixes the whole series of projects, not a single one: each make() continues where
    // the last stopped, so to get the third project of a seed again, call make() three times.
    explicit ProjectGenerator(std::uint32_t seed) : rng_(seed) {}

    /// A project and the sample references a save would pass for it.
    std::unique_ptr<Project> make(std::vector<std::string>& refs) {
        std::unique_ptr<Project> project = makeProjectRecord();
        Project& p = *project;
        // Must come before any sound: value() passes slotsInUse(p) to the writing and reading of
        // parameters, so the slot count has to be final by then.
        makeSlots(p, refs);
        Part& part = p.part;
        part.numTracks = static_cast<std::uint8_t>(between(1, 8));
        int soundsUsed = 0;
        for (int t = 0; t < part.numTracks; ++t) {
            Track& track = part.tracks[static_cast<std::size_t>(t)];
            // With two sounds made so far the pick is -1, 0, 1 or 2: none, one of the two shared
            // with an earlier track, or a new one at index 2. A new sound always takes the next
            // free index, which keeps the sounds in order of first use; eight tracks make at most
            // eight.
            const int pick = between(-1, soundsUsed);  // -1 none, soundsUsed a new sound
            track.soundIndex = static_cast<std::int8_t>(pick);
            if (pick == soundsUsed) makeSound(p, part.sounds[static_cast<std::size_t>(soundsUsed++)]);
            if (chance(0.7)) copyToField(track.id, text(12));
        }
        // Waits until all tracks and sounds have had their turn, because text(12) may give an
        // empty or repeated id and some records are given none.
        assignUniqueIds(part);
        for (int t = 0; t < part.numTracks; ++t) makeTrack(p, t);
        for (Macro& macro : part.macros) makeMacro(p, macro);
        copyToField(part.kitName, text(60));
        copyToField(part.kitAuthor, chance(0.5) ? text(10) : "");
        part.kitTagCount = static_cast<std::uint8_t>(between(0, 8));
        for (int i = 0; i < part.kitTagCount; ++i) copyToField(part.kitTags[i], text(8));
        part.kitVersion = static_cast<std::uint16_t>(chance(0.5) ? 1 : between(0, 65535));
        copyToField(part.name, chance(0.5) ? text(10) : "");
        part.length = static_cast<std::uint16_t>(between(1, 16));
        part.swing = chance(0.5) ? 50.0f : real(50, 75);
        part.grooveEdited = static_cast<std::uint8_t>(between(0, 1));
        // Every and curve travel only with an accent; without one they keep a fresh part's values.
        if (chance(0.5)) {
            // The lower bound of 0.01 keeps the accent from being 0, which would count as having
            // none while every and curve were set.
            part.accentAmount = real(0.01f, 1);
            part.accentEvery = static_cast<std::uint8_t>(between(1, 16));
            part.accentCurve = real(0, 1);
        }
        part.bpm = real(60, 200);
        // Zero is drawn on purpose, since word() would practically never return it.
        part.seed = chance(0.3) ? 0 : word();
        copyToField(p.name, text(20));
        copyToField(p.author, chance(0.5) ? text(10) : "");
        p.version = static_cast<std::uint16_t>(chance(0.5) ? 1 : between(0, 65535));
        p.seed = chance(0.3) ? 0 : word();
        return project;
    }

private:
    std::mt19937 rng_;

    // Both ends are included, and lo must not exceed hi.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    // Two 32-bit draws fill the 64 bits. Such values mostly lie above 2^53, where a double no
    // longer holds every integer, so a seed that passed through a double would usually come back
    // changed.
    std::uint64_t word() { return (std::uint64_t{rng_()} << 32) | rng_(); }

    // Text of up to `maxBytes` bytes that also holds the characters JSON and JSON pointers
    // treat specially, and two- and three-byte UTF-8.
    std::string text(int maxBytes) {
        static const char* const pieces[] = {"a", "B", "7", " ", "/", "~", "\"", "\\", "\t", "é", "€", ":"};
        std::string out;
        // Pieces are appended whole, so a UTF-8 sequence is never split. The length is checked
        // before a piece is added, so the last one can pass n by up to two bytes: with n at 12,
        // eleven bytes plus "€" make 14.
        const int n = between(0, maxBytes);
        while (static_cast<int>(out.size()) < n) out += pieces[between(0, 11)];
        return out;
    }

    void makeSlots(Project& p, std::vector<std::string>& refs) {
        p.slotCount = static_cast<std::uint8_t>(between(0, 64));
        // Replaces whatever the caller passed; afterwards refs[s] belongs to slot s, and there is
        // one entry for each slot in use.
        refs.assign(p.slotCount, std::string());
        for (int s = 0; s < p.slotCount; ++s) {
            SampleSlot& slot = p.slots[static_cast<std::size_t>(s)];
            std::string name = text(30);
            // text() returns an empty string when it draws length 0; a slot in use gets a name in
            // any case.
            if (name.empty()) name = "x";
            copyToField(slot.name, name);
            slot.tagCount = static_cast<std::uint8_t>(between(0, 8));
            for (int i = 0; i < slot.tagCount; ++i) copyToField(slot.tags[i], text(8));
            slot.sliceCount = static_cast<std::uint16_t>(between(0, 64));
            for (int i = 0; i < slot.sliceCount; ++i) slot.slices[static_cast<std::size_t>(i)] = real(0, 1);
            slot.src = static_cast<std::uint8_t>(between(0, 4));
            if (chance(0.5)) {
                copyToField(slot.factoryKey, "f" + std::to_string(s) + ".wav");
                refs[static_cast<std::size_t>(s)] = factoryRefFor(slot.factoryKey);
            } else {
                // The reference is one hex digit repeated 64 times. As the digit is s % 16, slots
                // 3 and 19 name the same asset when both take this branch, which covers assets
                // shared between slots.
                refs[static_cast<std::size_t>(s)] = "asset:" + std::string(64, "0123456789abcdef"[s % 16]);
            }
        }
        assignUniqueSampleIds(p);
    }

    // A value of the parameter, then passed through its written form as a save and load would.
    float value(const Project& p, const Sound& sound, int index) {
        // A choice gets whole steps from its minimum, both ends included: a range of 0 to 3 gives
        // 0, 1, 2 or 3. Other kinds get any value in the range.
        const ParamInfo info = paramInfoAt(sound.machine, index);
        float v = info.kind == paramChoice
                      ? info.minValue + static_cast<float>(between(0, static_cast<int>(info.maxValue - info.minValue)))
                      : real(info.minValue, info.maxValue);
        // A parameter that names a sample gets a slot number instead, either plain or divided by
        // 63, so slot 21 becomes 0.333. The number may lie at or past slotCount, so references to
        // unused slots occur too.
        if (paramSampleRefKind(sound, index) == kSlotIndexRef) v = static_cast<float>(between(0, 63));
        if (paramSampleRefKind(sound, index) == kScaledSlotRef) v = static_cast<float>(between(0, 63)) / 63.0f;
        // Writing can round a value or change its form. Keeping the value read back, not the one
        // drawn, stops that first rounding from showing up as a difference later.
        const JsonValue written = writeParamValue(sound, index, v, slotsInUse(p));
        float read = v;
        EXPECT_TRUE(readParamValue(sound, index, written, slotsInUse(p), read));
        return read;
    }

    // Distinct parameter indices of the sound's catalogue.
    std::vector<int> params(const Sound& sound, int count) {
        // Shuffling the full list and cutting it gives indices without repeats. The count must not
        // exceed the catalogue's size, or resize() would append zeros and repeat index 0.
        std::vector<int> all(paramCountForKind(sound.machine));
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        std::shuffle(all.begin(), all.end(), rng_);
        all.resize(static_cast<std::size_t>(count));
        return all;
    }

    void makeSound(const Project& p, Sound& sound) {
        resetSound(sound, static_cast<MachineKind>(between(0, 3)));
        copyToField(sound.name, text(50));
        if (chance(0.7)) copyToField(sound.id, text(12));
        // Types first: whether a knob names a sample depends on them.
        for (int round = 0; round < 2; ++round) {
            // Only the machine's own parameters are drawn; those behind them stay as resetSound
            // left them.
            for (int i = 0; i < static_cast<int>(paramCountForKind(sound.machine)); ++i)
                sound.params[static_cast<std::size_t>(i)] = value(p, sound, i);
        }
        sound.velDestCount = static_cast<std::uint8_t>(between(0, 8));
        const std::vector<int> routes = params(sound, sound.velDestCount);
        for (int r = 0; r < sound.velDestCount; ++r)
            sound.velDests[static_cast<std::size_t>(r)] = {static_cast<std::uint8_t>(routes[static_cast<std::size_t>(r)]), real(-1, 1)};
        sound.layers.zoneCount = static_cast<std::uint8_t>(between(0, 8));
        // Without zones the format has no "layers", so no mode either.
        sound.layers.mode = static_cast<std::uint8_t>(sound.layers.zoneCount > 0 ? between(0, 2) : 0);
        for (int z = 0; z < sound.layers.zoneCount; ++z) {
            sound.layers.slot[static_cast<std::size_t>(z)] = static_cast<std::uint8_t>(between(0, 63));
            // Each zone's limit is drawn on its own, so the limits need not rise from zone to
            // zone.
            sound.layers.velMax[static_cast<std::size_t>(z)] = static_cast<std::uint8_t>(between(0, 127));
        }
    }

    void makeTrack(Project& p, int t) {
        Part& part = p.part;
        Track& track = part.tracks[static_cast<std::size_t>(t)];
        // A track without a sound holds -1, which becomes 255 as an unsigned byte, so the single
        // comparison below also catches that case.
        const auto soundIndex = static_cast<std::uint8_t>(track.soundIndex);
        // Gives a track without a sound a catalogue to draw its modulation targets and locks from.
        // It has to outlive the reference to it, so it is declared at function level.
        Sound fallback;
        resetSound(fallback, MachineKind::Drum);
        const Sound& sound = soundIndex < kSoundsPerPart ? part.sounds[soundIndex] : fallback;
        track.length = static_cast<std::uint16_t>(between(1, 16));
        track.rate = static_cast<std::uint8_t>(between(0, 5));
        track.chromatic = static_cast<std::uint8_t>(between(0, 1));
        track.swing = chance(0.5) ? -1.0f : real(50, 80);  // the range of the swing control
        track.gain = real(0, 2);
        track.pan = real(-1, 1);
        track.chokeGroup = static_cast<std::uint8_t>(chance(0.5) ? kNoChokeGroup : between(0, 7));
        // Bit t stands for track t: muting tracks 0 and 2 gives 5. The bits are added to the mask,
        // so earlier tracks keep theirs.
        if (chance(0.3)) part.muteMask = static_cast<std::uint8_t>(part.muteMask | (1u << t));
        for (TrackLfo& lfo : track.lfos) {
            if (chance(0.5)) continue;
            // The values are positional and must follow the order of the fields. The last one,
            // rateDiv, stays at 5 unless the LFO is synced.
            lfo = {1, static_cast<std::uint8_t>(params(sound, 1)[0]), real(0.01f, 50),
                   static_cast<std::uint8_t>(between(0, 5)), real(-1, 1), static_cast<std::uint8_t>(between(0, 4)),
                   static_cast<std::uint8_t>(between(0, 1)), 5};
            if (lfo.sync) lfo.rateDiv = static_cast<std::uint8_t>(between(0, 9));
        }
        for (TrackModEnv& env : track.modEnvs) {
            if (chance(0.5)) continue;
            // The divisions stay at 2 and 5 for an envelope that is not synced; only a synced one
            // draws its own.
            env = {1, static_cast<std::uint8_t>(params(sound, 1)[0]), real(0, 8), real(0, 8), real(0, 16),
                   real(-1, 1), static_cast<std::uint8_t>(between(0, 1)), 2, 5};
            if (env.sync) {
                env.atkDiv = static_cast<std::uint8_t>(between(0, 9));
                env.decDiv = static_cast<std::uint8_t>(between(0, 9));
            }
        }
        track.trackRandCount = static_cast<std::uint8_t>(between(0, 8));
        const std::vector<int> rands = params(sound, track.trackRandCount);
        for (int i = 0; i < track.trackRandCount; ++i)
            track.trackRands[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(rands[static_cast<std::size_t>(i)]), real(0.01f, 1)};
        const double density = chance(0.1) ? 0.0 : real(0.2f, 1.0f);  // some tracks stay empty
        // Goes over all steps, also those behind track.length, so a short track can still carry
        // steps that a save must keep.
        for (Step& step : track.steps) {
            if (chance(density)) makeStep(p, sound, step);
        }
    }

    // A step switched on, with the settings an edit can give it. What the format leaves out
    // stays at the defaults: the pan of an unlocked step, retrig spacing and curve without a
    // count, randomness of 0. Velocity 0 and muted steps give no note but stay in the grid.
    void makeStep(const Project& p, const Sound& sound, Step& step) {
        step.on = 1;
        step.velocity = static_cast<std::uint8_t>(between(0, 127));
        // Half the steps take 60 outright, which an even draw would hit only once in 128; both the
        // common and the unusual case thus turn up often. The offset and length below work the
        // same way.
        step.note = static_cast<std::uint8_t>(chance(0.5) ? 60 : between(0, 127));
        step.micro = static_cast<std::int8_t>(chance(0.5) ? 0 : between(-64, 63));
        step.lengthTicks = static_cast<std::uint16_t>(chance(0.5) ? 1 : between(1, 1536));
        step.muted = static_cast<std::uint8_t>(chance(0.1) ? 1 : 0);
        step.slide = static_cast<std::uint8_t>(chance(0.2) ? 1 : 0);
        step.lockCount = static_cast<std::uint8_t>(chance(0.5) ? 0 : between(1, 8));
        const std::vector<int> locks = params(sound, step.lockCount);
        for (int i = 0; i < step.lockCount; ++i) {
            const int param = locks[static_cast<std::size_t>(i)];
            // A lock holds a parameter value like the sound's own, so it goes through the same
            // write and read.
            step.locks[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(param), value(p, sound, param)};
        }
        step.randCount = static_cast<std::uint8_t>(chance(0.6) ? 0 : between(1, 8));
        const std::vector<int> rands = params(sound, step.randCount);
        for (int i = 0; i < step.randCount; ++i)
            step.rands[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(rands[static_cast<std::size_t>(i)]), real(0.01f, 1)};
        // Starting at 0.01 keeps a drawn amount apart from 0, which means no randomness.
        step.randVel = chance(0.7) ? 0.0f : real(0.01f, 1);
        step.randTime = chance(0.7) ? 0.0f : real(0.01f, 1);
        step.randPan = chance(0.7) ? 0.0f : real(0.01f, 1);
        if (chance(0.3)) {
            step.panLocked = 1;
            step.panValue = real(-1, 1);
        }
        if (chance(0.3)) {
            step.retrigCount = static_cast<std::uint8_t>(between(1, 32));
            step.rateTicks = static_cast<std::uint16_t>(between(0, 192));  // 0: never edited, repeats coincide
            step.velCurve = static_cast<std::int8_t>(between(-128, 127));
        }
    }

    void makeMacro(const Project& p, Macro& macro) {
        const Part& part = p.part;
        if (chance(0.7)) copyToField(macro.name, text(30));
        macro.value = real(0, 1);
        std::vector<std::pair<int, int>> used;
        const int wanted = between(0, 8);
        // The limit on attempts ends the loop when no track has a sound or the draws keep
        // repeating, so a macro may end up with fewer targets than wanted.
        for (int attempt = 0; attempt < 32 && macro.destCount < wanted; ++attempt) {
            // Needs at least one track, which make() guarantees by drawing numTracks from 1 up.
            const int t = between(0, part.numTracks - 1);
            const auto soundIndex = static_cast<std::uint8_t>(part.tracks[static_cast<std::size_t>(t)].soundIndex);
            if (soundIndex >= kSoundsPerPart) continue;
            const Sound& sound = part.sounds[soundIndex];
            const int param = params(sound, 1)[0];
            // A target is the pair of track and parameter: parameter 4 on tracks 0 and 1 gives two
            // targets even if they share a sound, while a second (0, 4) is dropped and uses up an
            // attempt.
            if (std::find(used.begin(), used.end(), std::make_pair(t, param)) != used.end()) continue;
            used.emplace_back(t, param);
            macro.dests[macro.destCount++] = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(param),
                                              value(p, sound, param)};
        }
    }
};

}  // namespace tavi::tm::testing
