/*
 * Pins the values that project records hold when freshly constructed, and the helpers that put
 * records back to those values. The first two tests construct records and read their fields; the
 * last one dirties fields, calls an initialiser and checks what changed and what stayed. A changed
 * default in the model therefore fails here, whether it arrives by construction or by reset.
 */
#include "engine/model/project.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace tavi {
namespace {

TEST(ProjectRecords, DefaultProjectAndPart) {
  // On the heap and over dirty memory, so a field without a default shows.
  auto storage = std::make_unique<unsigned char[]>(sizeof(tm::Project));
  // The pattern is non-zero on purpose: a field that the constructor skips keeps 0xA5 bytes,
  // whereas fresh zeroed memory would pass for a default of 0.
  std::memset(storage.get(), 0xA5, sizeof(tm::Project));
  // Placement new without parentheses runs just the default initialisers. Writing Project() could
  // zero the whole object first and hide a missing one.
  const tm::Project& project = *new (storage.get()) tm::Project;  // default-, not value-initialised

  EXPECT_EQ(project.partCount, 1);
  EXPECT_EQ(project.slotCount, 0);
  EXPECT_EQ(project.version, 1);
  EXPECT_EQ(project.seed, 0u);
  EXPECT_STREQ(project.name, "");
  EXPECT_STREQ(project.author, "");

  const tm::Part& part = project.part;
  EXPECT_EQ(part.numTracks, 0);
  EXPECT_EQ(part.length, 16);
  EXPECT_EQ(part.swing, 50.0f);
  EXPECT_EQ(part.bpm, 120.0f);
  EXPECT_EQ(part.accentAmount, 0.0f);
  EXPECT_EQ(part.accentEvery, 4);
  EXPECT_EQ(part.accentCurve, 0.5f);
  EXPECT_EQ(part.kitVersion, 1);
  EXPECT_EQ(part.muteMask, 0);
  EXPECT_EQ(part.seed, 0u);
  for (const tm::Sound& sound : part.sounds) {
    EXPECT_EQ(sound.machine, tm::MachineKind::Drum);
    for (const float p : sound.params) EXPECT_EQ(p, 0.0f);  // not the drum machine's defaults
    EXPECT_EQ(sound.layers.zoneCount, 0);
    // Index 7 looks at a late array element, so a default applied to the first element alone would
    // not pass.
    EXPECT_EQ(sound.velDests[7].param, 255);
  }
  for (const tm::Macro& macro : part.macros) {
    EXPECT_EQ(macro.destCount, 0);
    EXPECT_EQ(macro.dests[0].track, 255);
    EXPECT_EQ(macro.dests[0].param, 0);
  }
  for (const tm::SampleSlot& slot : project.slots) {
    EXPECT_STREQ(slot.name, "");
    EXPECT_EQ(slot.sliceCount, 0);
    EXPECT_EQ(slot.slices[63], 0.0f);
    EXPECT_EQ(slot.src, 0);
  }
  // The unique_ptr owns plain bytes and frees them without knowing about the Project, so the
  // destructor has to be called by hand before the storage goes.
  project.~Project();
}

TEST(ProjectRecords, DefaultTrackAndStep) {
  const tm::Track track;
  EXPECT_STREQ(track.id, "");
  EXPECT_EQ(track.length, 16);
  EXPECT_EQ(track.rate, 1);
  // The track starts at -1 while the part's own swing starts at 50, so the two defaults must not
  // be swapped.
  EXPECT_EQ(track.swing, -1.0f);
  EXPECT_EQ(track.soundIndex, -1);
  EXPECT_EQ(track.gain, 1.0f);
  EXPECT_EQ(track.pan, 0.0f);
  EXPECT_EQ(track.chokeGroup, 255);
  for (const tm::TrackLfo& lfo : track.lfos) {
    EXPECT_EQ(lfo.rate, 1.0f);
    EXPECT_EQ(lfo.rateDiv, 5);
  }
  for (const tm::TrackModEnv& env : track.modEnvs) {
    EXPECT_EQ(env.decay, 0.2f);
    EXPECT_EQ(env.atkDiv, 2);
    EXPECT_EQ(env.decDiv, 5);
  }
  EXPECT_EQ(track.trackRands[7].param, 255);

  for (const tm::Step& step : track.steps) {
    EXPECT_EQ(step.on, 0);
    EXPECT_EQ(step.note, 60);
    EXPECT_EQ(step.velocity, 100);
    EXPECT_EQ(step.lengthTicks, 1);
    EXPECT_EQ(step.rateTicks, 0);
    EXPECT_EQ(step.locks[7].param, 255);
    EXPECT_EQ(step.rands[0].param, 255);
  }
}

TEST(ProjectRecords, InitialisersRestoreDefaults) {
  tm::Part parts[2];
  parts[1].bpm = 90.0f;
  parts[1].tracks[3].soundIndex = 2;
  parts[1].sounds[0].machine = tm::MachineKind::Va;
  // The changes sit in parts[1], the last of the two, so a loop that stops one short is caught.
  tm::initParts(parts, 2);
  EXPECT_EQ(parts[1].bpm, 120.0f);
  EXPECT_EQ(parts[1].tracks[3].soundIndex, -1);

  parts[0].bpm = 90.0f;
  parts[0].sounds[2].params[0] = 1.0f;
  parts[0].macros[1].destCount = 3;
  parts[0].initSoundsAndMacros();
  EXPECT_EQ(parts[0].sounds[2].params[0], 0.0f);
  EXPECT_EQ(parts[0].macros[1].destCount, 0);
  EXPECT_EQ(parts[0].bpm, 90.0f);  // the rest of the part stays

  parts[0].tracks[0].gain = 0.5f;
  parts[0].tracks[1].gain = 0.5f;
  // A count of 1 resets tracks[0] and must leave the gain of 0.5 in tracks[1].
  tm::initTracks(parts[0].tracks.data(), 1);
  EXPECT_EQ(parts[0].tracks[0].gain, 1.0f);
  EXPECT_EQ(parts[0].tracks[1].gain, 0.5f);  // only the tracks asked for
  parts[0].sounds[7].machine = tm::MachineKind::Granular;
  // Sound 7 is the last of the eight asked for, so this covers the upper end of the count.
  tm::initSounds(parts[0].sounds.data(), 8);
  EXPECT_EQ(parts[0].sounds[7].machine, tm::MachineKind::Drum);
  tm::SampleSlot slots[3];
  slots[2].sliceCount = 5;
  tm::initSampleSlots(slots, 3);
  EXPECT_EQ(slots[2].sliceCount, 0);
}

}  // namespace
}  // namespace tavi
