#include "engine/dsp/drum/drum_machine.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>

#include "engine/dsp/core/param_info.h"
#include "engine/dsp/drum/drum_body_sample.h"
#include "engine/dsp/drum/drum_param.h"

namespace tavi::tm {

namespace {

constexpr std::uint32_t sideSeed = 0x6c8e9cf5u;  // the side noise never shares the centre's sequence
constexpr std::uint32_t seedSpread = 0x9e3779b1u;
constexpr int distortAfterMix = 1;

// Bits of the rows from `first` to `last`.
constexpr std::uint64_t rowBits(int first, int last) noexcept {
  std::uint64_t bits = 0;
  for (int p = first; p <= last; ++p) bits |= std::uint64_t{1} << p;
  return bits;
}

constexpr int layerRows = static_cast<int>(DrumExciterLayer::Values{}.size());
constexpr std::uint64_t layerBits[2] = {rowBits(drumExc1Base, drumExc1Base + layerRows - 1),
                                        rowBits(drumExc2Base, drumExc2Base + layerRows - 1)};
constexpr std::uint64_t bodyBits = rowBits(drumResTune, drumResTone) | rowBits(drumResAux1, drumResRev);
// The rows the machine reads itself (the layers' types, the mix, the ramps'
// targets, the widths): a span goes on in the same runs only while none of
// them moves.
constexpr std::uint64_t machineBits = (std::uint64_t{1} << (drumExc1Base + DrumExciterLayer::offsetType)) |
                                      (std::uint64_t{1} << (drumExc2Base + DrumExciterLayer::offsetType)) |
                                      rowBits(drumBleed, drumResType) | rowBits(drumResLevel, drumResLevel) |
                                      rowBits(drumDistAmt, drumExc2Width);
static_assert((layerBits[0] | layerBits[1] | bodyBits | machineBits) == rowBits(0, drumParamCount - 1));
// The rows the level, body level, drive, bias and fold ramps follow.
constexpr int rampRows[] = {drumLevel, drumResLevel, drumDistAmt, drumDistBias, drumDistFold};

// The mix of a lone burst's frames, handed to its run: the burst's value and
// the body's into the DC blocker and on to the channels (the right one
// takes the same, when there is one). The run keeps a copy in its locals and
// hands it back, the blocker's state with it.
struct LoneMix {
  float* left;
  float* right;
  const float* body;
  const DrumDistortion* shaper;  // null when the shaper sits in the body
  float bleed;
  float gain;
  DcBlocker blocker;

  void operator()(int i, float value) noexcept {
    float l = (value + 0.0f) * bleed + body[i];
    if (shaper != nullptr) l = shaper->apply(l);
    mixThroughBlocker(blocker, l, gain, left, right, i);
  }
};

}  // namespace

void DrumMachine::prepare(double rate) {
  sampleRate = rate;
  active = 0;
  noiseA = seed != 0 ? seed : defaultSeed;
  const std::uint32_t spread = noiseA * seedSpread;
  noiseB = spread == sideSeed ? sideSeed : (spread ^ sideSeed);
  for (DrumExciterLayer& layer : layers) layer.prepare(rate);
  body.prepare(rate);
  dcLeft.clearState();
  dcRight.clearState();
  dcLeft.setRate(rate);
  dcRight.setRate(rate);
}

void DrumMachine::trigger(float newNote, float newVelocity) noexcept {
  if (active == 0) {
    dcLeft.clearState();
    dcRight.clearState();
  }
  velocity = newVelocity;
  note = newNote;
  active = 1;
  for (ParamRamp* ramp : rampsOf(*this)) ramp->restart();
  for (DrumExciterLayer& layer : layers) layer.trigger();
  body.trigger();
}

void DrumMachine::beginBlock(const ParamLayers& params) noexcept {
  live = params.values<drumParamCount>(0);
  body.type = choiceIndex(live[drumResType]);
  layers[0].type = choiceIndex(live[drumExc1Base + DrumExciterLayer::offsetType]);
  layers[1].type = choiceIndex(live[drumExc2Base + DrumExciterLayer::offsetType]);
  bleed = std::clamp(live[drumBleed], 0.0f, 1.0f);
  distortionPosition = choiceIndex(live[drumDistPos]);
  const auto ramps = rampsOf(*this);
  static_assert(std::size(rampRows) == ramps.size());
  for (std::size_t i = 0; i < ramps.size(); ++i) ramps[i]->update(live[static_cast<std::size_t>(rampRows[i])], params);
}

DrumExciterLayer::Values DrumMachine::layerValues(int base) const noexcept {
  DrumExciterLayer::Values values;
  std::copy_n(live.begin() + base, values.size(), values.begin());
  return values;
}

int DrumMachine::framesSurelySounding() const noexcept {
  if (active == 0) return 0;
  return std::max({body.framesSurelySounding(), layers[0].framesSurelySounding(), layers[1].framesSurelySounding()});
}

int DrumMachine::loneBurst() const noexcept {
  if (layers[0].playsBurst() && layers[1].inert()) return 0;
  if (layers[1].playsBurst() && layers[0].inert()) return 1;
  return -1;
}

bool DrumMachine::sounding() const noexcept { return body.sounding() || layers[0].sounding() || layers[1].sounding(); }

// After a narrow block the right blocker takes the left one's state, so a
// later wide block carries on from the shared signal without a step.
template <DrumMachine::Channels Mode>
void DrumMachine::renderBlock(float* left, float* right, int frames, float w1, float w2) noexcept {
  const DrumExciterLayer::Shared layerShared{sampleRate, sampleTable, &noiseA, &noiseB};
  const DrumBody::Shared bodyShared{sampleRate, note, sampleTable, &noiseA, &shaper, distortionPosition == 0};
  beginSources(w1, w2, layerShared, bodyShared);

  // One loop per body type, so the body's sample code runs inline; and one
  // without the exciters for the (long) stretches in which both are spent.
  const bool excited = !layers[0].inert() || !layers[1].inert();
  const auto run = [&]<int BodyType>() noexcept {
    if (excited) {
      runBlock<Mode, BodyType, true>(left, right, frames, layerShared, bodyShared);
    } else {
      runBlock<Mode, BodyType, false>(left, right, frames, layerShared, bodyShared);
    }
  };
  withBodyType(body.type, run);
  // The output's DC blockers ran without settling sample by sample.
  dcLeft.settle();
  dcRight.settle();
}

void DrumMachine::beginSources(float w1, float w2, const DrumExciterLayer::Shared& layerShared,
                               const DrumBody::Shared& bodyShared) noexcept {
  layers[0].beginBlock(layerValues(drumExc1Base), w1, layerShared);
  layers[1].beginBlock(layerValues(drumExc2Base), w2, layerShared);
  body.beginBlock(live, bodyShared);
}

// Ramps are restarted on every control block, but mostly towards the value
// they already hold; then nothing in them moves and the shaper is set once.
bool DrumMachine::rampsMoving() const noexcept {
  const auto ramps = rampsOf(*this);
  return std::any_of(ramps.begin(), ramps.end(), [](const ParamRamp* r) {
    return r->remaining > 0 && (r->step != 0.0f || r->current != r->target);
  });
}

void DrumMachine::followRamps() noexcept {
  drive = driveRamp.current;
  bias = biasRamp.current;
  fold = foldRamp.current;
  shaper.set(drive, bias, fold);
}

template <DrumMachine::Channels Mode, bool Excited>
bool DrumMachine::carryOn(const DrumExciterLayer::Shared& layerShared, const DrumBody::Shared& bodyShared) noexcept {
  span.steps->afterBlock();
  ++span.stepped;
  ParamLayers& params = *span.params;
  // Whatever is decided here, the next block's own set-up would do the same
  // again: the layers and the body keep what their unchanged inputs gave,
  // and the stamp only moves on once the runs go on into the next block.
  // Only the rows the steps move are read again; the others hold their sums
  // through the span.
  const std::uint64_t moved = span.steps->rows;
  if ((moved & machineBits) != 0) return false;
  for (std::uint64_t bits = moved & rowBits(0, drumParamCount - 1); bits != 0; bits &= bits - 1) {
    const int row = std::countr_zero(bits);
    live[static_cast<std::size_t>(row)] = params.value(row);
  }
  // The ramps' rows did not move either: each stands at its value, which
  // the runs only go on from while it is finite (else update() would set
  // them moving). Nothing reads them before the runs end, and a later
  // update() overwrites all a hold() leaves, so the runs hold them once for
  // their last block.
  if (!span.rampsHold) {
    const auto ramps = rampsOf(*this);
    for (std::size_t i = 0; i < ramps.size(); ++i) {
      if (!ramps[i]->holds(live[static_cast<std::size_t>(rampRows[i])])) return false;
    }
    span.rampsHold = true;
  }
  // Sources whose rows did not move keep their set-up (a recorded hit or
  // body reads its sample's rate afresh every block, so it always goes).
  constexpr bool wide = Mode == Channels::wide;
  constexpr int bases[2] = {drumExc1Base, drumExc2Base};
  for (int i = 0; i < 2; ++i) {
    DrumExciterLayer& layer = layers[static_cast<std::size_t>(i)];
    if ((moved & layerBits[i]) == 0 && layer.type != DrumExciterLayer::typeRecordedHit) continue;
    const float width = wide ? std::clamp(live[static_cast<std::size_t>(drumExc1Width + i)], 0.0f, 1.0f) : 0.0f;
    layer.beginBlock(layerValues(bases[i]), width, layerShared);
  }
  if ((moved & bodyBits) != 0 || body.type == DrumBody::typeRecorded) body.beginBlock(live, bodyShared);
  const bool excited = !layers[0].inert() || !layers[1].inert();
  if (excited != Excited) return false;
  if (Excited && !(layers[0].drawsInRuns() && layers[1].drawsInRuns())) return false;
  ++params.stamp;
  return true;
}

bool DrumMachine::modalMayCarry(int count) const noexcept {
  return span.ahead > 0 && count == span.block && (span.steps->rows & rowBits(drumResDecay, drumResDecay)) == 0;
}

template <DrumMachine::Channels Mode>
int DrumMachine::modalAcross(float* raw, float* scale, bool* soundingAfter, int count,
                             const DrumExciterLayer::Shared& layerShared,
                             const DrumBody::Shared& bodyShared, MixTail* tail) noexcept {
  struct Carrying {
    DrumMachine& machine;
    const DrumExciterLayer::Shared& layerShared;
    const DrumBody::Shared& bodyShared;
    int carried = 0;
    bool failed = false;
  } carrying{*this, layerShared, bodyShared};
  const RunCarry carry{[](void* context) noexcept {
                                auto& c = *static_cast<Carrying*>(context);
                                if (c.machine.template carryOn<Mode, false>(c.layerShared, c.bodyShared)) {
                                  ++c.carried;
                                  return true;
                                }
                                c.failed = true;
                                return false;
                              },
                              &carrying};
  const int most = std::min(DrumExciterLayer::runFrames, count + span.ahead * span.block);
  const int rendered = body.modalRunOn(raw, scale, soundingAfter, count, span.block, most,
                                       bodyShared.inBodyDistortion, carry, {tail});
  span.ahead -= carrying.carried;
  span.carried += carrying.carried;
  // The steps already moved on past the block a failed carry ended.
  if (carrying.failed) span.ahead = 0;
  return rendered;
}

template <DrumMachine::Channels Mode, int BodyType, bool Excited>
void DrumMachine::runBlock(float* __restrict left, float* __restrict right, int frames,
                           const DrumExciterLayer::Shared& layerShared, const DrumBody::Shared& bodyShared) noexcept {
  constexpr bool wide = Mode == Channels::wide;
  const bool postMix = distortionPosition == distortAfterMix;

  const auto ramps = rampsOf(*this);
  const bool moving = rampsMoving();
  if (!moving && frames > 0) followRamps();
  int n = 0;
  // Noisy exciters in runs: the body and the exciters' draws go frame by
  // frame, their filters a run at a time. Not for a metal body, which draws
  // from the exciters' noise after them, nor for the string, which listens
  // to them.
  constexpr bool runnable = BodyType != DrumBody::typeMetal && BodyType != DrumBody::typeString;
  if constexpr (runnable) {
    if (!moving && (!Excited || (layers[0].drawsInRuns() && layers[1].drawsInRuns()))) {
      n = runInRuns<Mode, BodyType, Excited>(left, right, frames, layerShared, bodyShared);
      frames = 0;  // nothing left for the loop below
    }
  }
  for (; n < frames; ++n) {
    if (moving) {
      for (ParamRamp* ramp : ramps) ramp->advance();
      followRamps();
    }

    // Spent exciters add nothing and change nothing, so they are not asked.
    float l1 = 0.0f, r1 = 0.0f, l2 = 0.0f, r2 = 0.0f;
    float e = 0.0f;
    if constexpr (Excited) {
      const float e1 = wide ? layers[0].sample(layerShared, &l1, &r1) : layers[0].sample(layerShared, nullptr, nullptr);
      const float e2 = wide ? layers[1].sample(layerShared, &l2, &r2) : layers[1].sample(layerShared, nullptr, nullptr);
      e = e1 + e2;
    }
    const float b = body.sampleAs<BodyType>(e, bodyShared) * bodyLevelRamp.current;
    const float gain = levelRamp.current * velocity;

    float l = (wide ? l1 + l2 : e) * bleed + b;
    if (postMix) l = shaper.apply(l);
    const float outLeft = dcLeft.step(l) * gain;
    left[n] += outLeft;
    if constexpr (wide) {
      float r = (r1 + r2) * bleed + b;
      if (postMix) r = shaper.apply(r);
      right[n] += dcRight.step(r) * gain;
    } else if constexpr (Mode == Channels::narrow) {
      right[n] += outLeft;
    }

    if (Excited ? !sounding() : !body.sounding()) {
      active = 0;
      ++n;
      break;
    }
  }
  if (!moving) {
    // Count the steps the still ramps took, as advancing them would have.
    for (ParamRamp* ramp : ramps) {
      if (ramp->remaining > 0) ramp->remaining = std::max(ramp->remaining - n, 0);
    }
  }
}

template <DrumMachine::Channels Mode, int BodyType, bool Excited>
int DrumMachine::runInRuns(float* __restrict left, float* __restrict right, int frames,
                           const DrumExciterLayer::Shared& layerShared, const DrumBody::Shared& bodyShared) noexcept {
  constexpr bool wide = Mode == Channels::wide;
  constexpr int run = DrumExciterLayer::runFrames;
  const bool postMix = distortionPosition == distortAfterMix;
  const bool shapeBody = bodyShared.inBodyDistortion;
  const float bodyLevel = bodyLevelRamp.current;  // the ramps stand still here
  const float gain = levelRamp.current * velocity;
  DrumExciterLayer::Drawn drawn[2];
  // Only the frames a run can reach are ever read: those start at 0, the
  // rest is left as it is (a short block would otherwise clear far more
  // than it renders).
  float mono[2][run];
  float sides[2][2][run];  // [left, right][layer]
  const auto clearRows = [&](int blockFrames) noexcept {
    if constexpr (Excited) {
      const int reach = std::min(run, blockFrames);
      for (float* row : {mono[0], mono[1]}) std::fill(row, row + reach, 0.0f);
      if constexpr (wide) {
        for (float* row : {sides[0][0], sides[0][1], sides[1][0], sides[1][1]}) std::fill(row, row + reach, 0.0f);
      }
    }
  };
  clearRows(frames);
  bool rowsClear = true;  // a carried block clears them only when its exciters draw into them
  // No body: every frame would shape the same 0 and scale it by 0. Worked
  // out once, as the shaper's run would give it for one sample.
  float silentBody = 0.0f;
  const auto quietBody = [&]() noexcept {
    if constexpr (BodyType == DrumBody::typeNone) {
      float noScale = 0.0f;
      static_cast<void>(body.sampleAs<BodyType, true>(0.0f, bodyShared, &noScale));
      silentBody = (shapeBody ? shaper.shapedZero() : 0.0f) * noScale * bodyLevel;
    }
  };
  quietBody();
  // Narrow and mono: each run's mix ends in a tail that the next run's body
  // goes through in its own loop (the wide mix keeps both blockers in its loop).
  constexpr bool tails = !wide;
  float tailIn[run];
  MixTail tail;
  const auto finishTail = [&]() noexcept { MixTailSteps(&tail).finish(0); };
  // The tail of the run from frame `at`, its `count` values in tailIn before the shaper.
  const auto startTail = [&](int at, int count) noexcept {
    if (postMix) {
      for (int i = 0; i < count; ++i) tailIn[i] = shaper.apply(tailIn[i]);
    }
    tail = MixTail{tailIn, left + at, Mode == Channels::narrow ? right + at : nullptr, &dcLeft, gain, count};
  };
  int n = 0;
  int blockStart = 0;  // where the current control block began
  for (;;) {
    if (n == frames) {
      // Within a modulated span the runs go on into the next block when
      // nothing but the sources' own rows moved; everything read above
      // stands as it was.
      if (span.ahead == 0 || !carryOn<Mode, Excited>(layerShared, bodyShared)) break;
      --span.ahead;
      ++span.carried;
      blockStart = n;
      frames += span.block;
      rowsClear = false;
      quietBody();
    }
    int count = std::min(run, frames - n);
    // The body first: it shares nothing with the exciters here, and its
    // level after each frame tells where the note ends. The in-body shaper
    // then goes over the run in one pass.
    float bodyOut[run];
    float bodyScale[run];
    bool bodySounding[run];
    // A lone burst beside a body rides in the body's own loop.
    constexpr bool rides = Excited && !wide && DrumBody::carriesBurst<BodyType>;
    const int riderLayer = rides ? loneBurst() : -1;
    float burstOut[run];
    LoneBurstRider rider;
    if (riderLayer >= 0) rider = layers[static_cast<std::size_t>(riderLayer)].rider(layerShared, count, burstOut);
    if constexpr (BodyType == DrumBody::typeNone) {
      finishTail();
      std::fill(bodyOut, bodyOut + count, silentBody);
      std::fill(bodySounding, bodySounding + count, false);
    } else if constexpr (DrumBody::runsWhole<BodyType>) {
      bool ran = false;
      if constexpr (BodyType == DrumBody::typeModal && !Excited) {
        if (modalMayCarry(count)) {
          count = modalAcross<Mode>(bodyOut, bodyScale, bodySounding, count, layerShared, bodyShared, &tail);
          blockStart = n + count - span.block;
          frames = std::max(frames, n + count);
          ran = true;
        }
      }
      if (!ran) {
        body.runAs<BodyType>(bodyOut, bodyScale, bodySounding, count, shapeBody,
                             {&tail, riderLayer >= 0 ? &rider : nullptr});
      }
      if (shapeBody) shaper.applyRun(bodyOut, count);
      for (int i = 0; i < count; ++i) bodyOut[i] = bodyOut[i] * bodyScale[i] * bodyLevel;
    } else if (shapeBody) {
      finishTail();
      for (int i = 0; i < count; ++i) {
        bodyOut[i] = body.sampleAs<BodyType, true>(0.0f, bodyShared, &bodyScale[i]);
        bodySounding[i] = body.sounding();
      }
      shaper.applyRun(bodyOut, count);
      for (int i = 0; i < count; ++i) bodyOut[i] = bodyOut[i] * bodyScale[i] * bodyLevel;
    } else {
      finishTail();
      for (int i = 0; i < count; ++i) {
        bodyOut[i] = body.sampleAs<BodyType>(0.0f, bodyShared) * bodyLevel;
        bodySounding[i] = body.sounding();
      }
    }
    int take = count;
    bool ends = false;
    if (riderLayer >= 0) {
      layers[static_cast<std::size_t>(riderLayer)].takeBack(rider, layerShared);
      take = rider.taken;
      for (int i = 0; i < take; ++i) tailIn[i] = (burstOut[i] + 0.0f) * bleed + bodyOut[i];
      startTail(n, take);
      n += take;
      if (rider.ends) {
        active = 0;
        break;
      }
      continue;
    }
    if constexpr (Excited && !wide) {
      // A lone burst without a body that carries it (the demo's hats): its
      // whole chain and the mix in one loop, so the filter's and the DC
      // blocker's steps overlap.
      const int lone = loneBurst();
      if (lone >= 0) {
        finishTail();
        LoneMix mix{left + n, Mode == Channels::narrow ? right + n : nullptr, bodyOut, postMix ? &shaper : nullptr,
                    bleed, gain, dcLeft};
        DrumExciterLayer& burst = layers[static_cast<std::size_t>(lone)];
        if constexpr (BodyType == DrumBody::typeNone) {
          // Without a body, in a modulated span, the burst's run goes on
          // into the next blocks itself while it stays the lone burst.
          const auto decayRow = std::uint64_t{1} << (lone * layerRows + DrumExciterLayer::offsetDecay);
          if (span.ahead > 0 && count == span.block && (span.steps->rows & decayRow) == 0) {
            struct Carrying {
              DrumMachine& machine;
              const DrumExciterLayer::Shared& layerShared;
              const DrumBody::Shared& bodyShared;
              int lone;
              int& frames;
              int& blockStart;
              bool failed = false;
            } carrying{*this, layerShared, bodyShared, lone, frames, blockStart};
            const RunCarry carry{[](void* context) noexcept {
                                   auto& c = *static_cast<Carrying*>(context);
                                   DrumMachine& m = c.machine;
                                   if (!m.template carryOn<Mode, true>(c.layerShared, c.bodyShared)) {
                                     c.failed = true;
                                     return false;
                                   }
                                   --m.span.ahead;
                                   ++m.span.carried;
                                   c.blockStart = c.frames;
                                   c.frames += m.span.block;
                                   return m.loneBurst() == c.lone;
                                 },
                                 &carrying};
            const int most = std::min(run, count + span.ahead * span.block);
            std::fill(bodyOut + count, bodyOut + most, silentBody);
            std::fill(bodySounding + count, bodySounding + most, false);
            take = burst.burstRunOn(layerShared, count, span.block, most, carry, bodySounding, ends, mix);
            // The steps already moved on past the block a failed carry ended.
            if (carrying.failed) span.ahead = 0;
          } else {
            take = burst.burstRun(layerShared, count, bodySounding, ends, mix);
          }
        } else {
          take = burst.burstRun(layerShared, count, bodySounding, ends, mix);
        }
        dcLeft = mix.blocker;
        n += take;
        if (ends) {
          active = 0;
          break;
        }
        continue;
      }
    }
    if constexpr (Excited) {
      if (!rowsClear) {
        clearRows(span.block);
        rowsClear = true;
      }
      DrumExciterLayer* const both[2] = {&layers[0], &layers[1]};
      take = DrumExciterLayer::drawBoth(both, layerShared, drawn, count, wide, bodySounding, ends);
    } else {
      // The first frame after which the body no longer sounds, if any.
      if (const bool* end = std::find(bodySounding, bodySounding + count, false); end != bodySounding + count) {
        take = static_cast<int>(end - bodySounding) + 1;
        ends = true;
      }
    }
    if constexpr (Excited) {
      DrumExciterLayer* const both[2] = {&layers[0], &layers[1]};
      float* const monos[2] = {mono[0], mono[1]};
      float* const lefts[2] = {sides[0][0], sides[0][1]};
      float* const rights[2] = {sides[1][0], sides[1][1]};
      DrumExciterLayer::filterBoth(both, drawn, take, monos, wide ? lefts : nullptr, wide ? rights : nullptr);
    }
    // Spent exciters stay at 0 in their rows, as the sample loop's zeros;
    // without exciters the rows are all 0.
    const auto sum = [&](const float (&rows)[2][run], int i) noexcept {
      if constexpr (Excited) {
        return rows[0][i] + rows[1][i];
      } else {
        return 0.0f;
      }
    };
    if constexpr (tails) {
      for (int i = 0; i < take; ++i) tailIn[i] = sum(mono, i) * bleed + bodyOut[i];
      startTail(n, take);
    } else {
      for (int i = 0; i < take; ++i) {
        const float b = bodyOut[i];
        float l = sum(sides[0], i) * bleed + b;
        if (postMix) l = shaper.apply(l);
        left[n + i] += dcLeft.step(l) * gain;
        float r = sum(sides[1], i) * bleed + b;
        if (postMix) r = shaper.apply(r);
        right[n + i] += dcRight.step(r) * gain;
      }
    }
    n += take;
    if (ends) {
      active = 0;
      break;
    }
  }
  finishTail();
  if (blockStart > 0) {
    for (ParamRamp* ramp : rampsOf(*this)) ramp->hold(*span.params);
  }
  return n - blockStart;
}

int DrumMachine::renderModulatedStereo(float* left, float* right, int blocks, int block, ParamLayers& params,
                                       SpanSteps& steps) noexcept {
  const std::uint32_t stamp = params.stamp;
  span = Span{&params, &steps, block, 0, 0, 0};
  int rendered = 0;
  while (rendered < blocks) {
    params.stamp = stamp + static_cast<std::uint32_t>(rendered);
    span.ahead = blocks - rendered - 1;
    span.carried = span.stepped = 0;
    span.rampsHold = false;
    renderStereo(left + rendered * block, right + rendered * block, block, params);
    rendered += 1 + span.carried;
    // The modulation moves on after every block; the runs did it for each
    // block they went on from.
    if (span.stepped == span.carried) steps.afterBlock();
    if (active == 0) break;
  }
  span = Span{};
  params.stamp = stamp;
  return rendered;
}

void DrumMachine::render(float* out, int frames, const ParamLayers& params) noexcept {
  if (active == 0) return;
  beginBlock(params);
  renderBlock<Channels::mono>(out, nullptr, frames, 0.0f, 0.0f);
  dcRight = dcLeft;
}

void DrumMachine::renderStereo(float* left, float* right, int frames, const ParamLayers& params) noexcept {
  if (active == 0) return;
  beginBlock(params);
  const float w1 = std::clamp(live[drumExc1Width], 0.0f, 1.0f);
  const float w2 = std::clamp(live[drumExc2Width], 0.0f, 1.0f);
  if (w1 > 0.0f || w2 > 0.0f) {
    renderBlock<Channels::wide>(left, right, frames, w1, w2);
    return;
  }
  renderBlock<Channels::narrow>(left, right, frames, 0.0f, 0.0f);
  dcRight = dcLeft;
}

}  // namespace tavi::tm
