// When the bench refreshes: the gestures of a frame make one refresh once the
// page has drawn; undo, redo, open and a new kit refresh at once, even in the
// middle of a frame; a handler called between frames refreshes at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/bench/controller/bench_controller.h"
#include "engine/param_catalogue.h"
#include "tests/editor/editor_fixture.h"

namespace tavi {
namespace {

using testing::EditorFixture;

int drumIndex(const char* id) { return tm::paramIndexById(tm::MachineKind::Drum, id); }

struct BatchRig {
  BatchRig() {
    f.frameAt(0);
    f.view->setCurrentTrack(0);  // the demo's kick
    f.view->setCurrentStep(-1);
  }
  BenchController& bench() { return f.view->benchController(); }
  AnatomyView& anatomy() { return f.view->benchPage().anatomy; }
  float stored(const char* id) {
    const tm::Part& part = f.host->project.part;
    return part.sounds[static_cast<std::size_t>(part.tracks[0].soundIndex)].params[static_cast<std::size_t>(drumIndex(id))];
  }
  EditorFixture f;
};

TEST(BenchRefreshBatching, ThePresetOfAFrameRefreshesOnceAfterThePageDraws) {
  BatchRig r;
  const struct {
    const char* id;
    float value;
  } preset[] = {{"exc1_tone", 0.2f}, {"exc1_decay", 0.3f}, {"exc1_aux1", 0.4f}, {"exc1_aux2", 0.5f},
                {"exc1_width", 0.6f}, {"bleed", 0.25f},   {"dist_amt", 0.7f}};
  const std::uint64_t before = r.bench().refreshCount();
  const float bleedBefore = r.anatomy().bleed;
  r.f.frameAt(16, [&] {
    for (const auto& p : preset) r.anatomy().browsers[0].onParamChanged(drumIndex(p.id), p.value);
    EXPECT_EQ(r.bench().refreshCount(), before) << "no refresh while the frame's gestures come in";
    EXPECT_EQ(r.anatomy().bleed, bleedBefore);
  });
  EXPECT_EQ(r.bench().refreshCount(), before + 1);
  EXPECT_FLOAT_EQ(r.anatomy().bleed, 0.25f);
  EXPECT_FLOAT_EQ(r.anatomy().drive.drive, 0.7f);
  for (const auto& p : preset) EXPECT_FLOAT_EQ(r.stored(p.id), p.value) << p.id;

  r.f.frameAt(32);
  EXPECT_EQ(r.bench().refreshCount(), before + 1) << "a frame without gestures does not refresh";

  r.anatomy().onBleedChanged(0.5f);  // between frames: nothing will flush it
  EXPECT_EQ(r.bench().refreshCount(), before + 2);
  EXPECT_FLOAT_EQ(r.anatomy().bleed, 0.5f);
}

TEST(BenchRefreshBatching, UndoRedoOpenAndNewKitRefreshAtOnceInsideAFrame) {
  BatchRig r;
  const std::string file = withProjectExtension(::testing::TempDir() + "bench_refresh_batching").string();
  r.anatomy().onBleedChanged(0.8f);
  r.f.view->saveProject(file);
  ASSERT_FALSE(r.f.view->statusIsError()) << r.f.view->statusText();
  r.f.frameAt(2000);  // the next edit is an undo step of its own
  r.anatomy().onBleedChanged(0.25f);

  const struct {
    const char* name;
    std::function<void()> act;
    float bleed;  // negative: the stored value, whatever it is
  } cases[] = {
      {"undo", [&] { r.f.view->undo(); }, 0.8f},
      {"redo", [&] { r.f.view->redo(); }, 0.25f},
      {"open", [&] { r.f.view->openProject(file); }, 0.8f},
      {"new kit", [&] { r.f.view->kitBrowser().newKit(); }, -1.0f},
  };
  double ms = 4000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t after = 0;
    r.f.frameAt(ms += 16, [&] {
      r.f.view->benchPage().onToggleMute(1);  // a gesture waiting for the frame's refresh
      const std::uint64_t before = r.bench().refreshCount();
      c.act();
      after = r.bench().refreshCount();
      EXPECT_EQ(after, before + 1);
      EXPECT_FLOAT_EQ(r.anatomy().bleed, c.bleed >= 0.0f ? c.bleed : std::clamp(r.stored("bleed"), 0.0f, 1.0f));
    });
    EXPECT_EQ(r.bench().refreshCount(), after) << "the refresh at once stands for the gesture's too";
    const tm::Part& part = r.f.host->project.part;
    ASSERT_GE(r.f.view->benchPage().trackRows.size(), 2u);
    EXPECT_EQ(r.f.view->benchPage().trackRows[1].muted, (part.muteMask >> 1 & 1u) != 0);
  }
}

}  // namespace
}  // namespace tavi
