#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/dsp/chain/voice_chain.h"
#include "engine/dsp/core/machine.h"
#include "engine/dsp/core/param_layers.h"
#include "engine/dsp/drum/drum_machine.h"
#include "engine/dsp/machines/granular_machine.h"
#include "engine/dsp/machines/sample_machine.h"
#include "engine/dsp/machines/va_machine.h"
#include "engine/dsp/voice/fade_ramp.h"
#include "engine/dsp/voice/voice_lfo.h"
#include "engine/dsp/voice/voice_mod_env.h"
#include "engine/model/sound.h"
#include "engine/model/step.h"
#include "engine/model/track.h"

namespace tavi::tm {

// One playing voice: one instance of each machine, the one its kind selects
// played through the voice chain, with everything a note needs around that.
// All modulation reaches the machine and the chain through the rows of
// `params`:
//   0 base values        1 per-note offsets (locks, glide)   2 LFOs
//   3 macros             4 per-note random offsets           5 modulation envelopes
//   6 velocity routes    7 de-zipper offsets
// Every driver renders it the same way: `updateLiveParams` once per audio
// block, then sub-blocks that end on the shared 8-frame control grid, where
// modulation, de-zipper, fades and state advance (`renderMono` and
// `renderStereo` do exactly that). Nothing here allocates outside `prepare`.
struct Voice {
  static constexpr int slotCount = ParamLayers::slotCount;
  // Chokes, cut tails and interrupted reversed notes fade out this fast:
  // quick enough to sound like a cut, long enough not to click.
  static constexpr double fadeSeconds = 0.003;
  // The chain divides drive and crush by the note level, so a note at
  // velocity 0 still gets this level rather than 0.
  static constexpr float minimumNoteLevel = 0.001f;

  std::uint8_t kind = static_cast<std::uint8_t>(MachineKind::Drum);
  DrumMachine drum;
  SampleMachine sample;
  VaMachine va;
  GranularMachine granular;
  VoiceChain chain;
  ParamLayers params;
  double sampleRate = 44100.0;
  double tempo = 120.0;        // bpm; the engine sets it with the chains' and the layers' tempo
  std::uint8_t chromatic = 0;  // 1: the machine plays the step's note; 0: always note 60

  std::array<float, slotCount> glideTarget{};
  std::int32_t glideRemaining = 0;
  std::uint8_t glideActive = 0;

  std::uint8_t chokeFading = 0;
  std::uint8_t machineDone = 0;  // the note is over for the live path: the machine is not rendered
  FadeRamp chokeFade;            // fades the machine output, not the chain's tail
  FadeRamp silenceFade;          // fades the whole output of a tail that rings too long
  float lastOutLeft = 0.0f;      // last machine sample of the previous sub-block, before the chain
  float lastOutRight = 0.0f;
  float declickLeft = 0.0f;  // offsets carrying the previous note's level across a retrigger
  float declickRight = 0.0f;
  float declickCoef = 0.0f;

  std::array<std::uint8_t, slotCount> smoothable{};  // 1 where base and macro changes are de-zippered
  std::array<float, slotCount> liveRef{};            // row 0 + row 3 as last seen
  std::uint8_t smoothingActive = 0;
  std::uint32_t idleSamples = 0;  // samples rendered since the machine went quiet
  std::uint32_t controlBlock = 8;
  std::uint32_t controlPos = 0;
  std::uint32_t pendingSamples = 0;  // rendered but not yet applied to the modulation
  std::uint32_t blockCounter = 0;    // control blocks finished; the layers' change stamp
  std::uint8_t idle = 1;             // the machine produces nothing
  std::uint8_t silent = 1;           // nothing at all comes out: rendering is skipped
  std::uint8_t active = 0;           // still of interest to the engine
  std::uint8_t handshakeBusy = 0;    // the engine waits for this voice to let go of a sample table

  std::array<VoiceLfo, 2> lfos{};
  std::uint64_t lfoSlots = 0;  // the slots of row 2 the LFOs have written since it was last cleared
  std::array<VoiceModEnv, 2> modEnvs{};

  std::vector<float> reverseLeft;  // the note rendered ahead, one second at most
  std::vector<float> reverseRight;
  std::uint32_t reverseLength = 0;
  std::uint32_t reversePos = 0;
  std::uint8_t reverseRequested = 0;
  std::uint8_t reversePlaying = 0;
  std::uint8_t reverseStereo = 0;
  VoiceChain scratchChain;  // the chain the reversed note is rendered through
  float velocity = 1.0f;
  std::uint8_t reverseFading = 0;
  float reverseFadeGain = 1.0f;
  float reverseFadeStep = 0.0f;
  float reverseLastLeft = 0.0f;
  float reverseLastRight = 0.0f;
  float reverseDeclickLeft = 0.0f;
  float reverseDeclickRight = 0.0f;
  float reverseDeclickCoef = 0.0f;
  ParamLayers savedParams;  // the live layers while the reverse render borrows them
  std::array<VoiceLfo, 2> savedLfos{};
  std::array<VoiceModEnv, 2> savedModEnvs{};
  std::array<float, slotCount> savedGlideTarget{};
  std::array<float, slotCount> savedLiveRef{};

  // --- Note and block life (voice.cpp) ---

  // Prepares the machines and chains for `rate` (44100 when not positive) and
  // sizes the reverse buffers; allocates, so never while the voice renders.
  void prepare(double rate);
  // The machine that `kind` selects; unknown kinds play the drum machine.
  Machine& activeMachine() noexcept;
  const Machine& activeMachine() const noexcept;
  // Switches machine: base row to the new tables' defaults, modulation off,
  // chain and reverse playback reset. Rows 3, 4 and 6 are left as they are.
  void selectMachine(std::uint8_t newKind) noexcept;
  // Starts a note; the engine has written rows 1, 4 and 6 before.
  void startNote(float note, float noteVelocity) noexcept;
  // Fades the machine (and a reversed note) out over 3 ms; the chain's tail rings on.
  void startChoke() noexcept;
  // Silences the voice at once, tails included.
  void stop() noexcept;
  // Once per audio block: turns jumps of base or macro values into row-7 offsets that decay.
  void updateLiveParams() noexcept;
  // Decays the row-7 offsets by `samples` of a 20 ms exponential.
  void decaySmoothing(int samples) noexcept;
  // Takes the current base and macro values as settled: no de-zipper pending.
  void resetLiveParams() noexcept;
  // Renders one mono sub-block into a zeroed `buffer`.
  void renderMonoBlock(float* buffer, int frames) noexcept;
  // Renders one stereo sub-block into zeroed `left` and `right`.
  void renderStereoBlock(float* left, float* right, int frames) noexcept;
  // End of a control block: modulation, de-zipper, fades and the state flags.
  void finishBlock() noexcept;
  // One audio block by the block protocol, mono, into a zeroed `out`.
  void renderMono(float* out, int frames) noexcept;
  // One audio block by the block protocol, stereo, into zeroed buffers.
  void renderStereo(float* left, float* right, int frames) noexcept;

  // --- Modulation (voice_modulation.cpp) ---

  // Copies a track LFO (i = 0 or 1) in; row 2 is rebuilt when the LFOs next advance.
  void setLfo(int i, const TrackLfo& t) noexcept;
  // Copies a track modulation envelope (i = 0 or 1) in; counter and running stay.
  void setModEnv(int i, const TrackModEnv& t) noexcept;
  // Recomputes the rate of every synced LFO from `tempo`.
  void syncLfoRatesToTempo() noexcept;
  // Some LFO is on.
  bool hasActiveLfo() const noexcept;
  // Some modulation envelope is on and still running.
  bool hasActiveModEnv() const noexcept;
  // Moves the running LFOs on by `samples`, then rebuilds row 2.
  void advanceLfos(int samples) noexcept;
  // The same without rebuilding row 2, for a run of steps that nothing reads
  // the row between; applyLfos afterwards leaves it as advanceLfos would.
  void stepLfos(int samples) noexcept;
  // `steps` such steps in a row, the first by `first` samples and the
  // others by `each`, exactly as as many stepLfos calls.
  void stepLfosOver(int first, int each, int steps) noexcept;
  // Rebuilds row 2 from the LFOs that are on.
  void applyLfos() noexcept;
  // Restarts or freezes the LFOs as their trigger modes ask, then rebuilds row 2.
  void retriggerLfos() noexcept;
  // Moves the running envelopes on by `samples`, then rebuilds row 5.
  void advanceModEnvs(int samples) noexcept;
  // Restarts every envelope that is on and rebuilds row 5.
  void retriggerModEnvs() noexcept;
  // Moves row 1 toward the glide target by `samples`.
  void advanceGlide(int samples) noexcept;
  // Sets the per-note offsets (row 1) at once, or glides to them over `glideSamples`.
  void setNoteOffsets(const float values[slotCount], int glideSamples) noexcept;
  // Advances glide, LFOs and envelopes, whichever run, by `samples`. With
  // `lfoRow` false row 2 is left for the caller to rebuild (see stepLfos);
  // returns true when the LFOs moved.
  bool advanceModulation(int samples, bool lfoRow = true) noexcept;
  // Applies the samples rendered since the last control block to the
  // modulation, `lfoRow` and the result as advanceModulation's.
  bool flushPendingModulation(bool lfoRow = true) noexcept;
  // Row 4: seeded random offsets from the track's list, then the step's (which wins per slot).
  void applyRandomOffsets(const ParamRand* step, int stepCount, std::uint64_t seed, const ParamRand* track,
                          int trackCount) noexcept;
  // Row 6: the note's velocity times each route's depth and its destination's range.
  void applyVelocityRoutes(float noteVelocity, const VelocityDest* routes, int count) noexcept;

  // --- Reverse playback (voice_reverse.cpp) ---

  // Last step of a note start: stores the velocity and decides whether the note plays backwards.
  void beginNote(float noteVelocity) noexcept;
  // Renders the whole note (one second at most) ahead into the reverse buffers.
  void renderReversed(bool stereo) noexcept;
  // Adds the next frames of the reversed note, and any offset left by an interrupted one.
  void mixReversed(float* left, float* right, int frames) noexcept;

 private:
  template <bool Stereo>
  void renderSubBlock(float* left, float* right, int frames) noexcept;
  // Everything after the machine in a sub-block: declick, choke fade, chain,
  // idle count and silence fade.
  template <bool Stereo>
  void shapeSubBlock(float* left, float* right, int frames, bool quiet) noexcept;
  // The note sounds, and the end of a control block would move nothing but
  // the LFOs and envelopes: no glide, de-zipper, fade or reversed note.
  bool unfaded() const noexcept;
  // Nothing would move at the end of a control block: unfaded, and no
  // modulation runs.
  bool steady() const noexcept;
  // Unfaded, with the modulation that runs reaching the machine's rows
  // alone: the chain's values stand still from block to block.
  bool onlyMachineModulated() const noexcept;
  // Renders up to `blocks` control blocks from a grid line as one span and
  // ends each of them; returns how many it rendered. Steady: the machine in
  // one go, the note sure to sound through the span. Modulated: the machine
  // block by block, the modulation moved on after each, until the note ends.
  // The chain goes over the span at once either way.
  template <bool Stereo>
  int renderSpan(float* left, float* right, int blocks, bool modulated) noexcept;
  template <bool Stereo>
  void renderBlock(float* left, float* right, int frames) noexcept;
  // Table row of combined slot `p` on the current machine; null past the chain's rows.
  const ParamInfo* slotInfo(std::uint32_t p) const noexcept;
  // Range (max - min) of the parameter at combined slot `p`; 1 past the chain's rows.
  float destinationRange(std::uint32_t p) const noexcept;
  void evaluateModEnvs(int samples) noexcept;
  void stopReverse() noexcept;
  void startReverseFade() noexcept;
};

}  // namespace tavi::tm
