// Undo and redo against the sample pool: audio that arrived without a
// snapshot (imports, splits, factory layers) keeps its slot whichever
// project is restored, while what a snapshot does hold of a slot is restored.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/factory/factory_slots.h"
#include "engine/samples/slot_import.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/library_test_support.h"

namespace tavi {
namespace {

using testing::EditorFixture;

bool inUse(const tm::Project& project, int i) {
  return i < project.slotCount && project.slots[static_cast<std::size_t>(i)].name[0] != '\0';
}

TEST(SlotUndo, ImportsAndFactoryLayersStayThroughUndoAndRedo) {
  testing::ScratchFolder scratch;
  EditorFixture f;
  tm::Project& project = f.host->project;
  const float undone = f.host->project.part.sounds[0].params[3];
  f.edit(EditorFixture::command(tm::EditKind::SoundParam, 3, 0.777f));

  const int imported = tm::importWavToSlot(f.host->pool, project, testing::writeToneWav(scratch.path() / "a.wav"));
  ASSERT_GE(imported, 0);
  const int layer = tm::loadFactoryLayer(project, f.host->pool, 40, true);
  ASSERT_GE(layer, 33);
  const tm::SampleSlot layerSlot = project.slots[static_cast<std::size_t>(layer)];

  f.view->undo();
  EXPECT_NE(project.part.sounds[0].params[3], 0.777f) << "the edit is undone";
  EXPECT_TRUE(inUse(project, imported));
  EXPECT_TRUE(inUse(project, layer));
  EXPECT_EQ(std::memcmp(&project.slots[static_cast<std::size_t>(layer)], &layerSlot, sizeof layerSlot), 0);
  EXPECT_EQ(project.slotCount, layer + 1);
  EXPECT_EQ(tm::loadFactoryLayer(project, f.host->pool, 40, true), layer) << "found again, not loaded twice";

  f.view->redo();
  EXPECT_EQ(project.part.sounds[0].params[3], 0.777f);
  EXPECT_TRUE(inUse(project, imported));
  EXPECT_TRUE(inUse(project, layer));

  f.view->undo();
  EXPECT_EQ(project.part.sounds[0].params[3], undone);
  EXPECT_TRUE(inUse(project, imported));
}

TEST(SlotUndo, TagEditsOfAKeptSlotStillUndo) {
  testing::ScratchFolder scratch;
  EditorFixture f;
  tm::Project& project = f.host->project;
  const int slot = tm::importWavToSlot(f.host->pool, project, testing::writeToneWav(scratch.path() / "b.wav"));
  ASSERT_GE(slot, 0);
  // A tag as the samples page adds one: a snapshot, then the change.
  f.view->pushUndo();
  tm::SampleSlot& s = project.slots[static_cast<std::size_t>(slot)];
  std::strcpy(s.tags[0], "snare");
  s.tagCount = 1;
  f.view->commitProject(true);

  f.view->undo();
  EXPECT_TRUE(inUse(project, slot));
  EXPECT_EQ(project.slots[static_cast<std::size_t>(slot)].tagCount, 0) << "the tag is undone, the slot stays";
  f.view->redo();
  EXPECT_EQ(project.slots[static_cast<std::size_t>(slot)].tagCount, 1);
}

TEST(SlotUndo, SlotsWithoutAudioInThePoolAreNotKept) {
  EditorFixture f;
  tm::Project& project = f.host->project;
  f.edit(EditorFixture::command(tm::EditKind::SoundParam, 3, 0.777f));
  // A slot record with no audio behind it is not the pool's to keep.
  const int i = project.slotCount;
  std::strcpy(project.slots[static_cast<std::size_t>(i)].name, "no audio");
  project.slotCount = static_cast<std::uint8_t>(i + 1);
  f.view->undo();
  EXPECT_FALSE(inUse(project, i));
}

}  // namespace
}  // namespace tavi
