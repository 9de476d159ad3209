/*
 * Builds a complete one-part drum project in memory, with a sound table, a 16-step groove, two
 * LFOs and a macro. Sounds are laid out first, one per track at the same index, then steps and
 * modulation are written onto those tracks. Parameters are named by text id and turned into
 * drum-machine indices when stored, so the tables don't depend on row order. Unique ids come last,
 * because they are derived from the finished sound names.
 */
#include "engine/factory/demo_project.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/edits/unique_ids.h"
#include "engine/model/copy_bounded.h"
#include "engine/param_catalogue.h"

namespace tavi::tm {
namespace {

constexpr int kDemoTracks = 6;
constexpr std::uint8_t kDemoNote = 60;
constexpr std::uint16_t kDemoLengthTicks = 6;

// Every id below names a drum-machine parameter.
int drumParam(const char* id) { return paramIndexById(MachineKind::Drum, id); }

struct ParamValue {
  const char* id;
  float value;
};

// One row of the table below: gain and pan go to the track, while name and params go to the sound
// it plays.
struct DemoSound {
  const char* name;
  float gain;
  float pan;
  std::initializer_list<ParamValue> params;  // a parameter not listed keeps its default
};

// Kick, snare, two hats, tom and rim: an exciter struck into a body, or
// filtered noise alone for the hats.
const DemoSound kSounds[kDemoTracks] = {
    {"Kick", 1.0f, 0.0f,
     {{"exc1_type", 1}, {"exc1_tone", 0.5f}, {"exc1_decay", 0.003f}, {"exc1_level", 0.5f}, {"bleed", 1},
      {"res_type", 1}, {"res_tune", 55}, {"res_decay", 0.35f}, {"res_tone", 0}, {"res_level", 0.9f},
      {"res_aux1", 0.583f}, {"res_aux2", 0.114f}, {"dist_amt", 0.2f}, {"level", 0.9f}}},
    {"Snare", 0.8f, 0.06f,
     {{"exc1_type", 3}, {"exc1_tone", 0.153f}, {"exc1_decay", 0.12f}, {"exc1_level", 0.5f}, {"exc1_aux1", 0.2f},
      {"exc1_aux2", 0.5f}, {"bleed", 0.55f}, {"res_type", 2}, {"res_tune", 180}, {"res_decay", 0.25f},
      {"res_tone", 0.5f}, {"res_level", 0.7f}, {"res_aux1", 0.583f}, {"res_aux2", 0.2f}, {"level", 0.85f}}},
    {"Closed hat", 0.55f, 0.35f,
     {{"exc1_type", 3}, {"exc1_tone", 0.661f}, {"exc1_decay", 0.04f}, {"exc1_level", 0.6f}, {"exc1_aux1", 0.15f},
      {"exc1_aux2", 0.3f}, {"bleed", 1}, {"res_type", 0}, {"res_level", 0}, {"level", 0.8f}}},
    {"Open hat", 0.5f, 0.28f,
     {{"exc1_type", 3}, {"exc1_tone", 0.62f}, {"exc1_decay", 0.28f}, {"exc1_level", 0.55f}, {"exc1_aux1", 0.2f},
      {"exc1_aux2", 0.25f}, {"bleed", 1}, {"res_type", 0}, {"res_level", 0}, {"level", 0.7f}}},
    {"Tom", 0.65f, -0.22f,
     {{"exc1_type", 1}, {"exc1_tone", 0.15f}, {"exc1_decay", 0.012f}, {"exc1_level", 0.5f}, {"bleed", 0.8f},
      {"res_type", 3}, {"res_tune", 110}, {"res_decay", 0.4f}, {"res_tone", 0.5f}, {"res_level", 0.8f},
      {"res_aux1", 0.15f}, {"level", 0.85f}}},
    {"Rim", 0.55f, -0.34f,
     {{"exc1_type", 1}, {"exc1_tone", 0.9f}, {"exc1_decay", 0.002f}, {"exc1_level", 0.6f}, {"bleed", 0.6f},
      {"res_type", 3}, {"res_tune", 400}, {"res_decay", 0.06f}, {"res_tone", 0.6f}, {"res_level", 0.8f},
      {"res_aux1", 0.3f}, {"level", 0.85f}}},
};

// The order must match kSounds, because buildSounds places row t on track t and the groove and
// modulation address tracks by these names.
enum DemoTrack { Kick, Snare, ClosedHat, OpenHat, Tom, Rim };

// Writes the four basic fields and leaves the step's locks, randomisations and repeats as they
// were. The returned reference points into the part, so a caller can go on to refine the step. The
// index is not checked and must lie within the track's steps.
Step& playStep(Part& part, DemoTrack track, int index, std::uint8_t velocity) {
  Step& step = part.tracks[static_cast<std::size_t>(track)].steps[static_cast<std::size_t>(index)];
  step.on = 1;
  step.note = kDemoNote;
  step.velocity = velocity;
  step.lengthTicks = kDemoLengthTicks;
  return step;
}

void playSteps(Part& part, DemoTrack track, std::initializer_list<int> indices, std::uint8_t velocity) {
  for (const int index : indices) playStep(part, track, index, velocity);
}

// Appends a value for one parameter on this step. An unknown id or a full list leaves the step
// unchanged, and the negative index has to be caught before the cast to eight bits. A second lock
// on the same id would be added beside the first, not replace it.
void addLock(Step& step, const char* id, float value) {
  const int param = drumParam(id);
  if (param < 0 || step.lockCount >= kListCapacity) return;
  step.locks[step.lockCount++] = StepLock{static_cast<std::uint8_t>(param), value};
}

// Follows the same rules as addLock, but stores a random depth in the step's separate list.
void addRand(Step& step, const char* id, float depth) {
  const int param = drumParam(id);
  if (param < 0 || step.randCount >= kListCapacity) return;
  step.rands[step.randCount++] = ParamRand{static_cast<std::uint8_t>(param), depth};
}

void buildSounds(Part& part) {
  for (int t = 0; t < kDemoTracks; ++t) {
    const DemoSound& demo = kSounds[t];
    Sound& sound = part.sounds[static_cast<std::size_t>(t)];
    // The reset must come before the table's values, as it puts parameters back to the defaults
    // that unlisted ones rely on. It also fixes the machine to Drum, the one drumParam's indices
    // belong to.
    resetSound(sound, MachineKind::Drum);
    copyBounded(sound.name, demo.name, sizeof sound.name);
    for (const ParamValue& p : demo.params) {
      if (const int index = drumParam(p.id); index >= 0) sound.params[static_cast<std::size_t>(index)] = p.value;
    }

    Track& track = part.tracks[static_cast<std::size_t>(t)];
    track.soundIndex = static_cast<std::int8_t>(t);
    track.length = 16;
    track.gain = demo.gain;
    track.pan = demo.pan;
  }
}

void buildGroove(Part& part) {
  playSteps(part, Kick, {0, 4, 8, 12}, 127);
  // The last of the four kicks is tuned to 72 where the sound itself has 55; the other three keep
  // 55.
  addLock(part.tracks[Kick].steps[12], "res_tune", 72);

  playSteps(part, Snare, {4, 12}, 118);
  Step& ghost = playStep(part, Snare, 7, 70);
  addRand(ghost, "exc1_tone", 0.3f);
  addRand(ghost, "res_tune", 0.22f);
  addLock(part.tracks[Snare].steps[12], "exc1_tone", 0.34f);

  playSteps(part, ClosedHat, {0, 2, 4, 6, 8, 10, 12, 14}, 88);
  // Step 14 is already on from the row above, so it just gains locks: exciter type 1 in place of
  // 3, and a decay of 0.006 in place of 0.04.
  Step& tick = part.tracks[ClosedHat].steps[14];
  addLock(tick, "exc1_type", 1);
  addLock(tick, "exc1_decay", 0.006f);
  Step& roll = playStep(part, ClosedHat, 15, 80);
  roll.lengthTicks = 2;
  // Four repeats at 6 ticks come to 24 ticks, which is one whole step if 6 ticks are a quarter of
  // one. The length of 2 set above is shorter than that spacing.
  roll.retrigCount = 4;
  roll.rateTicks = 6;
  roll.velCurve = -50;

  addLock(playStep(part, OpenHat, 6, 78), "exc1_decay", 0.12f);
  addRand(playStep(part, OpenHat, 14, 96), "exc1_decay", 0.35f);

  playStep(part, Tom, 10, 100);
  // The second tom drops to 74 right after step 10 has played at the sound's own 110.
  addLock(playStep(part, Tom, 11, 92), "res_tune", 74);

  playStep(part, Rim, 2, 84);
  playStep(part, Rim, 13, 78);
}

void buildModulation(Part& part) {
  // A slow free-running shimmer on the closed hat's tone, and a wobble of the
  // tom's body that restarts with every hit.
  part.tracks[ClosedHat].lfos[0] = TrackLfo{.on = 1, .dest = static_cast<std::uint8_t>(drumParam("exc1_tone")),
                                            .rate = 0.37f, .shape = 0, .depth = 0.3f, .trig = 0, .sync = 0,
                                            .rateDiv = 5};
  part.tracks[Tom].lfos[0] = TrackLfo{.on = 1, .dest = static_cast<std::uint8_t>(drumParam("res_aux1")),
                                      .rate = 0.8f, .shape = 1, .depth = 0.35f, .trig = 1, .sync = 0,
                                      .rateDiv = 5};

  Macro& openUp = part.macros[0];
  copyBounded(openUp.name, "Open up", sizeof openUp.name);
  openUp.value = 0.0f;
  openUp.dests[0] = MacroDest{ClosedHat, static_cast<std::uint8_t>(drumParam("exc1_decay")), 0.16f};
  openUp.dests[1] = MacroDest{Snare, static_cast<std::uint8_t>(drumParam("res_decay")), 0.6f};
  // Entries past destCount are ignored when the list is walked, so it must equal the number of
  // destinations filled in above.
  openUp.destCount = 2;
}

}  // namespace

Project buildDemoProject() {
  Project project{};
  copyBounded(project.name, "Demo Beat", sizeof project.name);
  project.version = 1;
  project.slotCount = 0;
  project.partCount = 1;

  Part& part = project.part;
  copyBounded(part.kitName, "Demo Kit", sizeof part.kitName);
  part.kitVersion = 1;
  // Has to be set before assignUniqueIds, which passes over tracks at or beyond this count.
  part.numTracks = kDemoTracks;
  part.bpm = 124.0f;
  part.swing = 56.0f;
  part.length = 16;
  part.accentAmount = 0.18f;
  part.accentEvery = 4;
  part.accentCurve = 0.6f;
  part.muteMask = 0;

  buildSounds(part);
  buildGroove(part);
  buildModulation(part);
  // Names must be in place by now: "Closed hat" yields "v-closed-hat" for the track and
  // "s-closed-hat" for its sound.
  assignUniqueIds(part);
  return project;
}

}  // namespace tavi::tm
