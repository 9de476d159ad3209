// Every handle of the drum graphs, driven headless: a set-drag moves it with
// the pointer, wherever it goes it shows whole, and the fixed labels keep clear of the handles and of each
// other, on a roomy graph and a cramped one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "editor/bench/anatomy/anatomy_view.h"
#include "editor/bench/anatomy/node_graph.h"
#include "tests/editor/bench/anatomy/drum_layouts.h"
#include "tests/ui/widget_script.h"
#include "ui/context/ui_context.h"

namespace tavi {
namespace {

using Kind = NodeGraph::HandleKind;
using testing::drumLayout;
using testing::drumSound;
using testing::drumValue;
using ui::testing::WidgetScript;

// A graph whose edits land in its sound, laid out again the next frame as the bench does.
struct LiveGraph {
  explicit LiveGraph(ui::Rect r) : area(r) {
    graph.onParamChanged = [this](int param, float value) {
      sound.params[static_cast<std::size_t>(param)] = value;
      edited.push_back(param);
    };
  }
  void show(bool body, std::uint32_t type) {
    this->body = body;
    sound = drumSound();
    drumValue(sound, body ? "res_type" : "exc1_type") = static_cast<float>(type);
    relayout();
  }
  void relayout() { graph.setLayout(drumLayout(sound, body, false, {.sampleSeconds = 0.3f})); }
  void draw() {
    relayout();
    graph.draw(area);
  }
  NodeGraph::Handle& handle(int i) { return graph.handles[static_cast<std::size_t>(i)]; }

  ui::Rect area;
  NodeGraph graph;
  tm::Sound sound;
  bool body = false;
  std::vector<int> edited;
};

struct TypeCase {
  bool body;
  std::uint32_t type;
};

std::vector<TypeCase> everyType() {
  std::vector<TypeCase> out;
  for (std::uint32_t t = 0; t < NodeGraph::kHitTypes; ++t) out.push_back({false, t});
  for (std::uint32_t t = 0; t < NodeGraph::kBodyTypes; ++t) out.push_back({true, t});
  return out;
}

bool dragged(Kind k) { return k != Kind::SampleSlot && k != Kind::Choice && k != Kind::Reverse; }

// Along its axis: x for a horizontal handle, y for a vertical one.
float along(Kind k, ImVec2 p) { return NodeGraph::horizontal(k) ? p.x : p.y; }

// A handle's dot at `at` lies inside the graph's rect, where it is clipped.
bool whole(ImVec2 at, const ui::Rect& r) {
  const float d = NodeGraph::kHandleRadius;
  return at.x - d >= r.x && at.x + d <= r.x + r.w && at.y - d >= r.y && at.y + d <= r.y + r.h;
}

// Inharmonic is the one handle a drag moves by its own travel rather than to the pointer.
bool absolute(Kind k) { return k != Kind::Inharmonic; }

TEST(GraphHandles, ASetDragMovesEveryPlacedHandleWithThePointer) {
  constexpr float kInside = 25.0f, kTravel = 20.0f;
  int checked = 0;
  for (const TypeCase& c : everyType()) {
    LiveGraph g(ui::Rect{20, 20, 420, 240});
    WidgetScript s([&] { g.draw(); });
    g.show(c.body, c.type);
    // A centre low enough that the band above it fits under the axis's top,
    // and a decay that the picture's 0.4 s show whole.
    drumValue(g.sound, c.body ? "res_tone" : "exc1_tone") = 0.3f;
    drumValue(g.sound, c.body ? "res_decay" : "exc1_decay") = 0.2f;
    s.step();
    const ui::Rect p = g.graph.plot();
    const tm::Sound base = g.sound;
    for (int i = 0; i < static_cast<int>(g.graph.handles.size()); ++i) {
      g.sound = base;  // each handle starts from the same picture
      g.relayout();
      const Kind kind = g.handle(i).kind;
      if (!dragged(kind) || !g.graph.handlePoint(i)) continue;
      const int param = g.handle(i).param;
      const std::string what = std::string(c.body ? "body " : "hit ") + std::to_string(c.type) + " " +
                               (g.handle(i).label ? g.handle(i).label : "?");
      const float lo = NodeGraph::horizontal(kind) ? p.x : p.y;
      const float hi = lo + (NodeGraph::horizontal(kind) ? p.w : p.h);
      // A start in the middle of where the handle can go (and well inside
      // the plot), so that a drag either way stays within its range.
      // Wherever a value puts it, its dot shows whole inside the graph.
      int cut = 0;
      const auto placedAt = [&](float u) -> std::optional<float> {
        g.sound.params[static_cast<std::size_t>(param)] = g.handle(i).paramMin + u * (g.handle(i).paramMax - g.handle(i).paramMin);
        g.relayout();
        const std::optional<ImVec2> at = g.graph.handlePoint(i);
        if (at && !whole(*at, g.area)) ++cut;
        return at ? std::optional<float>(along(kind, *at)) : std::nullopt;
      };
      float least = hi, most = lo;
      for (int k = 0; k <= 200; ++k)
        if (const std::optional<float> a = placedAt(static_cast<float>(k) / 200)) {
          least = std::min(least, *a);
          most = std::max(most, *a);
        }
      const float target = std::clamp((least + most) / 2, lo + kInside, hi - kInside);
      std::optional<float> start;
      float best = hi - lo;
      for (int k = 0; k <= 200; ++k) {
        const std::optional<float> a = placedAt(static_cast<float>(k) / 200);
        if (!a || *a < lo + kInside || *a > hi - kInside || std::fabs(*a - target) >= best) continue;
        best = std::fabs(*a - target);
        start = g.sound.params[static_cast<std::size_t>(param)];
      }
      ASSERT_TRUE(start.has_value()) << what << ": no value places it inside the plot";
      EXPECT_EQ(cut, 0) << what << ": its dot is cut by the graph's edge";
      for (float travel : {kTravel, -kTravel}) {
        g.sound.params[static_cast<std::size_t>(param)] = *start;
        g.relayout();
        const ImVec2 from = *g.graph.handlePoint(i);
        const ImVec2 press(std::round(from.x), std::round(from.y));
        const ImVec2 end = NodeGraph::horizontal(kind) ? ImVec2(press.x + travel, press.y) : ImVec2(press.x, press.y + travel);
        g.edited.clear();
        s.drag(press.x, press.y, end.x - press.x, end.y - press.y, 4);
        s.step();
        ASSERT_FALSE(g.edited.empty()) << what;
        EXPECT_EQ(g.edited.back(), param) << what;
        const ImVec2 to = *g.graph.handlePoint(i);
        const float moved = along(kind, to) - along(kind, from);
        EXPECT_GT(moved * travel, 0.0f) << what << ": the pointer went " << travel << ", the handle " << moved;
        if (absolute(kind)) {
          // Under the pointer, or at the end of the handle's reach nearest to it.
          EXPECT_NEAR(along(kind, to), std::clamp(along(kind, end), least, most), 2.0f) << what << " " << travel;
        }
        ++checked;
      }
    }
  }
  EXPECT_GE(checked, 2 * 45) << "every handle of every type, both ways";
}

// The tone tilt's right end is the handle: it rises as the part brightens.
TEST(GraphHandles, TheToneTiltRisesToTheRightAsThePartBrightens) {
  LiveGraph g(ui::Rect{20, 20, 300, 160});
  WidgetScript s([&] { g.draw(); });
  g.show(true, NodeGraph::Shell);
  const int i = testing::handleOfKind(g.graph.handles, Kind::Brightness);
  const ui::Rect b = g.graph.toneBar();
  float previous = b.y + b.h;
  for (float tone : {0.0f, 0.5f, 1.0f}) {
    drumValue(g.sound, "res_tone") = tone;
    g.relayout();
    const float y = g.graph.handlePoint(i)->y;
    EXPECT_LT(y, previous) << tone;
    EXPECT_FLOAT_EQ(y, g.graph.toneTiltEndY(tone));
    previous = y;
  }
  EXPECT_NEAR(previous, b.y + b.h * 0.1f, 1e-3f) << "full brightness: near the bar's top";
}

// The centre frequencies that reach past a graph's own axis stretch it to their range.
TEST(GraphHandles, FrequencyHandlesOutsideTheAxisStretchIt) {
  struct Case {
    TypeCase type;
    float low, high;
  };
  const Case cases[] = {{{false, NodeGraph::Knock}, 40, 2000},      {{false, NodeGraph::NoiseBurst}, 40, 12000},
                        {{false, NodeGraph::Clap}, 40, 6000},       {{false, NodeGraph::Hiss}, 40, 18000},
                        {{true, NodeGraph::SineBody}, 20, 6400},    {{true, NodeGraph::Metal}, 20, 12000}};
  for (const Case& c : cases) {
    LiveGraph g(ui::Rect{20, 20, 300, 160});
    WidgetScript s([&] { g.draw(); });
    g.show(c.type.body, c.type.type);
    EXPECT_FLOAT_EQ(g.graph.lowHz(), c.low) << c.type.type;
    EXPECT_FLOAT_EQ(g.graph.highHz(), c.high) << c.type.type;
  }
  // The hats' 5.5 kHz cutoff sits below the top and stays where it is when pressed.
  LiveGraph g(ui::Rect{20, 20, 300, 160});
  WidgetScript s([&] { g.draw(); });
  g.show(false, NodeGraph::Hiss);
  drumValue(g.sound, "exc1_tone") = (5500.0f - 200.0f) / 17800.0f;
  s.step();
  const int i = testing::handleOfKind(g.graph.handles, Kind::Frequency);
  const ImVec2 at = *g.graph.handlePoint(i);
  EXPECT_GT(at.y, g.graph.plot().y + 10);
  s.click(std::round(at.x), std::round(at.y));
  EXPECT_NEAR(drumValue(g.sound, "exc1_tone") * 17800.0f + 200.0f, 5500.0f, 5500.0f * 0.02f);
}

// What the last paint drew: label against label, label against handle reach.
void expectLabelsClear(const NodeGraph& graph, const std::string& what) {
  const std::vector<ui::Rect>& labels = graph.labelRects();
  for (std::size_t a = 0; a < labels.size(); ++a) {
    EXPECT_TRUE(graph.clearOfHandles(labels[a])) << what << " label " << a;
    for (std::size_t b = a + 1; b < labels.size(); ++b) {
      const ui::Rect& r = labels[a];
      const ui::Rect& o = labels[b];
      EXPECT_FALSE(r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h)
          << what << " labels " << a << " and " << b;
    }
  }
}

TEST(GraphHandles, LabelsCoverNoHandleAndNoOtherLabelOnARoomyOrACrampedGraph) {
  for (const ui::Rect area : {ui::Rect{20, 20, 300, 160}, ui::Rect{20, 20, 150, 40}}) {
    for (const TypeCase& c : everyType()) {
      for (float value : {0.0f, 0.5f, 1.0f}) {
        LiveGraph g(area);
        WidgetScript s([&] { g.draw(); });
        g.show(c.body, c.type);
        // Every tone and aux at one end, the middle or the other moves the handles about.
        for (const char* row : {"tone", "aux1", "aux2"})
          drumValue(g.sound, std::string(c.body ? "res_" : "exc1_") + row) = value;
        s.step();
        expectLabelsClear(g.graph, std::to_string(area.h) + (c.body ? " body " : " hit ") + std::to_string(c.type) +
                                       " at " + std::to_string(value));
      }
    }
  }
  // On a roomy shell body both tone labels and the axis's top show.
  LiveGraph g(ui::Rect{20, 20, 300, 160});
  WidgetScript s([&] { g.draw(); });
  g.show(true, NodeGraph::Shell);
  drumValue(g.sound, "res_tone") = 0.5f;
  s.step();
  EXPECT_EQ(g.graph.labelRects().size(), 3u);
}

// The drive tile sits on the arrow beside the body graph, clear of its right-edge handle.
TEST(GraphHandles, TheDriveBlockSitsBesideTheBodyGraphsLastHandle) {
  for (float scale : {1.0f, 1.5f}) {
    AnatomyView view;
    tm::Sound sound = drumSound();
    drumValue(sound, "res_type") = NodeGraph::SineBody;
    WidgetScript s([&] { view.draw(ui::Rect{10, 10, 760 * scale, 260 * scale}); }, scale);
    for (float tune : {40.0f, 55.0f, 110.0f, 220.0f, 400.0f}) {
      drumValue(sound, "res_tune") = tune;
      view.graphs[AnatomyView::BodyLane].setLayout(drumLayout(sound, true));
      s.step();
      const NodeGraph& body = view.graphs[AnatomyView::BodyLane];
      const int last = static_cast<int>(body.handles.size()) - 1;
      ASSERT_EQ(body.handles[static_cast<std::size_t>(last)].kind, Kind::Frequency);
      const ImVec2 at = *body.handlePoint(last);
      const ui::Rect tile = view.drive.tileRect(view.drive.rect);
      const float reach = NodeGraph::kHandleReach * scale;
      EXPECT_GE(tile.x, at.x + reach) << "scale " << scale << " tune " << tune;
      EXPECT_GE(tile.x, body.rect.x + body.rect.w) << "the tile starts right of the graph";
    }
  }
}

}  // namespace
}  // namespace tavi
