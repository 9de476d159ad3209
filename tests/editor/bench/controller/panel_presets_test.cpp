// The half browsers' preset lists: the exciter and body tables resolved
// against a drum, sorted by type and headed by the type's label, the preset
// the sound is on, the second hit's own parameters, and the lists the bench
// hands its browsers on refresh.
#include "editor/bench/controller/panel_presets.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/bench/controller/bench_controller.h"
#include "engine/factory/factory_samples.h"
#include "engine/param_catalogue.h"
#include "tests/editor/editor_fixture.h"

namespace tavi {
namespace {

using Presets = std::vector<ParamWidget::ResolvedPreset>;

// Callers cast the result to size_t unchecked, so the id must exist in the drum catalogue: a
// negative index would become a huge offset into params.
int presetParam(const char* id) { return tm::paramIndexById(tm::MachineKind::Drum, id); }

// Starts from the machine's reset values and overwrites the listed ones, so a parameter left out
// of the list keeps its default and can still decide whether a preset matches.
tm::Sound drum(std::initializer_list<std::pair<const char*, float>> values) {
  tm::Sound s;
  tm::resetSound(s, tm::MachineKind::Drum);
  for (const auto& [id, v] : values) s.params[static_cast<std::size_t>(presetParam(id))] = v;
  return s;
}

std::vector<std::string> names(const Presets& presets) {
  std::vector<std::string> out;
  for (const auto& p : presets) out.push_back(p.name);
  return out;
}

// Looks the type parameter up on the sound's own machine. active is an output: the position in the
// returned list of the preset the sound is on, or -1 when it is on none.
Presets resolve(const tm::Sound& sound, const char* typeId, int group, const char* prefix, int& active) {
  return resolvePresets(sound, tm::paramIndexById(sound.machine, typeId), group, prefix, active);
}

// Holds the values of the named preset "Beater", which several tests below use as a sound with a
// known place in the list.
const tm::Sound kBeater = drum({{"exc1_type", 1}, {"exc1_tone", 0.5f}, {"exc1_decay", 0.003f}, {"exc1_level", 0.5f}});

TEST(PanelPresets, ExcitersSortByTypeUnderTheTypeLabelAndMarkTheOneTheSoundIsOn) {
  // -2 is neither a list position nor the "no match" value, so a correct active afterwards proves
  // that the call wrote it.
  int active = -2;
  const Presets list = resolve(kBeater, "exc1_type", kPanelGroupHits, "exc1_", active);
  EXPECT_EQ(names(list), (std::vector<std::string>{"Silent", "Soft mallet", "Beater", "909 tick", "Deep thud", "Knock",
                                                   "Rod", "Wires", "Shaker", "Crack", "Open hat", "Hat noise",
                                                   "Big clap", "Clap", "Air", "808 open", "808 hat"}));
  // active counts in the sorted list, not in the order of the table: Silent is 0, Soft mallet 1
  // and Beater 2.
  EXPECT_EQ(active, 2);
  const tm::ParamInfo type = tm::paramInfoAt(tm::MachineKind::Drum, presetParam("exc1_type"));
  EXPECT_EQ(list[0].group, type.labels[0]);
  EXPECT_EQ(list[2].group, type.labels[1]);
  EXPECT_EQ(list[1].group, list[3].group) << "one heading per type";
  EXPECT_EQ(list[16].group, type.labels[6]);
  // A named preset carries its values outright. The hook is what sets apart the recorded halves
  // that the bench appends to its browsers.
  for (const auto& p : list) EXPECT_FALSE(p.hook) << p.name;

  tm::Sound off = kBeater;
  // Only the tone moves, from 0.5 to 0.5002, so one value outside the tolerance is enough to lose
  // the match although type, decay and level still agree.
  off.params[static_cast<std::size_t>(presetParam("exc1_tone"))] += 0.0002f;
  resolve(off, "exc1_type", kPanelGroupHits, "exc1_", active);
  EXPECT_EQ(active, -1) << "0.0002 away matches nothing";
  off.params[static_cast<std::size_t>(presetParam("exc1_tone"))] = 0.5f + 0.00005f;
  resolve(off, "exc1_type", kPanelGroupHits, "exc1_", active);
  EXPECT_EQ(active, 2) << "within 0.0001 still on the preset";
}

TEST(PanelPresets, TheSecondHitSetsItsOwnParameters) {
  int active = -2;
  const tm::Sound knock2 = drum({{"exc2_type", 2}, {"exc2_tone", 0.174f}, {"exc2_decay", 0.03f}, {"exc2_level", 0.6f},
                                 {"exc2_aux1", 0.5f}, {"exc2_aux2", 0.333f}});
  const Presets second = resolve(knock2, "exc2_type", kPanelGroupHits, "exc2_", active);
  const Presets first = resolve(kBeater, "exc1_type", kPanelGroupHits, "exc1_", active);
  // Both hits are offered the same presets in the same order; the prefix changes which parameters
  // the values are meant for, not the list.
  EXPECT_EQ(names(second), names(first));
  // Resolved again because the call for kBeater has overwritten the shared active with the first
  // hit's position.
  resolve(knock2, "exc2_type", kPanelGroupHits, "exc2_", active);
  ASSERT_EQ(active, 5);
  std::vector<std::pair<std::string, float>> knock;
  // Indices are turned back into ids so that a failure names the parameter. The comparison covers
  // the order too, with the type first.
  for (const auto& [index, value] : second[5].values)
    knock.emplace_back(tm::paramInfoAt(tm::MachineKind::Drum, index).id, value);
  EXPECT_EQ(knock, (std::vector<std::pair<std::string, float>>{{"exc2_type", 2.0f},
                                                                {"exc2_tone", 0.174f},
                                                                {"exc2_decay", 0.03f},
                                                                {"exc2_level", 0.6f},
                                                                {"exc2_aux1", 0.5f},
                                                                {"exc2_aux2", 0.333f}}));
}

TEST(PanelPresets, BodiesSortByTypeAndOtherMachinesHaveNone) {
  int active = -2;
  const tm::Sound sub = drum({{"res_type", 1}, {"res_tune", 55}, {"res_decay", 0.35f}, {"res_tone", 0},
                              {"res_level", 0.9f}, {"res_aux1", 0.583f}, {"res_aux2", 0.114f}});
  // The prefix makes no difference here: body ids start with "res_", which retargeting leaves
  // alone.
  const Presets list = resolve(sub, "res_type", kPanelGroupBody, "exc1_", active);
  EXPECT_EQ(names(list),
            (std::vector<std::string>{"No body", "Sub body", "Tom body", "808 sub", "Snare shell", "Tom shell", "Rim",
                                      "Mallet", "Tom", "Gong", "808 metal", "Cymbal", "Dark string", "Pluck", "FM tom",
                                      "FM bell", "Wave body", "Wave buzz"}));
  EXPECT_EQ(active, 1);
  EXPECT_EQ(list[0].group, tm::paramInfoAt(tm::MachineKind::Drum, presetParam("res_type")).labels[0]);

  tm::Sound sample;
  tm::resetSound(sample, tm::MachineKind::Sample);
  // The machine is what empties this list, whatever type index is passed. active still held 1 from
  // the bodies, so the -1 that follows shows it is reset even when there is nothing to list.
  EXPECT_TRUE(resolvePresets(sample, 0, kPanelGroupHits, "exc1_", active).empty());
  EXPECT_EQ(active, -1);
  EXPECT_TRUE(resolve(kBeater, "exc1_type", 3, "exc1_", active).empty()) << "no table for another group";
}

TEST(PanelPresets, RetargetMovesOnlyTheFirstHitsPrefix) {
  const struct {
    const char* id;
    const char* prefix;
    const char* expected;
  } cases[] = {
      {"exc1_tone", "exc2_", "exc2_tone"},
      {"exc1_tone", "exc1_", "exc1_tone"},
      {"res_tune", "exc2_", "res_tune"},
      {"exc1", "exc2_", "exc1"},
      {"xexc1_tone", "exc2_", "xexc1_tone"},
  };
  // The match needs the whole "exc1_" at the very start of the id: "exc1" lacks the underscore and
  // "xexc1_tone" has it one character too late, so both come back unchanged.
  for (const auto& c : cases) EXPECT_EQ(retargetExciterId(c.id, c.prefix), c.expected) << c.id;
}

TEST(PanelPresets, TheBenchGivesEachHalfBrowserItsTypeAndPresetsOnRefresh) {
  testing::EditorFixture f;
  f.view->setCurrentTrack(0);  // the demo's kick: "Beater" into "Sub body"
  // Taken before the refresh, so a slot loaded merely to build the lists would show up in the
  // comparison at the end.
  const int slots = f.host->project.slotCount;
  f.view->benchController().refresh();
  AnatomyView& anatomy = f.view->benchPage().anatomy;
  int layered = 0;
  // Counts the samples that have recorded halves; each adds one entry to a browser's list.
  for (const tm::FactorySample& s : tm::factorySamples) layered += s.layered;
  ASSERT_GT(layered, 0);

  const HalfBrowser& hit = anatomy.browsers[0];
  ASSERT_EQ(hit.params.size(), 1u);
  EXPECT_EQ(hit.params[0].paramIndex, presetParam("exc1_type"));
  // The 17 named presets come first, which puts the first recorded hit at position 17 and leaves
  // the positions of the named ones as resolvePresets gave them.
  ASSERT_EQ(hit.presets.size(), 17u + static_cast<std::size_t>(layered));
  EXPECT_EQ(hit.currentPreset, 2);
  const auto& firstRecorded = hit.presets[17];
  EXPECT_TRUE(firstRecorded.hook);
  // The values depend on the pool slot the half gets, and that is known only once it is picked, so
  // the entry has a hook in their place.
  EXPECT_TRUE(firstRecorded.values.empty());
  EXPECT_EQ(firstRecorded.name.substr(firstRecorded.name.size() - 4), " hit");
  EXPECT_FALSE(firstRecorded.group.empty());

  // Browsers are numbered like the halves: 0 is the first hit, 1 the second and 2 the body.
  const HalfBrowser& body = anatomy.browsers[2];
  ASSERT_EQ(body.params.size(), 1u);
  EXPECT_EQ(body.params[0].paramIndex, presetParam("res_type"));
  EXPECT_EQ(body.currentPreset, 1);
  EXPECT_EQ(body.presets.back().name.substr(body.presets.back().name.size() - 5), " body");
  EXPECT_TRUE(anatomy.browsers[1].presets.empty()) << "the second hit is off";
  EXPECT_EQ(f.host->project.slotCount, slots) << "listing the recorded halves loads none";
}

}  // namespace
}  // namespace tavi
