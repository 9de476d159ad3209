// Pictures of the drum anatomy in a real window: every hit and body type's
// graph in one grid, and the whole view with a second hit, LFO chips and the
// ghosts of per-hit variation. The PNGs land under the test output folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/bench/anatomy/anatomy_view.h"
#include "engine/dsp/core/machine_params.h"
#include "engine/dsp/voice/offline_render.h"
#include "tests/editor/bench/anatomy/anatomy_scene.h"
#include "tests/editor/bench/anatomy/drum_layouts.h"
#include "tests/ui/test_window.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tavi {
namespace {

using Kind = NodeGraph::HandleKind;
using testing::drumLayout;
using testing::drumSound;
using testing::drumValue;

using testing::kPreviewRate;
using testing::renderHalf;
const char* const kSlots[] = {"kick hit", "snare hit", "tom body"};

void savePng(const ui::testing::FramePixels& frame, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(TAVI_TEST_OUTPUT_DIR) / (name + ".png");
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(stbi_write_png(path.c_str(), frame.width, frame.height, 4, frame.rgba.data(), frame.width * 4));
}

// A recorded half's stand-in: a decaying noise burst.
std::vector<float> recordedTake(int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames));
  std::uint32_t seed = 1234567u;
  for (int i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(seed >> 8) * 0x1p-23f - 1.0f;
    out[static_cast<std::size_t>(i)] = noise * std::exp(-static_cast<float>(i) / (0.06f * kPreviewRate));
  }
  return out;
}

// A graph of every type, each with its half rendered alone.
struct TypeGrid {
  TypeGrid() {
    for (int t = 0; t < NodeGraph::kHitTypes + NodeGraph::kBodyTypes; ++t) {
      const bool body = t >= NodeGraph::kHitTypes;
      const int type = body ? t - NodeGraph::kHitTypes : t;
      tm::Sound sound = drumSound();
      drumValue(sound, body ? "res_type" : "exc1_type") = static_cast<float>(type);
      drumValue(sound, "exc1_level") = 1.0f;
      drumValue(sound, "exc1_tone") = 0.12f;  // centres low enough for the hit's axis
      drumValue(sound, "exc1_decay") = 0.08f;
      drumValue(sound, "exc1_aux1") = 0.5f;
      drumValue(sound, "exc1_width") = 0.6f;
      drumValue(sound, "res_aux1") = body && type == NodeGraph::Wavetable ? 0.0f : 0.55f;
      drumValue(sound, "res_tone") = 0.6f;
      const bool recorded = body ? type == NodeGraph::RecordedBody : type == NodeGraph::RecordedHit;
      audio[static_cast<std::size_t>(t)] =
          recorded ? recordedTake(static_cast<int>(0.4 * kPreviewRate)) : renderHalf(sound, body);
      const testing::LayoutExtras extras{kSlots, 3, recorded ? 0.25f : 0.0f};
      NodeGraph::Layout layout = drumLayout(sound, body, false, extras);
      // One LFO chip on the length, to see one.
      if (type == 2) {
        NodeGraph::Handle& length =
            layout.handles[static_cast<std::size_t>(testing::handleOfKind(layout.handles, Kind::Length))];
        length.lfoIndex = 0;
        length.hasLfo = 1;
        length.lfoSpan = 0.3f;
      }
      NodeGraph& g = graphs[static_cast<std::size_t>(t)];
      g.setLayout(std::move(layout));
      const std::vector<float>& a = audio[static_cast<std::size_t>(t)];
      g.setSample(a.data(), static_cast<int>(a.size()), static_cast<float>(a.size() / kPreviewRate));
      labels[static_cast<std::size_t>(t)] =
          std::string(body ? "body: " : "hit: ") +
          (body ? tm::param_choices::drumBodyLabels[type] : tm::param_choices::drumExcLabels[type]);
    }
  }
  void draw(ImDrawList* dl) {
    constexpr float w = 232, h = 170, gap = 8;
    for (std::size_t t = 0; t < graphs.size(); ++t) {
      const float x = gap + static_cast<float>(t % 4) * (w + gap);
      const float y = gap + static_cast<float>(t / 4) * (h + 22 + gap);
      ui::drawText(dl, ui::Rect{x, y, w, 16}, labels[t], ui::TextRole::Small, 0xFF8A8870, ui::Align::Start);
      graphs[t].draw(ui::Rect{x, y + 20, w, h});
    }
  }
  std::array<NodeGraph, 16> graphs;
  std::array<std::vector<float>, 16> audio;
  std::array<std::string, 16> labels;
};

TEST(AnatomyWindow, EveryHitAndBodyTypesGraph) {
  ui::testing::TestWindow window(960, 800);
  TAVI_REQUIRE_WINDOW(window);
  TypeGrid grid;
  ui::testing::FramePixels frame;
  for (int i = 0; i < 3; ++i) frame = window.render([&](ImDrawList* dl) { grid.draw(dl); });
  savePng(frame, "anatomy_graph_types");
  // The beater click's curves and handles are drawn in the accent green.
  int green = 0;
  for (int y = 30; y < 190; ++y)
    for (int x = 248; x < 470; ++x) {
      const unsigned char* p = frame.at(x, y);
      if (p[1] > 150 && p[0] < 170 && p[2] < 100) ++green;
    }
  EXPECT_GT(green, 50);
}

TEST(AnatomyWindow, TheViewWithASecondHitChipsAndGhosts) {
  ui::testing::TestWindow window(960, 520);
  TAVI_REQUIRE_WINDOW(window);
  AnatomyView view;
  testing::AnatomyScene drum(view);
  ui::testing::FramePixels frame;
  for (int i = 0; i < 3; ++i) frame = window.render([&](ImDrawList*) { drum.view.draw(ui::Rect{10, 10, 940, 500}); });
  savePng(frame, "anatomy_view");
  // THE DRUM's waveform is drawn in cream inside its box.
  const ui::Rect box = drum.view.drumBox();
  int cream = 0;
  for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.h); ++y)
    for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.w); ++x)
      if (frame.luminance(x, y) > 150) ++cream;
  EXPECT_GT(cream, 200);
}

// The bleed path at full bleed, at 100 % and 150 %: its stroke grows with the
// scale, and its caption keeps a clear row from it.
TEST(AnatomyWindow, TheBleedPathScalesAndItsCaptionStaysClearOfIt) {
  float thickness[2] = {};
  const float scales[2] = {1.0f, 1.5f};
  for (int k = 0; k < 2; ++k) {
    const float s = scales[k];
    SCOPED_TRACE(s);
    ui::testing::TestWindow window(static_cast<int>(960 * s), static_cast<int>(260 * s), s);
    TAVI_REQUIRE_WINDOW(window);
    AnatomyView view;
    view.bleed = 1.0f;
    ui::testing::FramePixels frame;
    for (int i = 0; i < 3; ++i)
      frame = window.render([&](ImDrawList*) { view.draw(ui::Rect{10 * s, 10 * s, 940 * s, 240 * s}); });
    savePng(frame, k == 0 ? "anatomy_bleed" : "anatomy_bleed_scale150");
    const ui::Rect strip = view.bleedStrip();
    const int yb = static_cast<int>(strip.y + strip.h / 2);
    auto green = [&](int x, int y) {
      const unsigned char* p = frame.at(x, y);
      return p[1] > p[0] + 30 && p[1] > 80;
    };
    auto text = [&](int x, int y) {
      const unsigned char* p = frame.at(x, y);
      return !green(x, y) && frame.luminance(x, y) > 40 && std::abs(p[0] - p[1]) < 25;
    };
    // The stroke's rows in a column of the run past the caption.
    const int x0 = static_cast<int>(strip.x + strip.w - 20 * s);
    for (int y = yb - static_cast<int>(8 * s); y <= yb + static_cast<int>(8 * s); ++y) thickness[k] += green(x0, y);
    // Along the caption, no text in the rows of the stroke or next to them.
    std::vector<int> lineRows, textRows;
    for (int y = yb - static_cast<int>(11 * s); y <= yb + static_cast<int>(16 * s); ++y) {
      bool line = false, glyph = false;
      for (int x = static_cast<int>(strip.x + 8 * s); x < static_cast<int>(strip.x + 200 * s); ++x) {
        line = line || green(x, y);
        glyph = glyph || text(x, y);
      }
      if (line) lineRows.push_back(y);
      if (glyph) textRows.push_back(y);
    }
    ASSERT_FALSE(lineRows.empty());
    ASSERT_FALSE(textRows.empty()) << "the caption is drawn";
    for (int t : textRows)
      for (int l : lineRows) EXPECT_GE(std::abs(t - l), 2) << "text row " << t << " touches stroke row " << l;
  }
  EXPECT_GE(thickness[0], 3.0f);
  EXPECT_NEAR(thickness[1], thickness[0] * 1.5f, 1.5f) << "the stroke grows with the scale";
}

}  // namespace
}  // namespace tavi
