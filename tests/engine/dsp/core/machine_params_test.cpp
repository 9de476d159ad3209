/*
 * Checks the static parameter tables of the machines and of the effect chain, without processing
 * any audio. One test walks every row of every table and looks for broken ranges, repeated ids and
 * missing texts. The other pins chosen rows to their position, id and wording, so that reordering
 * or renaming them fails here first.
 */
#include "engine/dsp/core/machine_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/dsp/core/chain_params.h"

namespace tavi::tm {
namespace {

// The count comes from the code under test and expectedCount is written by hand, so adding or
// removing a row fails until the number here is changed too.
struct Table {
  const char* name;
  const ParamInfo* rows;
  int count;
  int expectedCount;
};

const Table tables[] = {
    {"drum", drumParams, drumParamCount, 30},
    {"sample", sampleParams, sampleParamCount, 18},
    {"va", vaParams, vaParamCount, 12},
    {"granular", granularParams, granularParamCount, 12},
    {"chain", chainParams, chainParamCount(), 22},
};

// Files and the engine depend on every row being well formed: unique ids, a
// default inside the range, and one label and one token for every choice.
TEST(ParamTables, RowsAreWellFormed) {
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.count, t.expectedCount);
    // Made anew for each table, so an id must be unique within its table but may appear in
    // another.
    std::set<std::string> ids;
    for (int i = 0; i < t.count; ++i) {
      const ParamInfo& p = t.rows[i];
      SCOPED_TRACE(p.id);
      EXPECT_TRUE(ids.insert(p.id).second) << "duplicate id";
      // An empty unit is fine, but a null one is not.
      ASSERT_NE(p.unit, nullptr);
      EXPECT_LE(p.minValue, p.defaultValue);
      EXPECT_LE(p.defaultValue, p.maxValue);
      // A choice is stored as a float that serves as an index into labels and tokens, so its range
      // starts at 0 and ends on a whole number.
      if (p.kind == paramChoice) {
        EXPECT_EQ(p.minValue, 0.0f);
        EXPECT_EQ(p.maxValue, std::floor(p.maxValue));
        // These stop the test on a null pointer, because the loop below reads through both arrays.
        ASSERT_NE(p.labels, nullptr);
        ASSERT_NE(p.tokens, nullptr);
        for (int c = 0; c < choiceCount(p); ++c) {
          EXPECT_STRNE(p.labels[c], "");
          EXPECT_STRNE(p.tokens[c], "");
        }
      } else {
        // Continuous rows must leave both arrays null, so a filled one points to a row with the
        // wrong kind.
        EXPECT_EQ(p.kind, paramContinuous);
        EXPECT_EQ(p.labels, nullptr);
        EXPECT_EQ(p.tokens, nullptr);
      }
    }
  }
}

// Rows whose position or wording other code and stored files rely on.
TEST(ParamTables, LandmarkRows) {
  // A reference to the table entry itself, so each case ties a fixed index to the id expected
  // there.
  struct Case {
    const ParamInfo& row;
    const char* id;
    int choice;  // -1: not a choice
    const char* label;
    const char* token;
  };
  const Case cases[] = {
      {drumParams[28], "exc1_width", -1, nullptr, nullptr},
      {drumParams[29], "exc2_width", -1, nullptr, nullptr},
      {drumParams[7], "exc2_type", 3, "noise burst", "bp-noise"},
      {drumParams[15], "res_type", 8, "wavetable", "wave"},
      {drumParams[26], "dist_pos", 1, "after the mix", "post-mix"},
      {sampleParams[4], "loop", 0, "once", "one-shot"},
      {sampleParams[17], "window_mode", 1, "slice table", "slices"},
      {sampleParams[16], "slice", -1, nullptr, nullptr},
      {vaParams[2], "wave2", 2, "triangle", "tri"},
      {vaParams[6], "mode", 2, "band-pass", "bp"},
      {granularParams[10], "normalize", 1, "on", "on"},
      {chainParams[9], "fx_shape", 1, "tanh", "tanh"},
      {chainParams[15], "amp_sync", 1, "tempo", "sync"},
      {chainParams[16], "amp_atk_div", 3, "1/16.", "1-16d"},
      {chainParams[17], "amp_dec_div", 9, "1/1", "1-1"},
      {chainParams[21], "voice_rev", 1, "backwards", "reverse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_STREQ(c.row.id, c.id);
    // Continuous rows have no labels to index, so only their kind is checked.
    if (c.choice < 0) {
      EXPECT_EQ(c.row.kind, paramContinuous);
    } else {
      EXPECT_STREQ(c.row.labels[c.choice], c.label);
      EXPECT_STREQ(c.row.tokens[c.choice], c.token);
    }
  }
  // Compares addresses: the lookup has to return the table's own entry, here the last of the 22
  // rows, and not a copy.
  EXPECT_EQ(chainParamInfo(21), &chainParams[21]);
}

}  // namespace
}  // namespace tavi::tm
