// Recorded halves of the factory samples: the values a picked half sets, the
// pool slot it takes (once), a full pool that refuses it, the half the sound
// already plays, and a pick through the browser that undo takes back while
// the slot stays loaded.
#include "editor/bench/controller/recorded_halves.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/bench/controller/bench_controller.h"
#include "engine/factory/factory_samples.h"
#include "engine/factory/factory_slots.h"
#include "engine/param_catalogue.h"
#include "tests/editor/editor_fixture.h"

namespace tavi {
namespace {

using testing::EditorFixture;
using Pairs = ParamWidget::ValuePairs;

int halfParam(const char* id) { return tm::paramIndexById(tm::MachineKind::Drum, id); }

// Collects the indices for one half from its prefix, such as "exc1_" or "res_". The braces fill
// HalfParamIndices by position, so the order type, aux1, level, decay, aux2 must match its fields.
HalfParamIndices indicesOf(const char* half) {
  const auto at = [&](const char* name) { return halfParam((std::string(half) + name).c_str()); };
  return {at("type"), at("aux1"), at("level"), at("decay"), at("aux2")};
}

// Lists the factory rows that have recorded halves, in table order. A position in this list is
// also the position among the recorded entries of a browser, which is not the same number as the
// row.
std::vector<int> layeredRows() {
  std::vector<int> rows;
  for (std::uint32_t r = 0; r < tm::kFactoryRowCount; ++r)
    if (tm::factorySamples[r].layered) rows.push_back(static_cast<int>(r));
  return rows;
}

TEST(RecordedHalves, APickedHalfTakesASlotOnceAndSetsTheValuesThatPlayIt) {
  EditorFixture f;
  const int row = layeredRows().front();
  bool poolFull = false;
  const HalfParamIndices hit = indicesOf("exc1_");
  Pairs pairs;
  ASSERT_TRUE(recordedHalfPreset(*f.view, poolFull, row, false, hit, pairs));
  ASSERT_EQ(pairs.size(), 5u);
  // pairs[1] is aux1, which holds slot / 63. Adding 0.5 before the cut rounds to the nearest slot:
  // for slot 33, 33 / 63 x 63 + 0.5 is about 33.5 and gives 33.
  const int slot = static_cast<int>(pairs[1].second * 63.0f + 0.5f);
  EXPECT_GE(slot, 33);
  char name[64];
  EXPECT_STREQ(f.host->project.slots[static_cast<std::size_t>(slot)].name,
               tm::layerDisplayName(static_cast<std::uint32_t>(row), false, name, sizeof name));
  // The floats can be compared exactly because slot / 63 is worked out here the same way as in the
  // preset. Type 4 is the one that plays a slot.
  EXPECT_EQ(pairs, (Pairs{{hit.type, 4.0f}, {hit.aux1, static_cast<float>(slot) / 63.0f}, {hit.level, 1.0f},
                          {hit.decay, 0.5f}, {hit.aux2, 1.0f / 3.0f}}));
  EXPECT_FALSE(poolFull);

  Pairs again;
  ASSERT_TRUE(recordedHalfPreset(*f.view, poolFull, row, false, hit, again));
  EXPECT_EQ(again, pairs) << "the loaded layer is found, not loaded twice";

  const HalfParamIndices body = indicesOf("res_");
  Pairs bodyPairs;
  ASSERT_TRUE(recordedHalfPreset(*f.view, poolFull, row, true, body, bodyPairs));
  const int bodySlot = static_cast<int>(bodyPairs[1].second * 63.0f + 0.5f);
  // A sample's hit and body are separate layers, so each takes a slot of its own even though both
  // come from the same row.
  EXPECT_NE(bodySlot, slot);
  EXPECT_EQ(bodyPairs, (Pairs{{body.type, 4.0f}, {body.aux1, static_cast<float>(bodySlot) / 63.0f},
                              {body.level, 0.9f}, {body.decay, 4.0f}, {body.aux2, 1.0f / 3.0f}}));

  HalfParamIndices bare = hit;
  // An index of -1 stands for a parameter the machine does not have. Its pair must be left out,
  // because a pair with index -1 would later be written outside the sound's parameters.
  bare.level = bare.decay = bare.aux2 = -1;
  Pairs short_;
  ASSERT_TRUE(recordedHalfPreset(*f.view, poolFull, row, false, bare, short_));
  EXPECT_EQ(short_.size(), 2u) << "only the type and slot where the machine lacks the rest";
}

TEST(RecordedHalves, AFullPoolRefusesAndChangesNothing) {
  EditorFixture f;
  tm::Project& project = f.host->project;
  int refusedRow = -1;
  bool refusedBody = false;
  for (int row : layeredRows()) {
    for (bool body : {false, true})
      if (tm::loadFactoryLayer(project, f.host->pool, row, body) < 0) {
        // Keeps the first layer that found no room. The break leaves only the inner loop, so the
        // check after it is needed to end the outer one before another row is tried.
        refusedRow = row;
        refusedBody = body;
        break;
      }
    if (refusedRow >= 0) break;
  }
  ASSERT_GE(refusedRow, 0) << "slots 33..63 are fewer than the recorded halves";
  // Copied after the filling loop, which changes the project itself, so the comparison at the end
  // covers the refused pick alone.
  const tm::Project before = project;
  bool poolFull = false;
  // Starts with an unrelated pair so that the test can tell an untouched list from one that was
  // cleared or partly filled before the refusal.
  Pairs pairs{{7, 0.25f}};
  EXPECT_FALSE(recordedHalfPreset(*f.view, poolFull, refusedRow, refusedBody, indicesOf("exc1_"), pairs));
  EXPECT_TRUE(poolFull);
  EXPECT_EQ(pairs, (Pairs{{7, 0.25f}}));
  EXPECT_TRUE(testing::sameProject(project, before));
}

TEST(RecordedHalves, TheHalfTheSoundPlaysIsKnownByItsSlot) {
  EditorFixture f;
  const std::vector<int> rows = layeredRows();
  const int slot = tm::loadFactoryLayer(f.host->project, f.host->pool, rows[2], false);
  ASSERT_GE(slot, 33);
  tm::Sound s;
  tm::resetSound(s, tm::MachineKind::Drum);
  s.params[static_cast<std::size_t>(halfParam("exc2_type"))] = 4.0f;
  s.params[static_cast<std::size_t>(halfParam("exc2_aux1"))] = static_cast<float>(slot) / 63.0f;
  // The answer is the position among the layered samples, not the factory row: rows[2] was loaded,
  // so 2 is expected.
  EXPECT_EQ(playedRecordedHalf(f.host->project, s, false, "exc2_"), 2);
  EXPECT_EQ(playedRecordedHalf(f.host->project, s, false, "exc1_"), -1) << "the first hit plays no slot";
  // Asks for a body this time; the loaded slot is played by the second hit, and the sound's body
  // does not use it.
  EXPECT_EQ(playedRecordedHalf(f.host->project, s, true, "exc1_"), -1);
  // aux1 still holds the slot's value here. It names a slot only under type 4, so the type has to
  // be tested before aux1 is read as one.
  s.params[static_cast<std::size_t>(halfParam("exc2_type"))] = 3.0f;
  EXPECT_EQ(playedRecordedHalf(f.host->project, s, false, "exc2_"), -1) << "not the recorded type";
}

TEST(RecordedHalves, PickedInTheBrowserItIsOneUndoStepThatLeavesTheSlotLoaded) {
  EditorFixture f;
  f.frameAt(0);
  f.view->setCurrentTrack(0);
  f.view->setCurrentStep(-1);
  BenchController& bench = f.view->benchController();
  bench.refresh();
  HalfBrowser& hit = f.view->benchPage().anatomy.browsers[0];
  const std::size_t first = 17;  // after the named presets
  // Position first + 1 is picked below, so the list needs at least two recorded entries after the
  // named ones.
  ASSERT_GT(hit.presets.size(), first + 1);
  const int row = layeredRows().front();
  // Recorded halves are headed by the collection their sample is credited to, where the named
  // presets are headed by the type's label.
  EXPECT_EQ(hit.presets[first].group, tm::sampleCredits[tm::factorySamples[static_cast<std::size_t>(row)].credit].collection);

  // A reference into the project, so the later reads see what the pick and the undo wrote. type,
  // in contrast, is copied now, as the value the undo has to bring back.
  const tm::Sound& sound = f.host->project.part.sounds[static_cast<std::size_t>(f.host->project.part.tracks[0].soundIndex)];
  const float type = sound.params[static_cast<std::size_t>(halfParam("exc1_type"))];
  const std::size_t undo = f.view->undoHistory().size();
  // Copied out of the list because refresh fills hit.presets again, and the name is still needed
  // after that.
  const ParamWidget::ResolvedPreset picked = hit.presets[first + 1];
  hit.applyPreset(picked);
  EXPECT_EQ(sound.params[static_cast<std::size_t>(halfParam("exc1_type"))], 4.0f);
  const int slot = static_cast<int>(sound.params[static_cast<std::size_t>(halfParam("exc1_aux1"))] * 63.0f + 0.5f);
  EXPECT_STREQ(f.host->project.slots[static_cast<std::size_t>(slot)].name, picked.name.c_str());
  EXPECT_EQ(f.view->undoHistory().size(), undo + 1) << "the half's values join one undo step";
  bench.refresh();
  // The position is found again from the sound: its slot belongs to the second layered sample,
  // number 1 in that list, and 17 named presets come before it, which gives 18.
  EXPECT_EQ(hit.currentPreset, static_cast<int>(first + 1)) << "the browser knows the half it landed on";

  // The undo covers the sound's parameters and not the pool, so picking the same half again can
  // find its slot already loaded.
  f.view->undo();
  EXPECT_EQ(sound.params[static_cast<std::size_t>(halfParam("exc1_type"))], type);
  EXPECT_STREQ(f.host->project.slots[static_cast<std::size_t>(slot)].name, picked.name.c_str()) << "the slot stays";
}

}  // namespace
}  // namespace tavi
