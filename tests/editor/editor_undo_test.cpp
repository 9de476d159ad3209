#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/dsp/voice/offline_render.h"
#include "engine/param_catalogue.h"
#include "tests/editor/editor_fixture.h"

namespace tavi {
namespace {

using testing::EditorFixture;
using testing::sameProject;
using K = tm::EditKind;

TEST(UndoClass, KindsAndStepFieldsFallIntoTheirClasses) {
  struct Case {
    std::uint8_t kind;
    std::uint32_t sub;
    UndoClass expected;
  };
  const Case cases[] = {
      {K::MuteTrack, 0, UndoClass::None},          {K::MuteMask, 0, UndoClass::None},
      {K::SoundParam, 0, UndoClass::Coalesced},    {K::SetStepLock, 5, UndoClass::Coalesced},
      {K::TrackGain, 0, UndoClass::Coalesced},     {K::TrackPan, 0, UndoClass::Coalesced},
      {K::Tempo, 0, UndoClass::Coalesced},         {K::Swing, 0, UndoClass::Coalesced},
      {K::MacroValue, 3, UndoClass::Coalesced},    {K::SetStepRand, 0, UndoClass::Coalesced},
      {K::LfoRate, 1, UndoClass::Coalesced},       {K::LfoDepth, 0, UndoClass::Coalesced},
      {K::Accent, 2, UndoClass::Coalesced},        {K::TrackSwing, 0, UndoClass::Coalesced},
      {K::ToggleStep, 0, UndoClass::Always},       {K::ClearStepLock, 0, UndoClass::Always},
      {K::SoundMachine, 0, UndoClass::Always},     {K::LfoOn, 0, UndoClass::Always},
      {K::LfoRateDiv, 0, UndoClass::Always},       {K::EnvOn, 0, UndoClass::Always},
      {K::EnvDecayDiv, 0, UndoClass::Always},      {K::EnvDepth, 0, UndoClass::Always},
      {K::TrackChromatic, 0, UndoClass::Always},   {K::SpreadHits, 0, UndoClass::Always},
      {K::VelocityRoute, 0, UndoClass::Always},    {200, 0, UndoClass::Always},
      {K::SetMacroDest, 0, UndoClass::Coalesced},  {K::RemoveMacroDest, 0, UndoClass::Always},
      {K::TrackRand, 0, UndoClass::Coalesced},      {K::ClearStepRand, 0, UndoClass::Always},
      {K::StepField, 0, UndoClass::Coalesced},     {K::StepField, 1, UndoClass::Coalesced},
      {K::StepField, 2, UndoClass::Coalesced},     {K::StepField, 3, UndoClass::Coalesced},
      {K::StepField, 4, UndoClass::Always},        {K::StepField, 5, UndoClass::Coalesced},
      {K::StepField, 6, UndoClass::Always},        {K::StepField, 7, UndoClass::Coalesced},
      {K::StepField, 8, UndoClass::Always},        {K::StepField, 9, UndoClass::Coalesced},
      {K::StepField, 10, UndoClass::Coalesced},    {K::StepField, 11, UndoClass::Coalesced},
      {K::StepField, 12, UndoClass::Always},       {K::StepField, 13, UndoClass::Coalesced},
      {K::StepField, 14, UndoClass::Always},       {K::StepField, 1000, UndoClass::Always},
  };
  for (const Case& c : cases)
    EXPECT_EQ(undoClassFor(c.kind, c.sub), c.expected) << "kind " << int(c.kind) << " sub " << c.sub;
}

TEST(EditorUndo, AGestureIsOneStepAndAPauseStartsAnother) {
  EditorFixture f;
  // Two seconds of edits at 60 frames a second with the button up, as a
  // wheel turned over a knob makes them.
  for (int i = 0; i < 120; ++i) {
    f.frameAt(i * 1000.0 / 60.0);
    f.edit(EditorFixture::command(K::SoundParam, 3, 0.01f * i));
  }
  EXPECT_EQ(f.view->undoHistory().size(), 1u);
  // A pause just short of 450 ms continues the step; 450 ms or more starts another.
  double t = 119 * 1000.0 / 60.0;
  f.frameAt(t += 449.5);
  // Not the value before the step, or the step would change nothing.
  f.edit(EditorFixture::command(K::SoundParam, 3, 0.45f));
  EXPECT_EQ(f.view->undoHistory().size(), 1u);
  f.frameAt(t += 450.5);
  f.edit(EditorFixture::command(K::SoundParam, 3, 0.6f));
  EXPECT_EQ(f.view->undoHistory().size(), 2u);
  // Two edits of class Always in one frame are two steps.
  f.edit(EditorFixture::command(K::ToggleStep, 0, 0, 1));
  f.edit(EditorFixture::command(K::ToggleStep, 0, 0, 2));
  EXPECT_EQ(f.view->undoHistory().size(), 4u);
}

TEST(EditorUndo, AMuteTakesNoStepAndKeepsRedo) {
  EditorFixture f;
  f.frameAt(0);
  f.edit(EditorFixture::command(K::ToggleStep, 0, 0, 3));
  f.view->undo();
  ASSERT_EQ(f.view->redoHistory().size(), 1u);
  f.view->toggleTrackMute(1);
  EXPECT_EQ(f.host->project.part.muteMask, 0b10);
  EXPECT_EQ(f.view->undoHistory().size(), 0u);
  EXPECT_EQ(f.view->redoHistory().size(), 1u);
  f.view->toggleTrackMute(1);
  EXPECT_EQ(f.host->project.part.muteMask, 0);
  f.view->toggleTrackMute(7);  // not a track in use
  EXPECT_EQ(f.host->project.part.muteMask, 0);
}

TEST(EditorUndo, TheHistoryKeepsThe32NewestSteps) {
  EditorFixture f;
  f.frameAt(0);
  std::vector<tm::Project> states = {f.host->project};
  for (std::uint32_t i = 0; i < 40; ++i) {
    tm::EditCommand cmd = EditorFixture::command(K::ToggleStep, 0, 0, i % 16);
    cmd.track = i / 16;
    f.edit(cmd);
    states.push_back(f.host->project);
  }
  EXPECT_EQ(f.view->undoHistory().size(), 32u);
  for (int i = 0; i < 32; ++i) f.view->undo();
  EXPECT_TRUE(sameProject(f.host->project, states[8]));
  const std::uint64_t counter = f.view->editCounter;
  f.view->undo();
  EXPECT_TRUE(sameProject(f.host->project, states[8])) << "a 33rd undo does nothing";
  EXPECT_EQ(f.view->editCounter, counter);
  for (int i = 0; i < 32; ++i) f.view->redo();
  EXPECT_TRUE(sameProject(f.host->project, states[40]));
}

TEST(EditorUndo, UndoAndRedoRestoreTheProjectByteForByteAndPostIt) {
  EditorFixture f;
  f.frameAt(0);
  const tm::Project before = f.host->project;
  f.edit(EditorFixture::command(K::Tempo, 0, 97.0f));
  const tm::Project after = f.host->project;
  f.view->undo();
  EXPECT_TRUE(sameProject(f.host->project, before));
  tm::Project* posted = f.host->engine.snapshot.load();
  ASSERT_NE(posted, nullptr);
  EXPECT_TRUE(sameProject(*posted, before));
  f.view->redo();
  EXPECT_TRUE(sameProject(f.host->project, after));
  posted = f.host->engine.snapshot.load();
  ASSERT_NE(posted, nullptr);
  EXPECT_TRUE(sameProject(*posted, after));
  EXPECT_EQ(f.host->engine.keepPart.load(), 1);
}

TEST(EditorUndo, ACoalescedEditRightAfterUndoKeepsRedoUnlessUndoIsEmpty) {
  EditorFixture f;
  f.frameAt(0);
  f.edit(EditorFixture::command(K::SoundParam, 2, 0.3f));  // snapshot at 0 ms
  f.frameAt(10);
  f.edit(EditorFixture::command(K::ToggleStep, 0, 0, 3));
  f.frameAt(100);
  f.view->undo();
  f.edit(EditorFixture::command(K::SoundParam, 2, 0.4f));
  EXPECT_EQ(f.view->undoHistory().size(), 1u);
  EXPECT_EQ(f.view->redoHistory().size(), 1u) << "within 450 ms of the last snapshot: no snapshot";

  f.view->undo();
  ASSERT_TRUE(f.view->undoHistory().empty());
  f.frameAt(200);
  f.edit(EditorFixture::command(K::SoundParam, 2, 0.5f));
  EXPECT_EQ(f.view->undoHistory().size(), 1u);
  EXPECT_TRUE(f.view->redoHistory().empty());
}

// Frames of presses of the pointer's button where the editor has nothing,
// each frame making the edits a control's callbacks would make in it. The
// fixture's gestures run before the view takes the frame's time, so a frame
// at the same time comes first.
struct PressRig {
  void down(double ms, const std::vector<tm::EditCommand>& edits = {}) {
    f.frameAt(ms);
    f.ui.mouseTo(950, 930);
    f.ui.mouseButton(true);
    edit(ms, edits);
  }
  void up(double ms, const std::vector<tm::EditCommand>& edits = {}) {
    f.frameAt(ms);
    f.ui.mouseButton(false);
    edit(ms, edits);
  }
  void frame(double ms, const std::vector<tm::EditCommand>& edits) {
    f.frameAt(ms);
    edit(ms, edits);
  }
  void edit(double ms, const std::vector<tm::EditCommand>& edits) {
    f.frameAt(ms, [&] {
      for (const tm::EditCommand& cmd : edits) f.edit(cmd);
    });
  }
  EditorFixture f;
};

// A drag sends a command each frame, the release frame often repeating the
// last value; commands of class Always take a snapshot each on their own,
// and a rest of 450 ms splits coalesced ones. Held or rested, one press is
// one step.
TEST(EditorUndo, OnePressIsOneStepWhateverItsClassRestsAndReleaseFrame) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::vector<float> values;  // one a frame, the last on the release frame
    double frameMs;
  };
  const Case cases[] = {
      {"loop tab", K::TrackLength, {15, 14, 13, 12, 12}, 16},
      {"velocity route", K::VelocityRoute, {0.25f, 0.5f, 0.87f, 1.0f, 1.0f}, 16},
      {"knob with rests", K::SoundParam, {0.2f, 0.3f, 0.4f, 0.4f}, 600},
      {"loop tab with a rest before the release", K::TrackLength, {15, 12, 12}, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PressRig r;
    r.f.frameAt(0);
    r.f.edit(EditorFixture::command(K::ToggleStep, 0, 0, 5));
    const tm::Project start = r.f.host->project;
    double t = 1000;
    for (std::size_t i = 0; i < c.values.size(); ++i, t += c.frameMs) {
      const std::vector<tm::EditCommand> edit{EditorFixture::command(c.kind, 3, c.values[i])};
      if (i == 0) r.down(t, edit);
      else if (i + 1 < c.values.size()) r.frame(t, edit);
      else r.up(t, edit);
    }
    EXPECT_EQ(r.f.view->undoHistory().size(), 2u);
    r.f.view->undo();
    EXPECT_TRUE(sameProject(r.f.host->project, start));
  }
}

TEST(EditorUndo, APressAfterAnotherAndAnUndoMidDragOpenStepsOfTheirOwn) {
  PressRig r;
  const tm::Project untouched = r.f.host->project;
  // A knob dragged and let go, then a loop length picked from a menu 100 ms
  // later: the pick's press is another gesture and its own step.
  r.down(0, {EditorFixture::command(K::SoundParam, 3, 0.2f)});
  r.up(16, {EditorFixture::command(K::SoundParam, 3, 0.3f)});
  const tm::Project knobbed = r.f.host->project;
  r.down(80);
  r.up(116, {EditorFixture::command(K::TrackLength, 0, 12)});
  EXPECT_EQ(r.f.view->undoHistory().size(), 2u);
  r.f.view->undo();
  EXPECT_TRUE(sameProject(r.f.host->project, knobbed));
  r.f.view->undo();
  EXPECT_TRUE(sameProject(r.f.host->project, untouched));

  // Undone while still held, the drag's next edit opens a step again.
  r.f.view->redo();
  r.f.view->redo();
  r.down(2000, {EditorFixture::command(K::TrackLength, 0, 9)});
  r.frame(2016, {});
  r.f.view->undo();
  r.up(2032, {EditorFixture::command(K::TrackLength, 0, 7)});
  EXPECT_TRUE(r.f.view->redoHistory().empty());
  r.f.view->undo();
  EXPECT_EQ(r.f.host->project.part.tracks[0].length, 12);
}

// A press whose edits leave the project as it was is no step: neither a
// click that writes back the value under it, nor a drag that comes back to
// where it began. Ctrl+Z then undoes the step before, and redo survives it.
TEST(EditorUndo, APressThatLeavesTheProjectAsItWasIsNoStepAndKeepsRedo) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::vector<float> values;  // one a frame, the last on the release frame; empty: the value as it is
  };
  const Case cases[] = {
      {"click writing the tempo back at press and release", K::Tempo, {}},
      {"drag out and back to the tempo", K::Tempo, {150, 160, -1}},
      {"click writing the loop length back", K::TrackLength, {}},
      {"loop tab dragged and brought back", K::TrackLength, {12, 9, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PressRig r;
    r.f.frameAt(0);
    const tm::Project untouched = r.f.host->project;
    r.f.edit(EditorFixture::command(K::ToggleStep, 0, 0, 5));
    r.f.frameAt(500);
    r.f.edit(EditorFixture::command(K::Tempo, 0, 130.0f));
    const tm::Project at130 = r.f.host->project;
    r.f.view->undo();
    ASSERT_EQ(r.f.view->redoHistory().size(), 1u);
    const float now = c.kind == K::Tempo ? r.f.host->project.part.bpm
                                         : static_cast<float>(r.f.host->project.part.tracks[0].length);
    std::vector<float> values = c.values.empty() ? std::vector<float>{now, now} : c.values;
    for (float& v : values)
      if (v < 0) v = now;
    double t = 1000;
    for (std::size_t i = 0; i < values.size(); ++i, t += 16) {
      const std::vector<tm::EditCommand> edit{EditorFixture::command(c.kind, 0, values[i])};
      if (i == 0) r.down(t, edit);
      else if (i + 1 < values.size()) r.frame(t, edit);
      else r.up(t, edit);
    }
    r.f.frameAt(t);
    EXPECT_EQ(r.f.view->undoHistory().size(), 1u);
    EXPECT_EQ(r.f.view->redoHistory().size(), 1u) << "the redo history stays";
    r.f.view->redo();
    EXPECT_TRUE(sameProject(r.f.host->project, at130));
    r.f.view->undo();
    r.f.view->undo();
    EXPECT_TRUE(sameProject(r.f.host->project, untouched));
  }
}

// Edits with the button up follow the same rule once their step closes:
// a wheel turned and turned back within the coalescing window, a typed value
// that is the value already there. An undo while an empty step is still
// open skips it; a press's later edits, after its empty step went, open a
// step of their own.
TEST(EditorUndo, AStepThatChangesNothingGoesWhenItClosesWhatEverClosesIt) {
  PressRig r;
  r.f.frameAt(0);
  const tm::Project untouched = r.f.host->project;
  r.f.edit(EditorFixture::command(K::Tempo, 0, 130.0f));

  r.f.frameAt(1000);
  r.f.edit(EditorFixture::command(K::Tempo, 0, 131.0f));  // a wheel's turn
  r.f.frameAt(1100);
  r.f.edit(EditorFixture::command(K::Tempo, 0, 130.0f));  // and back
  EXPECT_EQ(r.f.view->undoHistory().size(), 2u) << "open while the wheel may turn on";
  r.f.frameAt(1600);
  EXPECT_EQ(r.f.view->undoHistory().size(), 1u);

  r.f.frameAt(3000);
  r.f.edit(EditorFixture::command(K::TrackChromatic, 0, r.f.host->project.part.tracks[0].chromatic));
  r.f.frameAt(3016);
  EXPECT_EQ(r.f.view->undoHistory().size(), 1u) << "a typed value that changes nothing";

  // Held without a change yet, Ctrl+Z undoes the tempo; the drag's edits after it are a step.
  r.down(5000, {EditorFixture::command(K::Tempo, 0, 130.0f)});
  r.f.view->undo();
  EXPECT_TRUE(sameProject(r.f.host->project, untouched));
  r.frame(5016, {EditorFixture::command(K::Tempo, 0, 90.0f)});
  r.up(5032, {EditorFixture::command(K::Tempo, 0, 90.0f)});
  r.f.frameAt(5048);
  ASSERT_EQ(r.f.view->undoHistory().size(), 1u);
  r.f.view->undo();
  EXPECT_TRUE(sameProject(r.f.host->project, untouched));
  r.f.view->redo();
  EXPECT_EQ(r.f.host->project.part.bpm, 90.0f);
  EXPECT_TRUE(r.f.view->redoHistory().empty()) << "the drag's step cleared the tempo's redo";
}

// A full history loses no step to a press that changed nothing.
TEST(EditorUndo, AnEmptyStepOnAFullHistoryKeepsTheOldestStep) {
  PressRig r;
  r.f.frameAt(0);
  const tm::Project untouched = r.f.host->project;
  for (std::uint32_t i = 0; i < 32; ++i) {
    tm::EditCommand cmd = EditorFixture::command(K::ToggleStep, 0, 0, i % 16);
    cmd.track = i / 16;
    r.f.edit(cmd);
  }
  const float bpm = r.f.host->project.part.bpm;
  r.down(1000, {EditorFixture::command(K::Tempo, 0, bpm)});
  r.up(1016, {EditorFixture::command(K::Tempo, 0, bpm)});
  r.f.frameAt(1032);
  ASSERT_EQ(r.f.view->undoHistory().size(), 32u);
  for (int i = 0; i < 32; ++i) r.f.view->undo();
  EXPECT_TRUE(sameProject(r.f.host->project, untouched));
}

TEST(EditorUndo, UndoRepublishesTheSampleTableOnlyWhenSlotsDiffer) {
  EditorFixture f;
  f.frameAt(0);
  f.view->pushUndo();
  f.host->project.part.bpm = 133.0f;
  std::uint32_t index = f.host->tableIndex;
  f.view->undo();
  EXPECT_EQ(f.host->tableIndex, index) << "same slots: the table stays";
  f.view->pushUndo();
  f.host->project.slotCount = 5;
  f.view->undo();
  EXPECT_NE(f.host->tableIndex, index);
  EXPECT_EQ(f.host->engine.sampleTable.load(), &f.host->tables[f.host->tableIndex]);
}

TEST(EditorUndo, AFullRingDropsCommandsTheEditorStillApplies) {
  EditorFixture f;
  f.frameAt(0);
  for (int i = 0; i < 1025; ++i) f.edit(EditorFixture::command(K::Tempo, 0, 40.0f + i % 200));
  const tm::Engine& e = f.host->engine;
  const std::uint32_t queued = (e.commandWrite.load() + tm::Engine::commandCapacity - e.commandRead.load()) %
                               tm::Engine::commandCapacity;
  EXPECT_EQ(queued, 1023u);
  EXPECT_EQ(f.host->project.part.bpm, 40.0f + 1024 % 200);
  EXPECT_EQ(f.view->editCounter, 1025u);
}

TEST(EditorUndo, SelectionFollowsTheProject) {
  EditorFixture f;
  f.view->setCurrentTrack(7);
  f.view->setCurrentStep(16);
  f.view->revalidateSelection();
  EXPECT_EQ(f.view->currentTrack(), f.host->project.part.numTracks - 1);
  EXPECT_EQ(f.view->currentStep(), -1);
  f.view->setCurrentStep(4);
  f.view->selectPart(1);
  EXPECT_EQ(f.view->currentStep(), 4) << "a project holds one part";
  f.view->selectPart(0);
  EXPECT_EQ(f.view->currentStep(), -1);
  f.host->project.part.numTracks = 0;
  f.view->revalidateSelection();
  EXPECT_EQ(f.view->currentTrack(), 0);

  // A selected step that is no hit (never was, or its hit went with an undo
  // or a redo) goes back to the sound. The demo's kick plays 0, 4, 8 and 12.
  f.host->project.part.numTracks = 6;
  for (const auto& [step, kept] : {std::pair{4, true}, {12, true}, {5, false}, {15, false}}) {
    f.view->setCurrentStep(step);
    f.view->revalidateSelection();
    EXPECT_EQ(f.view->currentStep(), kept ? step : -1) << "step " << step;
  }
  f.edit(EditorFixture::command(K::ToggleStep, 0, 0, 6));
  f.view->setCurrentStep(6);
  f.view->undo();
  EXPECT_EQ(f.view->currentStep(), -1) << "the undo took the hit";
  f.view->redo();
  f.view->setCurrentStep(6);
  f.edit(EditorFixture::command(K::ToggleStep, 0, 0, 6));
  f.view->undo();
  EXPECT_EQ(f.view->currentStep(), 6) << "the undo brought the hit back";
  f.view->redo();
  EXPECT_EQ(f.view->currentStep(), -1) << "the redo took it";
  EXPECT_EQ(f.view->benchPage().hitsCardTitle(), "Kick / base");
  EXPECT_EQ(f.view->benchPage().groove.selectedStep, -1);
}

TEST(EditorAudition, GainIsHeldToZeroToTwoAndALoudSoundIsLoweredToFullScale) {
  EditorFixture f;
  f.host->sampleRate = 48000.0;
  // The demo's first drum, and the same with its transient shaper's attack all the way up: at full velocity that one
  // peaks near 1.8, past what the preview can play at gain 2 (full scale over a level of 0.389, about 2.57).
  const tm::Sound& plain = f.host->project.part.sounds[0];
  tm::Sound punchy = plain;
  punchy.params[static_cast<std::size_t>(tm::paramIndexById(punchy.machine, "ts_attack"))] = 1.0f;
  constexpr float fullScaleSample = 1.0f / (0.55f * 0.70710678f);

  struct Case {
    const tm::Sound* sound;
    float gain;
    float expected;  // factor on the rendered sound; 0 for "lowered to full scale"
  };
  const Case cases[] = {{&plain, 1.0f, 1.0f},  {&plain, 3.0f, 2.0f}, {&plain, 0.5f, 0.5f},   {&plain, -1.0f, 0.0f},
                        {&plain, NAN, 0.0f},   {&punchy, 1.0f, 1.0f}, {&punchy, 2.0f, -1.0f}};
  std::uint32_t requests = f.host->preview.requestCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.sound == &plain ? "plain" : "punchy") << " gain " << c.gain);
    std::vector<float> reference;
    tm::renderSoundOffline(*c.sound, nullptr, 44100.0, 88200, reference, 1.0f);
    float loudest = 0.0f;
    for (float x : reference) loudest = std::max(loudest, std::fabs(x));
    ASSERT_GT(loudest, 0.01f);

    f.view->audition(*c.sound, 1.0f, c.gain);
    EXPECT_EQ(f.host->preview.requestCount(), ++requests);
    // Taken here as the callback takes it.
    ASSERT_TRUE(f.host->preview.take());
    const tm::PreviewSlot& slot = f.host->preview.playable();
    ASSERT_EQ(slot.length, 88200u);
    EXPECT_DOUBLE_EQ(slot.step, 44100.0 / 48000.0);
    const float* played = slot.buffer;
    if (c.expected >= 0.0f) {
      bool same = true;
      for (std::size_t i = 0; i < reference.size() && same; ++i) same = played[i] == reference[i] * c.expected;
      EXPECT_TRUE(same);
      continue;
    }
    float peak = 0.0f;
    for (std::size_t i = 0; i < reference.size(); ++i) peak = std::max(peak, std::fabs(played[i]));
    EXPECT_NEAR(peak, fullScaleSample, 1e-5f);
    const float factor = peak / loudest;
    EXPECT_LT(factor, 2.0f);
    for (std::size_t i = 0; i < reference.size(); ++i) ASSERT_NEAR(played[i], reference[i] * factor, 1e-5f) << i;
  }
}

}  // namespace
}  // namespace tavi
