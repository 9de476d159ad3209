/*
 * Checks a voice from the choice of its machine until it falls silent. startNote() triggers the
 * selected machine, and rendering runs it and the effect chain in control blocks of eight samples.
 * A retrigger, a choke, stop() or the ten second limit then ends the sound, each in its own way.
 * Base values written to params.rows[0] glide in unless their slot holds a choice or
 * resetLiveParams() puts them into effect. Flags such as machineDone, idle, silent and active tell
 * how far the voice has wound down.
 */
#include "engine/dsp/voice/voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// GCC 12 takes the counting operator delete's free() for a mismatch with the
// replaced operator new once both are inlined; they do match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include "tests/allocation_counter.h"
#pragma GCC diagnostic pop
#include "tests/engine/dsp/voice/voice_test_support.h"

namespace tavi::tm {
namespace {

using test::chainSlot;
using test::largestJump;
using test::makeSteadyVa;
using test::makeVoice;
using test::renderVoice;
using test::voiceRate;

// The end is clamped to the buffer and an empty range gives 0, so a silence check that starts past
// the end would pass without testing anything.
float peakOf(const std::vector<float>& x, std::size_t from, std::size_t to) {
  float peak = 0.0f;
  for (std::size_t i = from; i < std::min(to, x.size()); ++i) peak = std::max(peak, std::fabs(x[i]));
  return peak;
}

TEST(Voice, KindSelectsTheMachineAndUnknownKindsPlayTheDrum) {
  struct Case {
    std::uint8_t kind;
    // Each case has a voice of its own, so the expected machine is looked up inside the voice
    // under test and compared by address.
    const Machine* (*expected)(const Voice&);
  };
  const Case cases[] = {
      {0, [](const Voice& v) -> const Machine* { return &v.sample; }},
      {1, [](const Voice& v) -> const Machine* { return &v.va; }},
      {2, [](const Voice& v) -> const Machine* { return &v.granular; }},
      {3, [](const Voice& v) -> const Machine* { return &v.drum; }},
      {7, [](const Voice& v) -> const Machine* { return &v.drum; }},
  };
  for (const Case& c : cases) {
    auto v = makeVoice(MachineKind::Drum);
    v->selectMachine(c.kind);
    EXPECT_EQ(&v->activeMachine(), c.expected(*v)) << "kind " << int(c.kind);
  }
  auto v = makeVoice(MachineKind::Drum);
  v->selectMachine(7);
  v->startNote(60.0f, 1.0f);
  EXPECT_GT(peakOf(renderVoice(*v, 4800), 0, 4800), 0.01f);
}

TEST(Voice, SelectMachineLoadsDefaultsAndKeepsMacroRandomAndVelocityRows) {
  auto v = makeVoice(MachineKind::Drum);
  // The marker 0.25 shows which rows are cleared. Rows 1, 2 and 5 hold glides, LFOs and envelopes
  // and go back to 0 with their sources; rows 3, 4 and 6 must keep it.
  for (int row = 1; row < 7; ++row) std::fill(std::begin(v->params.rows[row]), std::end(v->params.rows[row]), 0.25f);
  v->lfos[0].on = 1;
  v->modEnvs[1].on = 1;
  v->modEnvs[1].decay = 3.0f;
  v->selectMachine(static_cast<std::uint8_t>(MachineKind::Sample));

  for (int p = 0; p < sampleParamCount; ++p) EXPECT_EQ(v->params.rows[0][p], sampleParams[p].defaultValue) << p;
  for (int j = 0; j < chainParamCount(); ++j)
    EXPECT_EQ(v->params.rows[0][sampleParamCount + j], chainParams[j].defaultValue) << j;
  for (int row : {1, 2, 5}) EXPECT_EQ(v->params.rows[row][3], 0.0f) << "row " << row;
  for (int row : {3, 4, 6}) EXPECT_EQ(v->params.rows[row][3], 0.25f) << "row " << row;
  EXPECT_EQ(v->params.rows[7][3], 0.0f);
  EXPECT_EQ(v->lfos[0].on, 0);
  EXPECT_EQ(v->modEnvs[1].on, 0);
  EXPECT_EQ(v->modEnvs[1].decay, 0.2f);

  struct Case {
    int slot;
    std::uint8_t smoothable;
  };
  const Case cases[] = {
      {SampleMachine::paramSlot, 0},        {SampleMachine::paramTune, 1},
      {SampleMachine::paramLoop, 0},        {SampleMachine::paramSlice, 0},
      {SampleMachine::paramWindowMode, 0},  {sampleParamCount + chainFltCutoff, 1},
      {sampleParamCount + chainFltType, 0}, {sampleParamCount + chainVoiceRev, 0},
      {sampleParamCount + 22, 0},
  };
  // A slot marked 0 has to jump: a sample slot gliding from 0 to 5 would pass through the numbers
  // of other samples on the way.
  for (const Case& c : cases) EXPECT_EQ(v->smoothable[c.slot], c.smoothable) << "slot " << c.slot;
}

TEST(Voice, BaseChangesGlideInOverTwentyMillisecondsWhileChoicesAndSlotsJump) {
  auto v = makeSteadyVa();
  const int sustain = chainSlot(*v, chainTsSustain);
  v->startNote(60.0f, 1.0f);
  // One whole control block first, so the change falls on a block boundary and the four frames
  // after it are the first half of a block.
  renderVoice(*v, 8);
  v->params.rows[0][sustain] = 1.0f;
  v->params.rows[0][VaMachine::paramWave1] = 1.0f;

  v->renderMono(std::vector<float>(4).data(), 4);
  EXPECT_EQ(v->params.value(sustain), 0.0f) << "the rest of the control block keeps the old value";
  EXPECT_EQ(v->params.value(VaMachine::paramWave1), 1.0f) << "a choice jumps";
  // 8 / (48000 x 0.02) = 1/120, so 120 blocks make one time constant, after which the value has
  // covered 1 - 1/e, about 0.632 of the way.
  const float perBlock = std::exp(-8.0f / (48000.0f * 0.02f));
  float expected = 0.0f;
  for (int block = 1; block <= 120; ++block) {
    std::vector<float> scratch(8, 0.0f);
    // Four frames finish the block begun above; from then on the calls match the control grid.
    v->renderMono(scratch.data(), block == 1 ? 4 : 8);
    expected = 1.0f - std::pow(perBlock, static_cast<float>(block));
    ASSERT_NEAR(v->params.value(sustain), expected, 1e-4f) << "block " << block;
  }
  EXPECT_NEAR(v->params.value(sustain), 1.0f - std::exp(-1.0f), 1e-3f) << "20 ms after the change";

  auto s = makeVoice(MachineKind::Sample);
  s->startNote(60.0f, 1.0f);
  s->params.rows[0][SampleMachine::paramSlot] = 5.0f;
  s->params.rows[0][SampleMachine::paramSlice] = 3.0f;
  renderVoice(*s, 8);
  EXPECT_EQ(s->params.value(SampleMachine::paramSlot), 5.0f);
  EXPECT_EQ(s->params.value(SampleMachine::paramSlice), 3.0f);
}

TEST(Voice, RetriggerCarriesTheOldLevelAcrossTheCut) {
  auto v = makeSteadyVa();
  v->startNote(60.0f, 1.0f);
  std::vector<float> out = renderVoice(*v, 14400 + 60);  // near a peak of the triangle
  const float own = largestJump(out, 4800, out.size());
  const float last = out.back();
  ASSERT_GT(std::fabs(last), 20.0f * own) << "a cut without the offset would click";

  // startNote() takes the last output as an offset that decays on top of the new note, so the sum
  // carries on from the old level.
  v->startNote(60.0f, 1.0f);
  EXPECT_EQ(v->declickLeft, last);
  const std::size_t cut = out.size();
  test::appendVoice(*v, out, 4800);
  EXPECT_LE(largestJump(out, cut - 4, cut + 480), 2.0f * own);

  // An offset of the old level falls below 1e-6 after about 14 time constants, then is exactly 0.
  auto w = makeSteadyVa();
  w->startNote(60.0f, 1.0f);
  renderVoice(*w, 14400 + 60);
  w->startNote(60.0f, 1.0f);
  // These two renders bracket the end of the offset: still running after 36 ms, exactly 0 after 42
  // ms.
  renderVoice(*w, static_cast<int>(voiceRate * 0.036));
  EXPECT_NE(w->declickLeft, 0.0f);
  renderVoice(*w, static_cast<int>(voiceRate * 0.006));
  EXPECT_EQ(w->declickLeft, 0.0f);
}

TEST(Voice, RetriggerAfterTheNoteEndedStartsWithoutOffset) {
  auto v = makeSteadyVa();
  // The note lasts about 0.02 x 9.2 = 0.184 s, so it is over well within the second rendered and
  // leaves no level to carry across.
  v->params.rows[0][VaMachine::paramDecay] = 0.02f;
  v->startNote(60.0f, 1.0f);
  renderVoice(*v, 48000);
  ASSERT_FALSE(v->va.isActive());
  v->startNote(60.0f, 1.0f);
  EXPECT_EQ(v->declickLeft, 0.0f);
  EXPECT_EQ(v->declickRight, 0.0f);
  EXPECT_EQ(v->lastOutLeft, 0.0f);
}

TEST(Voice, ChokeFadesTheMachineInThreeMillisecondsAndTheRoomRingsOn) {
  // With no room in the mix the sound ends with the machine. At 0.6 the chain rings on after the
  // fade and has to keep the voice active.
  for (float mix : {0.0f, 0.6f}) {
    auto v = makeSteadyVa();
    v->params.rows[0][chainSlot(*v, chainSpaceMix)] = mix;
    v->resetLiveParams();
    v->startNote(60.0f, 1.0f);
    std::vector<float> out = renderVoice(*v, 14400);
    const float own = largestJump(out, 4800, out.size());
    v->startChoke();
    EXPECT_FLOAT_EQ(v->chokeFade.step, 1.0f / 144.0f);
    const std::size_t cut = out.size();
    test::appendVoice(*v, out, 4800);
    EXPECT_EQ(v->machineDone, 1);
    EXPECT_EQ(v->chokeFading, 0);
    if (mix == 0.0f) {
      EXPECT_LE(largestJump(out, cut - 4, out.size()), 2.0f * own) << "the fade itself does not click";
      EXPECT_EQ(peakOf(out, cut + 145, out.size()), 0.0f) << "the machine is silent after 144 samples";
    } else {
      EXPECT_GT(peakOf(out, cut + 2400, out.size()), 1e-4f) << "the room's tail is not faded";
      EXPECT_EQ(v->active, 1);
    }
  }
}

TEST(Voice, TailRingingTenSecondsAfterItsNoteIsFadedOutAndTheVoiceFallsSilent) {
  auto v = makeSteadyVa();
  v->params.rows[0][chainSlot(*v, chainSpaceMix)] = 1.0f;
  v->params.rows[0][chainSlot(*v, chainSpaceSize)] = 1.0f;
  v->resetLiveParams();
  v->startNote(60.0f, 1.0f);
  renderVoice(*v, 4800);
  v->startChoke();
  // 480 frames outlast the 144 of the choke, so the machine is done and what still sounds is the
  // room.
  renderVoice(*v, 480);
  ASSERT_EQ(v->idle, 1);
  ASSERT_EQ(v->chain.ringing, 1);
  ASSERT_EQ(v->silenceFade.active, 0);

  // Eight samples short of the limit, so the next control block reaches it and starts the fade.
  v->idleSamples = static_cast<std::uint32_t>(voiceRate * 10.0) - 8;  // skip ahead to the tenth second
  std::vector<float> out = renderVoice(*v, 8);
  EXPECT_EQ(v->silenceFade.active, 1);
  test::appendVoice(*v, out, 200);
  EXPECT_EQ(peakOf(out, 8 + 145, out.size()), 0.0f);
  EXPECT_EQ(v->silent, 1);
  EXPECT_EQ(v->active, 0);
  EXPECT_EQ(v->chain.ringing, 0);
}

TEST(Voice, ChromaticDecidesTheMachinesNote) {
  struct Case {
    std::uint8_t chromatic;
    float played;
  };
  // Without chromatic the machine plays 60 although 72 was started; with it, the 72 passes
  // through.
  for (const Case& c : {Case{0, 60.0f}, Case{1, 72.0f}}) {
    auto v = makeVoice(MachineKind::Va);
    v->chromatic = c.chromatic;
    v->startNote(72.0f, 1.0f);
    EXPECT_EQ(v->va.note, c.played);
  }
}

TEST(Voice, ControlBlocksFollowTheGridAcrossAudioBlocks) {
  auto v = makeSteadyVa();
  v->startNote(60.0f, 1.0f);
  const std::uint32_t before = v->blockCounter;
  float buffer[8] = {};
  v->renderMono(buffer, 3);
  EXPECT_EQ(v->blockCounter, before);
  // The ramp spans the whole block although three samples were asked for; the second call ramps
  // over the five that remain.
  EXPECT_EQ(v->params.rampLength, 8u);
  const std::uint32_t stamp = v->params.stamp;
  v->renderMono(buffer, 5);
  EXPECT_EQ(v->blockCounter, before + 1) << "one finished block, after its eighth sample";
  EXPECT_EQ(v->params.stamp, stamp) << "both halves of a block share its stamp";
  EXPECT_EQ(v->params.rampLength, 5u);

  // 1000 samples are 125 blocks. Pieces of 37 mostly end inside a block, so the position has to
  // carry over from call to call.
  renderVoice(*v, 1000, 37);
  EXPECT_EQ(v->blockCounter, before + 1 + 125);
  EXPECT_EQ(v->controlPos, 0u);
}

TEST(Voice, StopSilencesEverythingAtOnceAndSilentVoicesAreSkipped) {
  auto v = makeSteadyVa();
  // The room is fully mixed in, so stop() has a tail to silence; a choke would let it ring.
  v->params.rows[0][chainSlot(*v, chainSpaceMix)] = 1.0f;
  v->resetLiveParams();
  v->startNote(60.0f, 1.0f);
  renderVoice(*v, 4800);
  v->stop();
  EXPECT_EQ(v->active, 0);
  EXPECT_EQ(v->silent, 1);
  std::vector<float> untouched(64, 7.0f);
  // The 7s have to survive, so a caller that needs zeros must clear the buffer before rendering.
  v->renderMono(untouched.data(), 64);
  for (float x : untouched) ASSERT_EQ(x, 7.0f) << "a silent voice does not even clear its buffer";
}

TEST(Voice, StereoAtDefaultsMatchesMono) {
  auto mono = makeSteadyVa();
  auto stereo = makeSteadyVa();
  // The second note retriggers the first and so exercises both declick offsets.
  for (int note = 0; note < 2; ++note) {
    mono->startNote(60.0f, 1.0f);
    stereo->startNote(60.0f, 1.0f);
    const std::vector<float> expected = renderVoice(*mono, 3000);
    std::vector<float> left(3000, 0.0f);
    std::vector<float> right(3000, 0.0f);
    stereo->renderStereo(left.data(), right.data(), 3000);
    // Exact equality: at default settings the stereo path may not differ from the mono one even by
    // rounding.
    for (int i = 0; i < 3000; ++i) {
      ASSERT_EQ(left[i], expected[i]) << "note " << note << " frame " << i;
      ASSERT_EQ(right[i], expected[i]) << "note " << note << " frame " << i;
    }
  }
}

TEST(Voice, RenderingAllocatesNothing) {
  auto v = makeVoice(MachineKind::Drum);
  v->params.rows[0][chainSlot(*v, chainSpaceMix)] = 0.5f;
  v->resetLiveParams();
  TrackLfo lfo;
  lfo.on = 1;
  lfo.dest = 16;
  lfo.depth = 0.5f;
  lfo.rate = 3.0f;
  TrackModEnv env;
  env.on = 1;
  env.dest = 17;
  env.depth = 0.5f;
  v->setLfo(0, lfo);
  v->setModEnv(0, env);
  // Allocated before the counting starts, or these buffers would be counted themselves.
  std::vector<float> left(512, 0.0f);
  std::vector<float> right(512, 0.0f);
  const long allocations = test::allocationsDuring([&] {
    // The value 1 brings the render ahead of a reversed note into the count, so the memory for it
    // has to be there before the note starts.
    for (float rev : {0.0f, 1.0f}) {
      v->params.rows[0][chainSlot(*v, chainVoiceRev)] = rev;
      v->startNote(60.0f, 0.8f);
      for (int block = 0; block < 20; ++block) {
        v->renderStereo(left.data(), right.data(), 512);
        v->renderMono(left.data(), 512);
      }
      v->startChoke();
      v->renderStereo(left.data(), right.data(), 512);
    }
    v->stop();
  });
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace tavi::tm
