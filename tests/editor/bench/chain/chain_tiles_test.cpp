// The stage tiles' typed values and the models behind their pictures, and the
// row keeping a tile whose type-a-value box is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/bench/chain/chain_view.h"
#include "tests/ui/widget_script.h"

namespace tavi {
namespace {

// Every tile of a chain view with its callbacks logged as "name value".
struct LoggedChain {
  // The callbacks installed by the constructor write to the log of this same object through a
  // captured this, so a LoggedChain must stay where it was built: a copy's callbacks would still
  // fill the first one's log.
  ChainView chain;
  std::vector<std::string> log;

  LoggedChain() {
    // Makes a callback for a signature of one or two numbers: the generic lambda forwards its
    // arguments to text, whose overloads pick the format from their types and count.
    const auto note = [this](const char* name) {
      return [this, name](auto... v) { log.push_back(std::string(name) + " " + text(v...)); };
    };
    TransientTile& t = chain.transient;
    t.onStrikeChanged = note("strike");
    t.onBodyChanged = note("body");
    AmpTile& a = chain.amp;
    a.onAttackChanged = note("attack");
    a.onHoldChanged = note("hold");
    a.onDecayChanged = note("decay");
    a.onAttackDivisionChanged = note("attackDivision");
    a.onDecayDivisionChanged = note("decayDivision");
    DriveTile& d = chain.drive;
    d.onDriveChanged = note("drive");
    d.onCrushChanged = note("crush");
    d.onRateChanged = note("rate");
    FilterTile& f = chain.filter;
    f.onCutoffChanged = note("cutoff");
    RoomTile& r = chain.room;
    r.onSizeChanged = note("size");
    r.onMixChanged = note("mix");
    r.onDampChanged = note("damp");
  }

  // %g drops trailing zeros and keeps six significant digits, so 0.25f reads "0.25", 16.0f reads
  // "16" and 0.4f reads "0.4" in spite of its rounding error.
  static std::string text(float v) {
    char out[32];
    std::snprintf(out, sizeof out, "%g", static_cast<double>(v));
    return out;
  }
  static std::string text(int v) { return std::to_string(v); }
  // A filter callback passes the filter's index before the value, as in "cutoff 0 150".
  static std::string text(int filter, float v) { return std::to_string(filter) + " " + text(v); }
};

// SyncedAmp is the amp tile with its sync flag on, not a tile of its own.
enum class Tile { Transient, Amp, SyncedAmp, Drive, Filter, Room };

bool offered(const ChainView& chain, const std::string& stage) {
  return std::ranges::any_of(chain.addMenu, [&](const ui::MenuItem& item) { return item.label == stage; });
}

// While a tile's type-a-value box is open the tile stays in the row, though
// a refresh in the meantime finds its stage back at neutral; it goes when the
// box closes.
TEST(ChainTiles, ATileWhoseBoxIsOpenStaysUntilTheBoxCloses) {
  ChainView chain;
  chain.present[tm::chainstage::Drive] = true;
  ui::testing::WidgetScript script([&] { chain.draw(ui::Rect{10, 10, 600, 62}); });
  const ui::Rect box = chain.drive.curveBox;
  script.click(box.x + box.w / 2, box.y + box.h / 2, 1);
  ASSERT_TRUE(chain.drive.entry.isOpen());
  // Stands in for the refresh that finds the stage neutral; from here only the open box keeps the
  // tile in the row.
  chain.present.fill(false);
  // Cleared so that a width above zero afterwards proves that the tile was drawn again, not that
  // an old rectangle was left over.
  chain.drive.rect = ui::Rect{};
  script.steps(2);
  EXPECT_TRUE(chain.anyShown());
  EXPECT_GT(chain.drive.rect.w, 0.0f) << "the tile is drawn";
  EXPECT_EQ(chain.drive.rect.x, 10.0f) << "in its place";
  EXPECT_FALSE(offered(chain, "DRIVE"));
  script.tap(ImGuiKey_Escape);
  script.step();
  ASSERT_FALSE(chain.drive.entry.isOpen());
  EXPECT_FALSE(chain.anyShown());
  EXPECT_TRUE(offered(chain, "DRIVE"));
}

TEST(ChainTiles, TypedValuesReachTheCallbacksInParameterUnits) {
  struct Case {
    Tile tile;
    int id;
    float typed;
    const char* reported;  // "" when nothing is
  };
  // Amp times are typed in milliseconds and reported in seconds, 250 as 0.25, while synced attack
  // and decay report a division index. Room, transient and drive rate values are percentages, so
  // 150 becomes 1.5 and is held to 1. Drive, crush and cutoff keep the typed unit. Filter entry 2
  // matches no filter and reports nothing.
  const Case cases[] = {
      {Tile::Amp, 0, 250, "attack 0.25"},
      {Tile::Amp, 0, 5000, "attack 2"},
      {Tile::Amp, 0, -10, "attack 0"},
      {Tile::Amp, 2, 500, "decay 0.5"},
      {Tile::Amp, 2, 9000, "decay 8"},
      {Tile::SyncedAmp, 2, 500, "decayDivision 7"},
      {Tile::SyncedAmp, 0, 60, "attackDivision 0"},
      {Tile::SyncedAmp, 1, 1000, "hold 1"},  // hold is never synced
      {Tile::Drive, 0, 20, "drive 16"},
      {Tile::Drive, 0, 0.5f, "drive 1"},
      {Tile::Drive, 1, 8, "crush 8"},
      {Tile::Drive, 2, 150, "rate 1"},
      {Tile::Filter, 0, 150, "cutoff 0 150"},
      {Tile::Filter, 1, 30000, "cutoff 1 20000"},
      {Tile::Filter, 0, 5, "cutoff 0 20"},
      {Tile::Filter, 2, 500, ""},
      {Tile::Room, 1, 40, "mix 0.4"},
      {Tile::Room, 0, 120, "size 1"},
      {Tile::Room, 7, -20, "damp 0"},
      {Tile::Transient, 0, -20, "strike -0.2"},
      {Tile::Transient, 0, 250, "strike 1"},
      {Tile::Transient, 1, 50, "body 0.5"},
  };
  for (const Case& c : cases) {
    // A fresh chain per case keeps the sync flag and the log of one case out of the next.
    LoggedChain logged;
    ChainView& v = logged.chain;
    switch (c.tile) {
      case Tile::Transient: v.transient.commitEntry(c.id, c.typed); break;
      case Tile::SyncedAmp: v.amp.sync = true; [[fallthrough]];
      case Tile::Amp: v.amp.commitEntry(c.id, c.typed); break;
      case Tile::Drive: v.drive.commitEntry(c.id, c.typed); break;
      case Tile::Filter: v.filter.commitEntry(c.id, c.typed); break;
      case Tile::Room: v.room.commitEntry(c.id, c.typed); break;
    }
    // An empty report means an empty log, not a log holding one empty string. Comparing whole
    // lists also fails a commit that calls a second callback.
    const std::vector<std::string> expected =
        c.reported[0] == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.reported};
    EXPECT_EQ(logged.log, expected) << "typed " << c.typed << " into entry " << c.id;
  }
}

TEST(ChainTiles, TypedValuesAreStoredForTheNextFrame) {
  LoggedChain logged;
  ChainView& v = logged.chain;
  v.amp.sync = true;
  v.amp.commitEntry(0, 60);
  EXPECT_EQ(v.amp.attackDivision, 0);
  EXPECT_EQ(v.amp.attack, 0.0f) << "a synced time leaves the seconds alone";
  // Out-of-range entries are stored already limited: 20 becomes 16, 5 Hz becomes 20, and -250 %
  // becomes -2.5, then -1. Those limits are exact floats, so plain equality serves; 40 % is
  // computed and gets the tolerant comparison.
  v.drive.commitEntry(0, 20);
  v.filter.commitEntry(1, 5);
  v.room.commitEntry(2, 40);
  v.transient.commitEntry(1, -250);
  EXPECT_EQ(v.drive.drive, 16.0f);
  EXPECT_EQ(v.filter.filters[1].cutoff, 20.0f);
  EXPECT_FLOAT_EQ(v.room.damp, 0.4f);
  EXPECT_EQ(v.transient.body, -1.0f);
}

TEST(ChainTiles, ABandPassAtFullResonancePeaksNearTwentyDecibels) {
  FilterTile f;
  EXPECT_DOUBLE_EQ(f.magnitude(1000.0), 1.0) << "filters at 20 kHz are off: flat";
  // Cutoff, resonance and type, where 2 is the band pass. The gain at its centre is 9.5, about
  // 19.55 dB.
  f.filters[0] = {1000.0f, 1.0f, 2};
  const double peak = 20.0 * std::log10(f.magnitude(1000.0));
  EXPECT_NEAR(peak, 20.0 * std::log10(9.5), 0.01);
  EXPECT_NEAR(peak, 19.6, 0.05);
  EXPECT_LT(f.magnitude(100.0), 0.2) << "a decade below, the band is far down";
  // The cutoff alone switches the filter off; its full resonance is still set, yet the response is
  // flat again.
  f.filters[0].cutoff = FilterTile::kOffHz;
  EXPECT_DOUBLE_EQ(f.magnitude(1000.0), 1.0);
}

TEST(ChainTiles, TheTransientModelLiftsTheOnsetWithStrikeAndTheTailWithBody) {
  const TransientTile t;
  // Both start outside the curve's indices. A curve with no positive point would leave them there
  // and still pass the order check, so the peak checks below also require both curves to rise
  // above zero.
  int lastStrike = -1, firstBody = TransientTile::kPoints;
  for (int n = 0; n < TransientTile::kPoints; ++n) {
    if (t.strikeResponse[n] > 0.0f) lastStrike = n;
    if (t.bodyResponse[n] > 0.0f) firstBody = std::min(firstBody, n);
  }
  EXPECT_LT(lastStrike, firstBody) << "strike acts only where the fast follower leads";
  EXPECT_LT(t.strikePeak, t.bodyPeak);
  EXPECT_GT(t.strikeResponse[t.strikePeak], 0.0f);
  EXPECT_GT(t.bodyResponse[t.bodyPeak], 0.0f);
}

TEST(ChainTiles, ARoomWithoutASampleRateHasNoTailAndNoNaN) {
  RoomTile r;
  // With a rate of zero the results must be exactly 0; a NaN would fail these checks, since it
  // equals nothing.
  r.sampleRate = 0.0;
  EXPECT_EQ(r.tailLength(0.5f, 0.5f), 0.0);
  EXPECT_EQ(r.axisOf(0.3), 0.0);
  EXPECT_EQ(r.timeOf(0.5), 0.0);
  EXPECT_EQ(r.level(0.1, 0.5f, 0.5f), 0.0);
  r.sampleRate = 44100.0;
  // Full size without damping gives the longest tail, which lands at 1 on the axis. timeOf undoes
  // axisOf, so 0.05 s comes back as 0.05 s.
  EXPECT_NEAR(r.axisOf(r.tailLength(1.0f, 0.0f)), 1.0, 1e-9) << "the longest tail spans the plot";
  EXPECT_NEAR(r.timeOf(r.axisOf(0.05)), 0.05, 1e-9);
  EXPECT_LT(r.tailLength(0.0f, 1.0f), r.tailLength(1.0f, 0.0f));
}

}  // namespace
}  // namespace tavi
