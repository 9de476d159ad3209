/*
 * Gives kit tests a scratch folder, a raw file writer, the JSON parser's own error text and a
 * comparison of two parts. For a round trip, withoutGroove turns the part that was saved into the
 * part to expect, and expectSameKit compares that with what was read. The comparison reports
 * through gtest, so it has to be called from a running test.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/model/part.h"
#include "storage/json/json_parser.h"

namespace tavi::kit_test {

// An empty folder of the test's own under the build's test output.
inline std::filesystem::path freshFolder(const std::string& name) {
  // The name must belong to one test: two tests sharing it would delete each other's files.
  const std::filesystem::path folder = std::filesystem::path(TAVI_TEST_OUTPUT_DIR) / "kits" / name;
  // A folder that does not exist yet is no error here, and create_directories makes the missing
  // parents too.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// What the JSON parser says about the text, which the readers pass on unchanged.
inline std::string parserMessage(const std::string& text) {
  // The parsed value is dropped; only the message is wanted, and it stays empty if the parser
  // writes none.
  tm::JsonValue value;
  std::string message;
  tm::JsonParser parser(text);
  tm::parseJsonDocument(parser, value, message);
  return message;
}

// Binary mode keeps line ends as given on every platform. An existing file is replaced, but the
// folder must exist already. The stream closes on return, so the file can be read straight away.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The part a kit file gives back for `part`: no groove, and the part-wide timing
// that only the groove carries at its defaults.
inline tm::Part withoutGroove(tm::Part part) {
  // The part is taken by value, so the caller's copy keeps its groove. Defaults are read from a
  // fresh Part and so follow any change to them.
  const tm::Part fresh{};
  for (tm::Track& track : part.tracks) {
    // Locks, retrigs and randomness live in the steps and go with them; the track's rate, swing,
    // LFOs and random list stay.
    track.steps.fill(tm::Step{});
    track.length = 16;
  }
  part.bpm = fresh.bpm;
  part.swing = fresh.swing;
  part.length = fresh.length;
  part.accentAmount = fresh.accentAmount;
  part.accentEvery = fresh.accentEvery;
  part.accentCurve = fresh.accentCurve;
  part.seed = fresh.seed;
  part.grooveEdited = fresh.grooveEdited;
  return part;
}

// Field by field, so that a difference names itself.
inline void expectSameKit(const tm::Part& got, const tm::Part& want) {
  EXPECT_STREQ(got.kitName, want.kitName);
  EXPECT_EQ(got.kitVersion, want.kitVersion);
  EXPECT_STREQ(got.kitAuthor, want.kitAuthor);
  // ASSERT leaves this function on a mismatch, so the loop never reads tags that one side lacks.
  // The calling test still goes on.
  ASSERT_EQ(got.kitTagCount, want.kitTagCount);
  for (std::size_t t = 0; t < want.kitTagCount; ++t) EXPECT_STREQ(got.kitTags[t], want.kitTags[t]);
  EXPECT_EQ(got.bpm, want.bpm);
  EXPECT_EQ(got.swing, want.swing);
  EXPECT_EQ(got.length, want.length);
  EXPECT_EQ(got.accentAmount, want.accentAmount);
  EXPECT_EQ(got.accentEvery, want.accentEvery);
  EXPECT_EQ(got.accentCurve, want.accentCurve);
  EXPECT_EQ(got.seed, want.seed);
  EXPECT_EQ(got.grooveEdited, want.grooveEdited);
  EXPECT_EQ(got.muteMask, want.muteMask);
  ASSERT_EQ(got.numTracks, want.numTracks);
  for (std::size_t t = 0; t < want.numTracks; ++t) {
    SCOPED_TRACE("track " + std::to_string(t));
    const tm::Track& a = got.tracks[t];
    const tm::Track& b = want.tracks[t];
    EXPECT_STREQ(a.id, b.id);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.rate, b.rate);
    EXPECT_EQ(a.chromatic, b.chromatic);
    EXPECT_EQ(a.swing, b.swing);
    EXPECT_EQ(a.soundIndex, b.soundIndex);
    EXPECT_EQ(a.gain, b.gain);
    EXPECT_EQ(a.pan, b.pan);
    EXPECT_EQ(a.chokeGroup, b.chokeGroup);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(a.lfos[k].on, b.lfos[k].on);
      // The settings of an LFO that is off are not held to match; the envelopes below are compared
      // by their on flag alone.
      if (b.lfos[k].on) {
        EXPECT_EQ(a.lfos[k].dest, b.lfos[k].dest);
        EXPECT_EQ(a.lfos[k].rate, b.lfos[k].rate);
        EXPECT_EQ(a.lfos[k].depth, b.lfos[k].depth);
        EXPECT_EQ(a.lfos[k].shape, b.lfos[k].shape);
      }
      EXPECT_EQ(a.modEnvs[k].on, b.modEnvs[k].on);
    }
    EXPECT_EQ(a.trackRandCount, b.trackRandCount);
    for (std::size_t s = 0; s < 16; ++s) {
      EXPECT_EQ(a.steps[s].on, b.steps[s].on);
      EXPECT_EQ(a.steps[s].velocity, b.steps[s].velocity);
      EXPECT_EQ(a.steps[s].retrigCount, b.steps[s].retrigCount);
    }

    // An index of -1 becomes a huge unsigned number here, so the one check below skips both tracks
    // without a sound and indices past the eight sounds.
    const std::size_t sound = static_cast<std::size_t>(b.soundIndex);
    if (sound >= 8) continue;
    const tm::Sound& x = got.sounds[sound];
    const tm::Sound& y = want.sounds[sound];
    EXPECT_STREQ(x.id, y.id);
    EXPECT_STREQ(x.name, y.name);
    EXPECT_EQ(x.machine, y.machine);
    // Exact equality without tolerance: each parameter must come back as the same float.
    EXPECT_EQ(x.params, y.params);
    EXPECT_EQ(x.layers.zoneCount, y.layers.zoneCount);
    EXPECT_EQ(x.layers.mode, y.layers.mode);
    EXPECT_EQ(x.layers.slot, y.layers.slot);
    EXPECT_EQ(x.layers.velMax, y.layers.velMax);
    EXPECT_EQ(x.velDestCount, y.velDestCount);
  }
  for (std::size_t m = 0; m < 4; ++m) {
    SCOPED_TRACE("macro " + std::to_string(m));
    const tm::Macro& a = got.macros[m];
    const tm::Macro& b = want.macros[m];
    EXPECT_STREQ(a.name, b.name);
    EXPECT_EQ(a.value, b.value);
    // Stops before the destinations are compared when the counts differ, as for the tags.
    ASSERT_EQ(a.destCount, b.destCount);
    for (std::size_t d = 0; d < b.destCount; ++d) {
      EXPECT_EQ(a.dests[d].track, b.dests[d].track);
      EXPECT_EQ(a.dests[d].param, b.dests[d].param);
      EXPECT_EQ(a.dests[d].target, b.dests[d].target);
    }
  }
}

}  // namespace tavi::kit_test
