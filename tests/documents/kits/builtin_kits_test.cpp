/*
 * Pins down what the built-in kits contain and checks rules that hold for all of them. Each test
 * builds its parts afresh through buildFactoryKit, so no state passes between tests. The first
 * tests compare names, patterns, gains and single parameters with values written out here, so a
 * deliberate change to a kit needs the same change in this code. The later ones walk over all kits
 * and check that each sound has a stage that can sound, keeps its parameters in range, and renders
 * at a usable level.
 */
#include "documents/kits/builtin_kits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/dsp/voice/offline_render.h"
#include "engine/factory/factory_slots.h"
#include "engine/model/project.h"
#include "engine/param_catalogue.h"
#include "engine/samples/pick_layer_zone.h"
#include "engine/samples/sample_table_builder.h"

namespace tavi {
namespace {

// An id the machine lacks gives NaN, which is equal to nothing and neither above nor below
// anything, so the equality and greater-than checks in these tests fail on it instead of passing
// by chance.
float param(const tm::Sound& sound, const char* id) {
  const int index = tm::paramIndexById(sound.machine, id);
  return index < 0 ? NAN : sound.params[static_cast<std::size_t>(index)];
}

// The groove of a track in the kits' own pattern letters.
std::string patternOf(const tm::Track& track) {
  // An off step is '-' whatever its velocity. A step at a velocity other than 118, 96 or 56
  // becomes '?', which no expected pattern contains. Sixteen steps with only the fifth on, at 96,
  // read "----x-----------".
  std::string text;
  for (const tm::Step& step : track.steps) {
    if (!step.on) text += '-';
    else if (step.velocity == 118) text += 'X';
    else if (step.velocity == 96) text += 'x';
    else if (step.velocity == 56) text += 'o';
    else text += '?';
  }
  return text;
}

// Adds up the flags themselves, so it counts correctly only while on is 0 or 1.
int stepsOn(const tm::Part& part) {
  int n = 0;
  for (const tm::Track& track : part.tracks)
    for (const tm::Step& step : track.steps) n += step.on;
  return n;
}

// One row of expected values for a built-in kit; index is the number passed to buildFactoryKit.
struct KitCase {
  int index;
  const char* name;
  std::vector<std::string> tags;
  float bpm;
  float swing;
  int tracks;
  int sampleTrack;  // a track whose pattern is checked
  // Sixteen letters as patternOf writes them, one for each step.
  const char* pattern;
  int roomSound;    // a sound that sends into the room, with the size it gets
  float roomSize;
  int dryTrack;     // a sound with the chain's own space, -1 when every sound sends
};

// Read the second row as: kit 1 plays "X-x-o-x-X-x-o-x-" on track 3, its sound 5 has a room size
// of 0.45, and its sound 0 stays dry. The two acoustic kits have no dry sound to check.
const KitCase kKits[] = {
    {0, "Crushed Techno", {"techno", "crushed"}, 132, 50, 6, 5, "------x-------x-", 1, 0.55f, 0},
    {1, "Acid Bass and Drums", {"acid", "303"}, 128, 50, 6, 3, "X-x-o-x-X-x-o-x-", 5, 0.45f, 0},
    {2, "Lo-fi Hip-hop", {"lofi", "hiphop"}, 84, 58, 6, 2, "x-o-x-o-x-o-x-o-", 3, 0.5725f, 0},
    {3, "Hard Rave", {"rave", "hardcore"}, 150, 50, 6, 5, "--------x---x-x-", 4, 0.6f, 0},
    {4, "Punch House", {"house", "punch"}, 124, 50, 6, 1, "----o-------o---", 2, 0.5f, 0},
    {5, "IDM Glitch", {"idm", "glitch"}, 150, 50, 6, 2, "x-xoo-x-xo-xo-xo", 4, 0.5f, 0},
    {6, "Layered Trap", {"trap", "layered"}, 140, 50, 5, 2, "x-x-x-xxx-x-x-xx", 3, 0.6725f, 0},
    {7, "Modern Acoustic", {"acoustic", "rock"}, 96, 50, 8, 1, "--o-X-o-o-o-X-o-", 7, 0.595f, -1},
    {8, "70s Rock", {"acoustic", "70s", "rock"}, 112, 50, 8, 5, "--------------x-", 0, 0.445f, -1},
};

TEST(BuiltinKits, TableOfKits) {
  // A new kit needs a row above, a new count here, and a new first index past the end in the test
  // below.
  ASSERT_EQ(tm::factoryKitCount(), 9);
  for (const KitCase& c : kKits) {
    SCOPED_TRACE(c.name);
    const tm::Part part = tm::buildFactoryKit(c.index);
    EXPECT_STREQ(part.kitName, c.name);
    EXPECT_STREQ(part.kitAuthor, "Tavimorra");
    EXPECT_EQ(part.kitVersion, 1);
    // Stops the test on a mismatch, so the loop below reads no tag beyond those the kit has.
    ASSERT_EQ(part.kitTagCount, c.tags.size());
    for (std::size_t t = 0; t < c.tags.size(); ++t) EXPECT_EQ(part.kitTags[t], c.tags[t]);
    EXPECT_EQ(part.bpm, c.bpm);
    EXPECT_EQ(part.swing, c.swing);
    EXPECT_EQ(part.length, 16);
    EXPECT_EQ(part.numTracks, c.tracks);
    EXPECT_EQ(part.grooveEdited, 0);
    EXPECT_EQ(part.muteMask, 0);
    EXPECT_EQ(part.accentAmount, 0.0f);
    EXPECT_GT(stepsOn(part), 0);
    EXPECT_EQ(patternOf(part.tracks[static_cast<std::size_t>(c.sampleTrack)]), c.pattern);
    // Allows a few units of rounding in the last place, while the dry sound's values below must
    // match exactly.
    EXPECT_FLOAT_EQ(param(part.sounds[static_cast<std::size_t>(c.roomSound)], "space_size"), c.roomSize);
    // Without this check, -1 would turn into a huge index.
    if (c.dryTrack >= 0) {
      const tm::Sound& dry = part.sounds[static_cast<std::size_t>(c.dryTrack)];
      EXPECT_EQ(param(dry, "space_size"), 0.35f);
      EXPECT_EQ(param(dry, "space_mix"), 0.0f);
    }

    // A set drops duplicates, so its size equals the track count only when all ids differ: six
    // tracks with one id repeated would give 5.
    std::set<std::string> trackIds, soundIds;
    for (int t = 0; t < c.tracks; ++t) {
      const tm::Track& track = part.tracks[static_cast<std::size_t>(t)];
      // Track t plays sound t in each kit, which is what lets the tests below use one index for
      // both.
      EXPECT_EQ(track.soundIndex, t);
      EXPECT_EQ(track.rate, 1);
      EXPECT_EQ(track.swing, -1.0f);
      EXPECT_EQ(track.chokeGroup, 255);
      EXPECT_EQ(track.trackRandCount, 0);
      EXPECT_EQ(track.modEnvs[0].on + track.modEnvs[1].on, 0);
      EXPECT_NE(track.id[0], '\0');
      EXPECT_NE(part.sounds[static_cast<std::size_t>(t)].id[0], '\0');
      trackIds.insert(track.id);
      soundIds.insert(part.sounds[static_cast<std::size_t>(t)].id);
    }
    EXPECT_EQ(trackIds.size(), static_cast<std::size_t>(c.tracks));
    EXPECT_EQ(soundIds.size(), static_cast<std::size_t>(c.tracks));
    // Tracks past the kit's own must have no sound. For a kit of eight tracks this loop does not
    // run.
    for (std::size_t t = static_cast<std::size_t>(c.tracks); t < 8; ++t) EXPECT_EQ(part.tracks[t].soundIndex, -1);

    // Room reaches every track; Body and Grit only the drum sounds.
    const bool samples = part.sounds[0].machine == tm::MachineKind::Sample;
    EXPECT_STREQ(part.macros[0].name, "Room");
    // One destination for each track, so 6 for the techno kit and 8 for the acoustic ones.
    EXPECT_EQ(part.macros[0].destCount, c.tracks);
    EXPECT_STREQ(part.macros[1].name, samples ? "" : "Body");
    EXPECT_STREQ(part.macros[2].name, samples ? "" : "Grit");
    EXPECT_EQ(part.macros[1].destCount, samples ? 0 : c.tracks);
    EXPECT_STREQ(part.macros[3].name, "");
    EXPECT_EQ(part.macros[3].destCount, 0);
  }
}

TEST(BuiltinKits, IndicesOutsideTheTableGiveADefaultPart) {
  // The nine kits are 0 to 8, so 9 is the first index past the end and -1 the last one before the
  // start.
  for (const int index : {9, -1, 1000}) {
    const tm::Part part = tm::buildFactoryKit(index);
    EXPECT_STREQ(part.kitName, "");
    EXPECT_EQ(part.numTracks, 0);
    EXPECT_EQ(part.macros[0].destCount, 0);
    EXPECT_STREQ(part.macros[0].name, "");
  }
}

TEST(BuiltinKits, AcidKitMatchesItsDefinition) {
  const tm::Part part = tm::buildFactoryKit(1);
  // 10 to the power -0.145 is about 0.716, or -2.9 dB. It scales all the gains alike, so the
  // snare's 0.8 becomes about 0.573.
  const float trim = std::pow(10.0f, -0.145f);
  const float gains[] = {1.0f, 0.8f, 0.55f, 0.85f, 0.45f, 0.65f};
  const float pans[] = {0, 0.06f, 0.3f, -0.05f, -0.3f, 0.1f};
  const char* names[] = {"Kick", "Snare", "Closed Hat", "Acid", "Open Hat", "Clap"};
  const float sends[] = {0, 0.18f, 0.06f, 0.1f, 0.1f, 0.2f};
  for (std::size_t t = 0; t < 6; ++t) {
    SCOPED_TRACE(names[t]);
    // Compared exactly, so the kit must reach its gain by the same float product.
    EXPECT_EQ(part.tracks[t].gain, gains[t] * trim);
    EXPECT_EQ(part.tracks[t].pan, pans[t]);
    EXPECT_EQ(part.tracks[t].chromatic, t == 3 ? 1 : 0);
    EXPECT_STREQ(part.sounds[t].name, names[t]);
    EXPECT_EQ(part.sounds[t].machine, tm::MachineKind::Drum);
    const float mix = param(part.sounds[t], "space_mix");
    // The snare's send of 0.18 gives 0.18 * 0.28 * 3 = 0.1512. The tolerance covers the order of
    // the multiplications.
    EXPECT_FLOAT_EQ(mix, sends[t] * 0.28f * 3.0f);
    // The kick sends nothing, so it has no room size to check here; the table test covers it as
    // the dry sound.
    if (sends[t] > 0) {
      EXPECT_FLOAT_EQ(param(part.sounds[t], "space_size"), 0.45f);
      EXPECT_EQ(param(part.sounds[t], "space_damp"), 0.65f);
    }
    for (std::size_t m = 0; m < 3; ++m) EXPECT_EQ(part.macros[m].dests[t].track, t);
  }
  EXPECT_NEAR(trim, 0.716f, 0.001f);

  const tm::Sound& kick = part.sounds[0];
  EXPECT_EQ(param(kick, "exc1_type"), 1.0f);  // the catalogue's click
  EXPECT_EQ(param(kick, "exc1_tone"), 1.0f);
  // Fractions such as this are written with enough digits to pick out one float, so an exact
  // comparison works.
  EXPECT_EQ(param(kick, "res_aux1"), 0.33333334f);
  EXPECT_EQ(param(kick, "res_aux2"), 0.05063291f);
  EXPECT_EQ(param(kick, "dist_amt"), 0.2f);
  const tm::Sound& snare = part.sounds[1];
  EXPECT_EQ(param(snare, "exc1_type"), 3.0f);
  EXPECT_EQ(param(snare, "bleed"), 0.7416f);
  EXPECT_EQ(param(snare, "res_level"), 0.6708f);
  const tm::Sound& acid = part.sounds[3];
  EXPECT_EQ(param(acid, "res_type"), 8.0f);
  EXPECT_EQ(param(acid, "flt_reso"), 0.85f);
  EXPECT_EQ(param(acid, "fx_shape"), 1.0f);
  EXPECT_EQ(param(part.sounds[5], "exc1_aux1"), 0.14285715f);

  const tm::TrackLfo& lfo = part.tracks[3].lfos[0];
  EXPECT_EQ(lfo.on, 1);
  // Looked up by id, so a reordered parameter list does not break the check.
  EXPECT_EQ(lfo.dest, tm::paramIndexById(tm::MachineKind::Drum, "flt_cutoff"));
  EXPECT_EQ(lfo.rate, 0.5f);
  EXPECT_EQ(lfo.depth, 0.4f);
  EXPECT_EQ(lfo.rateDiv, 5);
  int lfosOn = 0;
  // Counts over all nine kits: a sum of 1 means the acid track's LFO is the only one. The
  // temporary part lives until the inner loop ends, because the loop refers to its member.
  for (int k = 0; k < 9; ++k)
    for (const tm::Track& track : tm::buildFactoryKit(k).tracks) lfosOn += track.lfos[0].on + track.lfos[1].on;
  EXPECT_EQ(lfosOn, 1);

  EXPECT_EQ(part.macros[0].dests[0].param, tm::paramIndexById(tm::MachineKind::Drum, "space_mix"));
  EXPECT_EQ(part.macros[0].dests[0].target, 0.45f);
  EXPECT_EQ(part.macros[1].dests[0].target, 0.2f);
  EXPECT_EQ(part.macros[2].dests[0].target, 0.9f);
}

TEST(BuiltinKits, KitSpecificDetails) {
  const tm::Part techno = tm::buildFactoryKit(0);
  // A track may belong to the kit and still have no steps on; this one is silent in the groove.
  EXPECT_EQ(patternOf(techno.tracks[4]), "----------------");
  EXPECT_EQ(param(techno.sounds[0], "space_mix"), 0.0f);

  const tm::Part glitch = tm::buildFactoryKit(5);
  // Count times rateTicks is 24 for both retrigs: 3 * 8 here and 4 * 6 on step 14.
  EXPECT_EQ(glitch.tracks[2].steps[6].retrigCount, 3);
  EXPECT_EQ(glitch.tracks[2].steps[6].rateTicks, 8);
  EXPECT_EQ(glitch.tracks[2].steps[14].retrigCount, 4);
  EXPECT_EQ(glitch.tracks[2].steps[14].rateTicks, 6);
  const char* wet[] = {"Snare", "Bleep", "Shard"};
  const std::size_t wetIndex[] = {1, 3, 4};
  const float sizes[] = {0.3f, 0.45f, 0.5f}, mixes[] = {0.16f, 0.2f, 0.22f}, damps[] = {0.3f, 0.35f, 0.25f};
  for (int k = 0; k < 3; ++k) {
    const tm::Sound& sound = glitch.sounds[wetIndex[k]];
    // The name is checked first, so a reordered kit shows up as a wrong name and not just as odd
    // numbers.
    EXPECT_STREQ(sound.name, wet[k]);
    // Sizes differ from sound to sound in this kit; the 0.5 of sound 4 is the one the table also
    // holds.
    EXPECT_EQ(param(sound, "space_size"), sizes[k]);
    EXPECT_EQ(param(sound, "space_mix"), mixes[k]);
    EXPECT_EQ(param(sound, "space_damp"), damps[k]);
  }
  EXPECT_EQ(param(glitch.sounds[2], "space_mix"), 0.0f);

  const tm::Part trap = tm::buildFactoryKit(6);
  // Compared with each other and not with a written pattern: the two tracks must play together,
  // whatever the groove.
  EXPECT_EQ(patternOf(trap.tracks[0]), patternOf(trap.tracks[4]));

  const tm::Part modern = tm::buildFactoryKit(7);
  EXPECT_EQ(param(modern.sounds[0], "slot"), 0.0f);
  EXPECT_EQ(modern.sounds[1].layers.zoneCount, 4);
  // Zone 3 is the last of the four, so it names the slot for the hardest hits, up to velocity 127.
  EXPECT_EQ(modern.sounds[1].layers.slot[3], 8);
  EXPECT_EQ(modern.sounds[1].layers.velMax[3], 127);
  EXPECT_EQ(param(modern.sounds[2], "slot"), 18.0f);
  const tm::Part rock = tm::buildFactoryKit(8);
  EXPECT_EQ(param(rock.sounds[0], "slot"), 3.0f);
  EXPECT_EQ(rock.sounds[0].layers.mode, 0);
  EXPECT_EQ(rock.sounds[0].layers.zoneCount, 2);
}

// Every built-in sound must make sound: an exciter with a level, or a body.
TEST(BuiltinKits, EveryDrumSoundHasASoundingStage) {
  for (int k = 0; k < tm::factoryKitCount(); ++k) {
    const tm::Part part = tm::buildFactoryKit(k);
    for (int s = 0; s < part.numTracks; ++s) {
      const tm::Sound& sound = part.sounds[static_cast<std::size_t>(s)];
      SCOPED_TRACE(std::string(part.kitName) + " / " + sound.name);
      // Checked for each machine, and before the skip below, because sample sounds need a level
      // too.
      EXPECT_GT(param(sound, "level"), 0.0f);
      if (sound.machine != tm::MachineKind::Drum) continue;
      // A stage counts only when it has both a type above 0 and a level above 0; either one alone
      // makes no sound.
      const bool body = param(sound, "res_type") > 0 && param(sound, "res_level") > 0;
      const bool exciter = (param(sound, "exc1_type") > 0 && param(sound, "exc1_level") > 0) ||
                           (param(sound, "exc2_type") > 0 && param(sound, "exc2_level") > 0);
      EXPECT_TRUE(body || exciter);
      // Resonator type 6 would pass the check above on its own level alone, so the exciter is
      // asked for separately.
      if (param(sound, "res_type") == 6) {
        EXPECT_TRUE(exciter);  // a string needs striking
      }
    }
  }
}

// A value outside its row would show as a knob pegged at one end that jumps
// on the first touch.
TEST(BuiltinKits, EveryParameterLiesWithinItsRange) {
  for (int k = 0; k < tm::factoryKitCount(); ++k) {
    const tm::Part part = tm::buildFactoryKit(k);
    for (int s = 0; s < part.numTracks; ++s) {
      const tm::Sound& sound = part.sounds[static_cast<std::size_t>(s)];
      // Only the parameters this machine has are checked; any entries of the array beyond that
      // count have no range to compare with.
      for (std::uint32_t i = 0; i < tm::paramCountForKind(sound.machine); ++i) {
        const tm::ParamInfo info = tm::paramInfoAt(sound.machine, static_cast<int>(i));
        const float v = sound.params[i];
        // Written as two comparisons that must both hold, so a NaN fails as well.
        EXPECT_TRUE(v >= info.minValue && v <= info.maxValue)
            << part.kitName << " / " << sound.name << ": " << info.id << " " << v;
      }
    }
  }
}

// Every sound of every kit, rendered as a voice plays it, is heard, stays
// finite and leaves its track's gain a sane level to work with (one full hit
// peaks at most +3 dBFS); the sample kits play over the first-run factory
// samples. A layered sound plays the slot its layers pick for the velocity, as
// the engine does, so a soft, a middle and a full hit each play their own
// sample.
TEST(BuiltinKits, EverySoundRendersFiniteAudibleAndInLevel) {
  constexpr double kRate = 48000.0;
  // 10 to the power 3/20 is about 1.41 as a linear peak.
  const float kHitCeiling = std::pow(10.0f, 3.0f / 20.0f);
  for (int k = 0; k < tm::factoryKitCount(); ++k) {
    tm::Project project;
    project.part = tm::buildFactoryKit(k);
    tm::SamplePool pool;
    // The order matters: loading fills both the pool and the project's slots, and the table is
    // then built from the two.
    tm::loadFactorySamples(project, pool);
    tm::SampleTable table;
    tm::buildSampleTable(pool, table, project.slots);
    for (int t = 0; t < project.part.numTracks; ++t) {
      const int index = project.part.tracks[static_cast<std::size_t>(t)].soundIndex;
      if (index < 0) continue;
      const tm::Sound& sound = project.part.sounds[static_cast<std::size_t>(index)];
      // The softest hit, a middle one and the hardest, so that different zones of a layered sound
      // are reached.
      for (const int velocity : {1, 64, 127}) {
        SCOPED_TRACE(std::string(project.part.kitName) + " / " + sound.name + " at velocity " +
                     std::to_string(velocity));
        // A fresh copy for each velocity, so the slot chosen for one hit does not stay for the
        // next.
        tm::Sound played = sound;
        const bool layered = sound.machine == tm::MachineKind::Sample || sound.machine == tm::MachineKind::Granular;
        // Starts at 0 for each hit, so the pick does not depend on the hits rendered before it.
        std::uint8_t roundRobin = 0;
        const std::int32_t slot = layered ? tm::pickLayerZone(sound.layers, velocity, roundRobin) : -1;
        // A negative slot leaves the sound as it is. Drum sounds always take that way, since their
        // parameter 0 must not be overwritten.
        if (slot >= 0) played.params[0] = static_cast<float>(slot);  // parameter 0 is the slot
        std::vector<float> out;
        // As many frames as the rate has in a second, so one second of sound. Velocity is scaled
        // to 0..1: 64 becomes about 0.504.
        tm::renderSoundOffline(played, &table, kRate, static_cast<int>(kRate), out, velocity / 127.0f);
        float peak = 0.0f;
        bool finite = true;
        for (float v : out) {
          // Gathered into one flag, so a broken render reports one failure and not one for each
          // frame. The flag is needed because std::max keeps the old peak when the new value is
          // NaN.
          finite = finite && std::isfinite(v);
          peak = std::max(peak, std::fabs(v));
        }
        EXPECT_TRUE(finite);
        // 1e-3 is -60 dBFS, and even velocity 1 must exceed it. An empty render fails here too, as
        // the peak is still 0.
        EXPECT_GT(peak, 1e-3f);
        EXPECT_LE(peak, kHitCeiling) << 20.0f * std::log10(peak) << " dBFS";
      }
    }
  }
}

}  // namespace
}  // namespace tavi
