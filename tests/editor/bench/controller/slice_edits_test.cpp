/*
 * Tests the edits that change a sample slot's slice markers, and the detector that finds onsets in
 * raw audio. A rig puts track 0 on a sample sound in slices mode. The tests then edit through free
 * functions that take the view or through the bench controller, and read the markers back from the
 * project's slot. Several of them also count undo steps, and the marker drag follows the edit into
 * the project posted to the engine. The onset tests need no rig, as they work on plain buffers.
 */
#include "editor/bench/controller/slice_edits.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "editor/bench/controller/bench_controller.h"
#include "engine/param_catalogue.h"
#include "tests/editor/editor_fixture.h"

namespace tavi {
namespace {

using testing::EditorFixture;

constexpr int kSlot = 2;

// Track 0 plays a sample sound in slices mode on slot 2.
struct SliceRig {
  SliceRig() {
    f.frameAt(0);
    tm::Part& part = f.host->project.part;
    tm::Sound& sound = part.sounds[static_cast<std::size_t>(part.tracks[0].soundIndex)];
    // The reset to the Sample machine comes before the two set calls, because set looks its
    // indices up among that machine's parameters.
    tm::resetSound(sound, tm::MachineKind::Sample);
    set(sound, "window_mode", 1.0f);
    set(sound, "slot", static_cast<float>(kSlot));
    f.view->setCurrentTrack(0);
  }
  static void set(tm::Sound& sound, const char* id, float v) {
    sound.params[static_cast<std::size_t>(tm::paramIndexById(tm::MachineKind::Sample, id))] = v;
  }
  // Writes straight into the project, past the edit functions, so it leaves no undo step behind.
  // Nothing here checks the size: the positions must fit in the slot's table.
  void markers(std::vector<float> positions) {
    tm::SampleSlot& s = slot();
    s.sliceCount = static_cast<std::uint16_t>(positions.size());
    std::copy(positions.begin(), positions.end(), s.slices.begin());
  }
  // Entries past sliceCount may be left over from a longer table, so only the counted ones are
  // returned.
  std::vector<float> markers() {
    const tm::SampleSlot& s = slot();
    return std::vector<float>(s.slices.begin(), s.slices.begin() + s.sliceCount);
  }
  tm::SampleSlot& slot() { return f.host->project.slots[kSlot]; }
  BenchController& bench() { return f.view->benchController(); }
  EditorFixture f;
};

TEST(SliceEdits, AddingKeepsTheTableAscendingAndApart) {
  SliceRig rig;
  // The first point on an empty table brings marker 0 with it, so one call gives two markers.
  addSlicePoint(*rig.f.view, 0.5f);
  EXPECT_EQ(rig.markers(), (std::vector<float>{0.0f, 0.5f}));
  addSlicePoint(*rig.f.view, 0.501f);
  EXPECT_EQ(rig.markers(), (std::vector<float>{0.0f, 0.5f})) << "too close";
  addSlicePoint(*rig.f.view, 0.25f);
  EXPECT_EQ(rig.markers(), (std::vector<float>{0.0f, 0.25f, 0.5f}));
  // Two of the three calls changed the table: the refused one takes no undo step.
  EXPECT_EQ(rig.f.view->undoHistory().size(), 2u);
}

TEST(SliceEdits, DraggedMarkersStayBetweenTheirNeighbours) {
  struct Case {
    std::vector<float> table;
    int marker;
    float to;
    float expected;
  };
  // A marker stops 0.001 short of its neighbour, or of the sample's end if it is the last: 0.6 -
  // 0.001 = 0.599 and 1 - 0.001 = 0.999.
  const Case cases[] = {
      {{0.0f, 0.3f, 0.6f}, 1, 0.9f, 0.599f},
      {{0.0f, 0.3f}, 1, 1.0f, 0.999f},
      {{0.0f, 0.3f}, 1, 0.0f, 0.001f},
      {{0.0f, 0.3f}, 0, 0.5f, 0.0f},  // marker 0 never moves
  };
  for (const Case& c : cases) {
    SliceRig rig;
    rig.markers(c.table);
    rig.bench().moveSlice(c.marker, c.to);
    EXPECT_FLOAT_EQ(rig.markers()[static_cast<std::size_t>(c.marker)], c.expected);
  }
}

TEST(SliceEdits, DivideClearRemoveAndTheTablesLimits) {
  SliceRig rig;
  rig.bench().divideSlices(4);
  EXPECT_EQ(rig.markers(), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
  rig.bench().removeSlice(0);
  EXPECT_EQ(rig.markers().size(), 4u) << "marker 0 stays";
  rig.bench().removeSlice(2);
  EXPECT_EQ(rig.markers(), (std::vector<float>{0.0f, 0.25f, 0.75f}));
  // Dividing by 0 still leaves the marker at 0, while clearing empties the table altogether.
  rig.bench().divideSlices(0);
  EXPECT_EQ(rig.markers(), (std::vector<float>{0.0f}));
  rig.bench().clearChops();
  EXPECT_TRUE(rig.markers().empty());

  // All 70 positions are 0, so the table is cut by its limit of 64 alone and not for equal
  // positions.
  std::array<float, 70> many{};
  setSliceTable(*rig.f.view, kSlot, many.data(), 70);
  EXPECT_EQ(rig.slot().sliceCount, 64);
  setSliceTable(*rig.f.view, kSlot, many.data(), -3);
  EXPECT_EQ(rig.slot().sliceCount, 0);
}

TEST(SliceEdits, OnlyASampleSoundInSlicesModeTakesGestures) {
  SliceRig rig;
  tm::Part& part = rig.f.host->project.part;
  tm::Sound& sound = part.sounds[static_cast<std::size_t>(part.tracks[0].soundIndex)];
  // The slot parameter still names slot 2; leaving slices mode is enough to make the current slot
  // -1 and the edits below do nothing.
  SliceRig::set(sound, "window_mode", 0.0f);
  EXPECT_EQ(currentSampleSlot(*rig.f.view), -1);
  rig.bench().divideSlices(8);
  addSlicePoint(*rig.f.view, 0.5f);
  EXPECT_TRUE(rig.markers().empty());
  EXPECT_TRUE(rig.f.view->undoHistory().empty());
}

TEST(SliceEdits, AMarkerDragIsOneUndoStepAndTheEngineGetsEachPosition) {
  SliceRig rig;
  rig.markers({0.0f, 0.3f});
  // 61 moves over one second of frame time, ending at 0.3 + 0.005 * 60 = 0.6, must still merge
  // into one undo step.
  for (int i = 0; i <= 60; ++i) {
    rig.f.frameAt(i * 1000.0 / 60.0);
    rig.bench().moveSlice(1, 0.3f + 0.005f * i);
  }
  EXPECT_EQ(rig.f.view->undoHistory().size(), 1u);
  const tm::Project* posted = rig.f.host->engine.snapshot.load();
  ASSERT_NE(posted, nullptr);
  EXPECT_FLOAT_EQ(posted->slots[kSlot].slices[1], 0.6f);
  EXPECT_EQ(rig.f.host->engine.sampleTable.load(), &rig.f.host->tables[rig.f.host->tableIndex]);
  rig.f.view->undo();
  EXPECT_FLOAT_EQ(rig.slot().slices[1], 0.3f);
}

TEST(SliceEdits, TransientsOfSilenceAndOfAClickTrain) {
  std::array<float, 64> out{};
  std::vector<float> silence(44100, 0.0f);
  // Silence still gives one marker, at the start; no samples or a sample rate of 0 gives none.
  EXPECT_EQ(detectTransients(silence.data(), 44100, 44100.0, out.data(), 64), 1);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(detectTransients(silence.data(), 0, 44100.0, out.data(), 64), 0);
  EXPECT_EQ(detectTransients(silence.data(), 100, 0.0, out.data(), 64), 0);

  // A click every 10 ms: onsets come no closer than the 30 ms gap.
  std::vector<float> clicks(44100, 0.0f);
  for (std::size_t i = 441; i < clicks.size(); i += 441)
    for (std::size_t k = 0; k < 20 && i + k < clicks.size(); ++k) clicks[i + k] = 0.9f;
  const int n = detectTransients(clicks.data(), 44100, 44100.0, out.data(), 64);
  ASSERT_GT(n, 2);
  // Starts at 2 because the gap after the marker at the start is not held to the 30 ms. Positions
  // are fractions of the 44100 samples, and 30 ms is 1323 of them.
  for (int i = 2; i < n; ++i)
    EXPECT_GT((out[static_cast<std::size_t>(i)] - out[static_cast<std::size_t>(i - 1)]) * 44100.0f, 1323.0f);
}

}  // namespace
}  // namespace tavi
