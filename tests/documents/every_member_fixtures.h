/*
 * Builds one project in memory in which each kind of section holds something, so that tests can
 * write it out and compare what comes back. Parameter ids are turned into indices for the machine
 * that owns them, and those indices are what sounds, locks, LFOs, envelopes and macros store.
 * richProject fills the sample slots first, then the sounds that refer to them, then the tracks,
 * macros and kit details, and assigns the unique ids last. The sample audio goes into the caller's
 * pool while the returned project holds the slot records, so the two belong together.
 */
#pragma once

#include <memory>
#include <string>

#include "documents/kits/kit_files.h"
#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/edits/unique_ids.h"
#include "engine/factory/factory_sample_source.h"
#include "engine/factory/factory_samples.h"
#include "engine/factory/factory_slots.h"
#include "engine/param_catalogue.h"
#include "engine/samples/sample_loading.h"
#include "storage/json/json_writer.h"
#include "tests/documents/project_file_support.h"

namespace tavi::tm::testing {

// The two files the member walk edits: a project with something in every section and a kit
// file, as this build writes them. They are kept under tests/data; these make them again
// (EveryMember.DISABLED_WriteTheFixtures) when the format gains a member.

inline int paramOf(MachineKind kind, const char* id) {
    // Indices count within one machine's own list, so an id must be looked up with the kind of the
    // sound it will be used on.
    const int index = paramIndexById(kind, id);
    EXPECT_GE(index, 0) << id;
    return index;
}

// The sound must already have its machine, because the id is looked up for sound.machine. The
// value is stored as given, without being clamped to the parameter's range.
inline void setParam(Sound& sound, const char* id, float value) {
    sound.params[static_cast<std::size_t>(paramOf(sound.machine, id))] = value;
}

// The reset comes before the name, so nothing it writes can replace the name.
inline Sound richSound(MachineKind kind, const char* name) {
    Sound sound;
    resetSound(sound, kind);
    copyToField(sound.name, name);
    return sound;
}

// Every section filled: a sampler sound with layers and zones beside the other machines; LFOs,
// envelopes and breathe; velocity routes, macros, tags, slices; locks, retrigs and randomness on
// steps; an accent and a choke group; one factory sample and one of the user's own.
inline std::unique_ptr<Project> richProject(SamplePool& pool) {
    std::unique_ptr<Project> made = makeProjectRecord();
    Project& project = *made;
    copyToField(project.name, "Every member");
    copyToField(project.author, "A. Tester");
    project.version = 3;
    // The value needs 57 bits and a double holds 53 exactly, so a seed passed through a double
    // would come back changed.
    project.seed = 0x0123456789abcdefull;

    project.slots[0] = factorySlotDefaults(0, factorySamples[0].layered != 0 ? 1 : 0);
    // The key comes from the defaults set just above, so that assignment must run first.
    EXPECT_TRUE(loadSlotFromWavBytes(pool, 0, fetchFactorySample(project.slots[0].factoryKey)));
    SampleSlot& own = project.slots[1];
    copyToField(own.name, "My hit.wav");
    copyToField(own.tags[0], "mine");
    copyToField(own.tags[1], "short");
    own.tagCount = 2;
    // The count has to match the entries filled below; the positions rise, and each is exact in
    // binary, so they can be compared without tolerance.
    own.sliceCount = 3;
    own.slices[0] = 0.0f;
    own.slices[1] = 0.25f;
    own.slices[2] = 0.625f;
    EXPECT_TRUE(loadSlotFromWavBytes(pool, 1, testWav(3, 256)));
    project.slotCount = 2;

    Part& part = project.part;
    // The assignment yields a reference to the element inside the part, so later edits through it
    // land in the project and not in a copy.
    Sound& sampler = part.sounds[0] = richSound(MachineKind::Sample, "Layered");
    setParam(sampler, "slot", 1);
    // The two zones name the two loaded slots and split the velocities at 63: slot 0 below, slot 1
    // up to 127.
    sampler.layers.zoneCount = 2;
    sampler.layers.mode = 2;
    sampler.layers.slot[0] = 0;
    sampler.layers.slot[1] = 1;
    sampler.layers.velMax[0] = 63;
    sampler.layers.velMax[1] = 127;
    sampler.velDestCount = 2;
    sampler.velDests[0] = {static_cast<std::uint8_t>(paramOf(MachineKind::Sample, "flt_cutoff")), 0.5f};
    sampler.velDests[1] = {static_cast<std::uint8_t>(paramOf(MachineKind::Sample, "space_mix")), -0.25f};
    part.sounds[1] = richSound(MachineKind::Va, "Bass");
    Sound& grains = part.sounds[2] = richSound(MachineKind::Granular, "Grains");
    setParam(grains, "slot", 1);
    Sound& drum = part.sounds[3] = richSound(MachineKind::Drum, "Kick");
    setParam(drum, "exc1_type", 1);
    setParam(drum, "res_type", 1);
    setParam(drum, "res_tune", 55);
    setParam(drum, "fx_shape", 2);

    part.numTracks = 4;
    for (int t = 0; t < 4; ++t) {
        Track& track = part.tracks[static_cast<std::size_t>(t)];
        track.soundIndex = static_cast<std::int8_t>(t);
        // Gains run 0.5, 0.625, 0.75, 0.875 and pans 0, -0.25, -0.5, -0.75, so tracks that changed
        // places would show.
        track.gain = 0.5f + 0.125f * static_cast<float>(t);
        track.pan = -0.25f * static_cast<float>(t);
    }
    part.tracks[2].chokeGroup = 1;
    part.tracks[3].chokeGroup = 1;
    // One bit per track, lowest first: 0x2 is track 1.
    part.muteMask = 0x2;

    Track& first = part.tracks[0];
    first.chromatic = 1;
    // Track 0 plays sound 0, the sampler, so its destinations are looked up in the Sample list.
    const auto sampleParam = [](const char* id) { return static_cast<std::uint8_t>(paramOf(MachineKind::Sample, id)); };
    // Apart from the on flag, the two LFOs differ in each field, and so do the two envelopes
    // below, so swapped entries cannot pass unnoticed.
    first.lfos[0] = {1, sampleParam("flt_cutoff"), 2.5f, 1, 0.5f, 1, 0, 5};
    first.lfos[1] = {1, sampleParam("space_mix"), 1.0f, 4, -0.25f, 0, 1, 3};
    first.modEnvs[0] = {1, sampleParam("flt_cutoff"), 0.01f, 0.02f, 0.3f, 0.5f, 0, 2, 5};
    first.modEnvs[1] = {1, sampleParam("space_mix"), 0.0f, 0.0f, 0.2f, -0.75f, 1, 4, 7};
    first.trackRandCount = 2;
    first.trackRands[0] = {sampleParam("flt_cutoff"), 0.25f};
    first.trackRands[1] = {sampleParam("space_mix"), 0.5f};
    Step& locked = first.steps[0];
    locked.on = 1;
    locked.velocity = 90;
    locked.lockCount = 2;
    locked.locks[0] = {sampleParam("flt_cutoff"), 0.5f};
    locked.locks[1] = {sampleParam("space_mix"), 0.75f};
    locked.retrigCount = 3;
    locked.rateTicks = 12;
    locked.velCurve = 20;
    locked.randCount = 1;
    locked.rands[0] = {sampleParam("flt_cutoff"), 0.5f};
    locked.randVel = 0.25f;
    locked.randTime = 0.125f;
    locked.randPan = 0.5f;
    locked.panLocked = 1;
    locked.panValue = -0.5f;
    Step& slid = first.steps[4];
    slid.on = 1;
    slid.note = 62;
    slid.micro = -5;
    slid.lengthTicks = 12;
    slid.slide = 1;
    part.tracks[1].steps[2].on = 1;
    part.tracks[1].swing = 60.0f;
    part.tracks[1].rate = 2;
    part.tracks[1].length = 8;
    part.tracks[2].steps[0].on = 1;
    part.tracks[3].steps[0].on = 1;
    part.tracks[3].steps[8].on = 1;
    // On and muted together, so the two flags have to be kept apart.
    part.tracks[3].steps[8].muted = 1;

    copyToField(part.macros[0].name, "Drive");
    part.macros[0].value = 0.25f;
    part.macros[0].destCount = 2;
    part.macros[0].dests[0] = {0, sampleParam("flt_cutoff"), 0.75f};
    // Track 3 plays the drum sound, so this index must come from the Drum list and not from
    // sampleParam.
    part.macros[0].dests[1] = {3, static_cast<std::uint8_t>(paramOf(MachineKind::Drum, "res_tune")), 80.0f};
    copyToField(part.macros[1].name, "Space");

    copyToField(part.kitName, "Rich kit");
    copyToField(part.kitAuthor, "A. Tester");
    part.kitVersion = 2;
    copyToField(part.kitTags[0], "test");
    copyToField(part.kitTags[1], "every");
    part.kitTagCount = 2;
    copyToField(part.name, "Part A");
    part.length = 16;
    part.swing = 56.0f;
    part.bpm = 128.0f;
    part.accentAmount = 0.5f;
    part.accentEvery = 3;
    part.accentCurve = 0.25f;
    // The top bit is set, so a signed 64-bit reading would turn the seed negative.
    part.seed = 0xfedcba9876543210ull;
    part.grooveEdited = 1;
    // Ids are given out once the sounds, tracks and slots are all in place; anything added after
    // these two calls would get none from them.
    assignUniqueIds(part);
    assignUniqueSampleIds(project);
    return made;
}

}  // namespace tavi::tm::testing
