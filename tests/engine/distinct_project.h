/*
 * Fills a project by formula: loops over sounds, tracks, steps and macros derive the values from
 * their indices, so each call gives the same bytes while neighbouring entries differ. It starts
 * from a four-track groove project and overwrites it, going on to all eight sounds and tracks and
 * 16 steps of each track, whatever the lengths and counts say. A test can then compare whole
 * projects and see a stray write even in an entry that is not in use.
 */
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/model/copy_bounded.h"
#include "engine/model/project.h"
#include "engine/param_catalogue.h"
#include "tests/engine/groove_test_support.h"

namespace tavi::testing {

// A project of four tracks in which nearly every field, in use or not, holds
// a value of its own inside its range, so that an edit written into the
// wrong field, track, step or list entry changes bytes it should not. Track
// 2 loops over 8 steps, plays sound 2 (a drum sound) and has no choke group;
// tracks 0 and 1 use groups 0 and 1.
inline tm::Project distinctProject() {
  tm::Project project = grooveProject(4);
  tm::Part& part = project.part;
  const tm::MachineKind machines[] = {tm::MachineKind::Va,   tm::MachineKind::Sample, tm::MachineKind::Drum,
                                      tm::MachineKind::Granular, tm::MachineKind::Va, tm::MachineKind::Drum,
                                      tm::MachineKind::Sample, tm::MachineKind::Va};
  for (int s = 0; s < 8; ++s) {
    tm::Sound& sound = part.sounds[s];
    // Has to come before the writes below, which a later reset could undo.
    tm::resetSound(sound, machines[s]);
    // Sounds 0 and 4 share row 60 but hold 0.01 and 0.05.
    sound.params[60 + s % 4] = 0.01f * static_cast<float>(s + 1);  // past every catalogue's rows
    sound.layers.zoneCount = 2;
    sound.layers.mode = static_cast<std::uint8_t>(s % 3);
    // All eight zones are filled although zoneCount is 2. Slots run from 0 to 63 and velMax from
    // 60 to 123, and within each range no value occurs twice across the sounds.
    for (int z = 0; z < 8; ++z) {
      sound.layers.slot[z] = static_cast<std::uint8_t>((s * 8 + z) % 64);
      sound.layers.velMax[z] = static_cast<std::uint8_t>(60 + z * 8 + s);
    }
    sound.velDestCount = 2;
    // The destinations run from 2 to 9 here and from 30 to 37 below, so the two entries never name
    // the same one.
    sound.velDests[0] = {static_cast<std::uint8_t>(s + 2), 0.1f * static_cast<float>(s + 1)};
    sound.velDests[1] = {static_cast<std::uint8_t>(s + 30), -0.05f * static_cast<float>(s + 1)};
  }
  for (int t = 0; t < 8; ++t) {
    tm::Track& track = part.tracks[t];
    const auto f = static_cast<float>(t);
    // The lengths are 16, 15, 8, 13, 12, 11, 10 and 9, all different.
    track.length = static_cast<std::uint16_t>(t == 2 ? 8 : 16 - t);
    track.rate = static_cast<std::uint8_t>(t % 6);
    track.chromatic = static_cast<std::uint8_t>(t % 2);
    track.swing = t % 2 != 0 ? 55.0f + f : -1.0f;
    track.gain = 0.5f + 0.05f * f;
    track.pan = -0.3f + 0.1f * f;
    track.chokeGroup = t < 2 ? static_cast<std::uint8_t>(t) : tm::kNoChokeGroup;
    for (int i = 0; i < 2; ++i) {
      // Makes a track's two entries differ. LFO 1 of one track shares k with LFO 0 of the next,
      // but their depths, 0.2 and 0.1, still tell them apart.
      const int k = t + i;
      tm::TrackLfo& lfo = track.lfos[i];
      // The values follow the order in which the struct declares its fields, so a field added or
      // moved there shifts them.
      lfo = {static_cast<std::uint8_t>(k % 2), static_cast<std::uint8_t>(3 + k), 0.5f + static_cast<float>(k),
             static_cast<std::uint8_t>(k % 6), 0.1f * static_cast<float>(i + 1), static_cast<std::uint8_t>(k % 5),
             static_cast<std::uint8_t>((k + 1) % 2), static_cast<std::uint8_t>(k % 10)};
      tm::TrackModEnv& env = track.modEnvs[i];
      // The on flag is the opposite of the LFO's for the same k, so exactly one of each pair is
      // on.
      env = {static_cast<std::uint8_t>((k + 1) % 2), static_cast<std::uint8_t>(10 + k), 0.01f * static_cast<float>(k + 1),
             0.02f * static_cast<float>(k + 1), 0.3f + 0.1f * static_cast<float>(k), -0.2f * static_cast<float>(i + 1),
             static_cast<std::uint8_t>(k % 2), static_cast<std::uint8_t>(k % 10), static_cast<std::uint8_t>((k + 3) % 10)};
    }
    track.trackRandCount = 1;
    track.trackRands[0] = {static_cast<std::uint8_t>(t + 1), 0.2f};
    for (int s = 0; s < 16; ++s) {
      tm::Step& step = track.steps[s];
      const auto g = static_cast<float>(s);
      // The three flags repeat every 3, 5 and 4 steps, so they combine differently along a track:
      // on track 0, step 9 is both on and muted, and step 3 is on and slides.
      step.on = static_cast<std::uint8_t>((s + t) % 3 == 0);
      step.muted = static_cast<std::uint8_t>((s + t) % 5 == 4);
      step.slide = static_cast<std::uint8_t>((s + t) % 4 == 3);
      step.note = static_cast<std::uint8_t>(40 + s + t);
      step.velocity = static_cast<std::uint8_t>(50 + s + t);
      step.micro = static_cast<std::int8_t>(s - 8);
      step.lengthTicks = static_cast<std::uint16_t>(6 + s);
      step.lockCount = 2;
      // The first lock uses parameters 0 to 4 and the second 10 to 14, so a step never locks one
      // parameter twice.
      step.locks[0] = {static_cast<std::uint8_t>(s % 5), 0.1f * g};
      step.locks[1] = {static_cast<std::uint8_t>(10 + s % 5), 0.2f * g};
      step.retrigCount = static_cast<std::uint8_t>(s % 4);
      step.rateTicks = static_cast<std::uint16_t>(12 + s);
      step.velCurve = static_cast<std::int8_t>(s * 3 - 20);
      step.randCount = 2;
      step.rands[0] = {static_cast<std::uint8_t>(20 + s % 3), 0.1f};
      step.rands[1] = {30, 0.2f};
      step.randVel = 0.01f * g;
      step.randTime = 0.02f * g;
      step.randPan = 0.03f * g;
      step.panLocked = static_cast<std::uint8_t>(s % 2);
      step.panValue = -0.5f + 0.05f * g;
    }
  }
  for (int m = 0; m < 4; ++m) {
    tm::Macro& macro = part.macros[m];
    std::snprintf(macro.name, sizeof macro.name, "Macro %d", m);
    macro.value = 0.1f * static_cast<float>(m + 1);
    macro.destCount = 3;
    // The first value wraps at 4: macro 3 gets 3, 0 and 1, which are distinct and within the four
    // tracks.
    macro.dests[0] = {static_cast<std::uint8_t>(m % 4), static_cast<std::uint8_t>(m + 5), 0.3f};
    macro.dests[1] = {static_cast<std::uint8_t>((m + 1) % 4), static_cast<std::uint8_t>(m + 6), 0.6f};
    macro.dests[2] = {static_cast<std::uint8_t>((m + 2) % 4), static_cast<std::uint8_t>(m + 7), 0.9f};
  }
  tm::copyBounded(part.kitName, "Distinct", sizeof part.kitName);
  tm::copyBounded(part.name, "Part", sizeof part.name);
  part.muteMask = 0b0001;
  part.swing = 57.0f;
  part.bpm = 123.0f;
  part.accentAmount = 0.3f;
  part.accentEvery = 3;
  part.accentCurve = 0.7f;
  // The part's seed and the project's differ, so mixing them up shows.
  part.seed = 77;
  project.seed = 99;
  return project;
}

}  // namespace tavi::testing
