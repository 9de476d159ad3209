// The parameter help tables, read the way the editor reads them: by machine
// kind and combined parameter index.
#include "editor/bench/controller/param_help.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/bench/controller/bench_controller.h"
#include "engine/param_catalogue.h"

namespace tavi {
namespace {

using tm::MachineKind;

// An unknown id fails the expectation but does not stop the test: -1 is returned as 0xFFFFFFFF,
// for which the lookup gives null, and the caller's ASSERT_NE ends the test there.
std::uint32_t indexOf(MachineKind kind, const char* id) {
  const int i = tm::paramIndexById(kind, id);
  EXPECT_GE(i, 0) << id;
  return static_cast<std::uint32_t>(i);
}

// Goes through the controller's static lookup, which takes the kind as a plain byte, so no editor
// has to be built.
const ParamHelp* help(MachineKind kind, std::uint32_t index) {
  return BenchController::paramHelp(static_cast<std::uint8_t>(kind), index);
}

TEST(ParamHelp, NamedCases) {
  struct Case {
    MachineKind kind;
    const char* id;
    const char* label;
    const char* group;
    std::uint8_t macro;
    float lifeDepth;
    float lifeVelocity;
  };
  const Case cases[] = {
      {MachineKind::Drum, "res_type", "Body", "Resonator", 0, 0.0f, 0.0f},
      {MachineKind::Sample, "space_mix", "Room Mix", "Space", 1, 0.05f, 0.0f},
      {MachineKind::Drum, "exc1_tone", "Hit 1 Tone", "Exciter 1", 1, 0.1f, 0.25f},
      {MachineKind::Va, "env_amt", "Env → Cutoff", "Filter", 1, 0.0f, 0.0f},
      {MachineKind::Granular, "position", "Position", "Grains", 1, 0.05f, 0.0f},
      {MachineKind::Sample, "lp", "Tone", "Lo-fi", 1, 0.08f, 0.25f},
      {MachineKind::Granular, "space_damp", "Room Damping", "Space", 1, 0.0f, 0.0f},
      {MachineKind::Va, "voice_rev", "Reverse", "Playback", 0, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const ParamHelp* row = help(c.kind, indexOf(c.kind, c.id));
    // Must be an ASSERT: the lines below read through row, and a missing row would otherwise crash
    // the whole test program.
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_STREQ(row->id, c.id);
    EXPECT_STREQ(row->label, c.label) << c.id;
    EXPECT_STREQ(row->group, c.group) << c.id;
    EXPECT_EQ(row->macro, c.macro) << c.id;
    EXPECT_FLOAT_EQ(row->lifeDepth, c.lifeDepth) << c.id;
    EXPECT_FLOAT_EQ(row->lifeVelocity, c.lifeVelocity) << c.id;
  }
  // The drum's own index 15 is its body type.
  ASSERT_NE(help(MachineKind::Drum, 15), nullptr);
  // Asked for by number instead of id, which ties the row to its place in the catalogue: moving
  // the drum's parameters about would make this fail even if every id still resolved.
  EXPECT_STREQ(help(MachineKind::Drum, 15)->label, "Body");
}

TEST(ParamHelp, TheMachinesOwnTableAnswersForASharedId) {
  struct Case {
    MachineKind kind;
    const char* help;
  };
  const Case cases[] = {
      {MachineKind::Drum, "The drum's overall output level."},
      {MachineKind::Sample, "The voice's overall output level."},
      {MachineKind::Va, "The voice's overall output level."},
      {MachineKind::Granular, "The voice's overall output level."},
  };
  for (const Case& c : cases) {
    // All four machines have a "level", but only the drum gets wording of its own. The other three
    // must get the common text, so a search that tried the shared rows first would fail on the
    // drum.
    const ParamHelp* row = help(c.kind, indexOf(c.kind, "level"));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->help, c.help);
  }
}

TEST(ParamHelp, EveryCatalogueParameterHasItsOwnRow) {
  for (MachineKind kind : {MachineKind::Sample, MachineKind::Va, MachineKind::Granular, MachineKind::Drum}) {
    const std::uint32_t count = tm::paramCountForKind(kind);
    for (std::uint32_t i = 0; i < count; ++i) {
      const tm::ParamInfo info = tm::paramInfoAt(kind, static_cast<int>(i));
      const ParamHelp* row = help(kind, i);
      ASSERT_NE(row, nullptr) << "kind " << int(kind) << " index " << i << " " << info.id;
      // Comparing ids catches a lookup that finds a row, but the wrong one, as a shift by one
      // between catalogue and help would cause.
      EXPECT_STREQ(row->id, info.id);
      EXPECT_FALSE(std::string(row->help).empty()) << info.id;
      // A macro sweeps between values; a choice has nothing in between.
      if (info.kind == tm::paramChoice) {
        EXPECT_EQ(row->macro, 0) << info.id;
      }
    }
    // count is the first index past the end, since valid ones run from 0 to count - 1.
    EXPECT_EQ(help(kind, count), nullptr) << "past the catalogue";
  }
}

TEST(ParamHelp, OutOfRangeIndicesAndUnknownKindsFindOnlyWhatExists) {
  EXPECT_EQ(help(MachineKind::Drum, 64), nullptr);
  // This is what a -1 from paramIndexById becomes as an unsigned index; it must count as too large
  // and not reach back before the table.
  EXPECT_EQ(help(MachineKind::Drum, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(findParamHelp(MachineKind::Drum, ""), nullptr);
  EXPECT_EQ(findParamHelp(MachineKind::Drum, "no_such_id"), nullptr);
  // A kind past the four has no table of its own: only the chain's rows answer.
  const auto other = static_cast<MachineKind>(7);
  // res_type is a row of the drum's own table, so a kind without a table cannot find it, while
  // amp_decay comes from the rows shared by the machines.
  EXPECT_EQ(findParamHelp(other, "res_type"), nullptr);
  ASSERT_NE(findParamHelp(other, "amp_decay"), nullptr);
  EXPECT_STREQ(findParamHelp(other, "amp_decay")->label, "Amp Decay");
}

}  // namespace
}  // namespace tavi
