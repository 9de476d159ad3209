/*
 * Checks that two projects hold the same data by walking from expectSameProject into the sample
 * slots, the part, its tracks with their steps, and its sounds. The checks are non-fatal, so one
 * run reports all differing fields. Each helper extends the path it is given, so a failure reads
 * like "tracks[3].steps[5].velocity". Arrays are compared over their full capacity and not up to
 * their counts, so leftovers behind a count make two projects differ. The two macros expect
 * variables called a, b and where in scope, and are undefined again at the end.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/model/project.h"

namespace tavi::tm::testing {

// Field-by-field comparison of two projects, naming the first fields that differ. A byte
// comparison would also compare padding, which no copy promises to keep.

#define TAVI_SAME(field) EXPECT_EQ(a.field, b.field) << where << "." #field
// EXPECT_STREQ compares the characters up to the terminating NUL, where EXPECT_EQ on char arrays
// would compare addresses. Bytes behind the terminator may therefore differ unnoticed.
#define TAVI_SAME_TEXT(field) EXPECT_STREQ(a.field, b.field) << where << "." #field

inline void expectSameStep(const Step& a, const Step& b, const std::string& where) {
    TAVI_SAME(on); TAVI_SAME(muted); TAVI_SAME(slide); TAVI_SAME(note); TAVI_SAME(velocity);
    TAVI_SAME(micro); TAVI_SAME(lengthTicks); TAVI_SAME(lockCount); TAVI_SAME(retrigCount);
    TAVI_SAME(rateTicks); TAVI_SAME(velCurve); TAVI_SAME(randCount); TAVI_SAME(randVel);
    TAVI_SAME(randTime); TAVI_SAME(randPan); TAVI_SAME(panLocked); TAVI_SAME(panValue);
    // With lockCount 2 on both sides, a stale value in locks[2] still fails. The macro turns its
    // argument into text as written, so the message says "locks[i].value"; only the two values are
    // printed, not the number of the entry.
    for (std::size_t i = 0; i < kListCapacity; ++i) {
        TAVI_SAME(locks[i].param); TAVI_SAME(locks[i].value);
        TAVI_SAME(rands[i].param); TAVI_SAME(rands[i].depth);
    }
}

inline void expectSameTrack(const Track& a, const Track& b, const std::string& where) {
    TAVI_SAME_TEXT(id); TAVI_SAME(length); TAVI_SAME(rate); TAVI_SAME(chromatic); TAVI_SAME(swing);
    TAVI_SAME(soundIndex); TAVI_SAME(gain); TAVI_SAME(pan); TAVI_SAME(chokeGroup);
    for (std::size_t i = 0; i < kLfosPerTrack; ++i) {
        TAVI_SAME(lfos[i].on); TAVI_SAME(lfos[i].dest); TAVI_SAME(lfos[i].rate); TAVI_SAME(lfos[i].shape);
        TAVI_SAME(lfos[i].depth); TAVI_SAME(lfos[i].trig); TAVI_SAME(lfos[i].sync); TAVI_SAME(lfos[i].rateDiv);
    }
    for (std::size_t i = 0; i < kModEnvsPerTrack; ++i) {
        TAVI_SAME(modEnvs[i].on); TAVI_SAME(modEnvs[i].dest); TAVI_SAME(modEnvs[i].attack);
        TAVI_SAME(modEnvs[i].hold); TAVI_SAME(modEnvs[i].decay); TAVI_SAME(modEnvs[i].depth);
        TAVI_SAME(modEnvs[i].sync); TAVI_SAME(modEnvs[i].atkDiv); TAVI_SAME(modEnvs[i].decDiv);
    }
    TAVI_SAME(trackRandCount);
    for (std::size_t i = 0; i < kListCapacity; ++i) {
        TAVI_SAME(trackRands[i].param); TAVI_SAME(trackRands[i].depth);
    }
    // Steps behind the track's length count too: a track of length 4 must also match in its fifth
    // step.
    for (std::size_t s = 0; s < kStepsPerTrack; ++s)
        expectSameStep(a.steps[s], b.steps[s], where + ".steps[" + std::to_string(s) + "]");
}

inline void expectSameSound(const Sound& a, const Sound& b, const std::string& where) {
    TAVI_SAME_TEXT(id); TAVI_SAME_TEXT(name); TAVI_SAME(machine); TAVI_SAME(velDestCount);
    // Covers parameters that the sound's machine may not use, so a copy has to carry these as
    // well.
    for (std::size_t i = 0; i < kSoundParamCount; ++i) TAVI_SAME(params[i]);
    for (std::size_t i = 0; i < kListCapacity; ++i) {
        TAVI_SAME(velDests[i].param); TAVI_SAME(velDests[i].depth);
    }
    TAVI_SAME(layers.zoneCount); TAVI_SAME(layers.mode);
    for (std::size_t i = 0; i < kLayerZones; ++i) {
        TAVI_SAME(layers.slot[i]); TAVI_SAME(layers.velMax[i]);
    }
}

inline void expectSameSlot(const SampleSlot& a, const SampleSlot& b, const std::string& where) {
    TAVI_SAME_TEXT(id); TAVI_SAME_TEXT(factoryKey); TAVI_SAME_TEXT(name); TAVI_SAME(tagCount);
    TAVI_SAME(sliceCount); TAVI_SAME(src);
    for (std::size_t i = 0; i < kTagCapacity; ++i) TAVI_SAME_TEXT(tags[i]);
    for (std::size_t i = 0; i < kMaxSlices; ++i) TAVI_SAME(slices[i]);
}

inline void expectSameProject(const Project& a, const Project& b) {
    std::string where = "project";
    TAVI_SAME(partCount); TAVI_SAME(slotCount); TAVI_SAME_TEXT(name); TAVI_SAME(version);
    TAVI_SAME_TEXT(author); TAVI_SAME(seed);
    // Unused slots must match too, so both projects need the same defaults behind slotCount.
    for (std::size_t s = 0; s < kSampleSlotCount; ++s)
        expectSameSlot(a.slots[s], b.slots[s], "slots[" + std::to_string(s) + "]");
    {
        // The parts need names of their own first: in the block below, "const Part& a = a.part"
        // would refer to the new a and not to the project.
        const Part& pa = a.part;
        const Part& pb = b.part;
        where = "part";
        {
            // Hides the projects' a and b so that the macros, which expand to a.field and b.field,
            // read the parts here.
            const Part& a = pa;
            const Part& b = pb;
            TAVI_SAME_TEXT(kitName); TAVI_SAME(kitVersion); TAVI_SAME_TEXT(kitAuthor); TAVI_SAME(kitTagCount);
            for (std::size_t i = 0; i < kTagCapacity; ++i) TAVI_SAME_TEXT(kitTags[i]);
            TAVI_SAME_TEXT(name); TAVI_SAME(numTracks); TAVI_SAME(grooveEdited); TAVI_SAME(muteMask);
            TAVI_SAME(length); TAVI_SAME(swing); TAVI_SAME(bpm); TAVI_SAME(accentAmount);
            TAVI_SAME(accentEvery); TAVI_SAME(accentCurve); TAVI_SAME(seed);
            for (std::size_t m = 0; m < kMacrosPerPart; ++m) {
                TAVI_SAME_TEXT(macros[m].name); TAVI_SAME(macros[m].value); TAVI_SAME(macros[m].destCount);
                for (std::size_t d = 0; d < kListCapacity; ++d) {
                    TAVI_SAME(macros[m].dests[d].track); TAVI_SAME(macros[m].dests[d].param);
                    TAVI_SAME(macros[m].dests[d].target);
                }
            }
        }
        // Back outside the inner block a and b are the projects again, hence pa and pb.
        for (std::size_t t = 0; t < kTracksPerPart; ++t)
            expectSameTrack(pa.tracks[t], pb.tracks[t], "tracks[" + std::to_string(t) + "]");
        for (std::size_t s = 0; s < kSoundsPerPart; ++s)
            expectSameSound(pa.sounds[s], pb.sounds[s], "sounds[" + std::to_string(s) + "]");
    }
}

#undef TAVI_SAME
#undef TAVI_SAME_TEXT

}  // namespace tavi::tm::testing
