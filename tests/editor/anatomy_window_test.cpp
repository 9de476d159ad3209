// Pictures of the drum anatomy in a real window: every hit and body type's
// graph in one grid, and the whole view with a second hit, LFO chips and the
// ghosts of per-hit variation. The PNGs land under the test output folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/bench/anatomy_view.h"
#include "engine/dsp/machine_params.h"
#include "engine/dsp/offline_render.h"
#include "tests/editor/drum_layouts.h"
#include "tests/ui/test_window.h"
#include "ui/draw_primitives.h"
#include "ui/text.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tavi {
namespace {

using Kind = NodeGraph::HandleKind;
using testing::drumLayout;
using testing::drumSound;
using testing::drumValue;

constexpr double kPreviewRate = 22050.0;
const char* const kSlots[] = {"kick hit", "snare hit", "tom body"};

void savePng(const ui::testing::FramePixels& frame, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(TAVI_TEST_OUTPUT_DIR) / (name + ".png");
  // The PNG writer opens a file but makes no folders, so the folder has to exist first.
  std::filesystem::create_directories(path.parent_path());
  // The last argument is the bytes per row, four per pixel: 3840 for a 960 wide frame. A failed
  // assertion returns from this helper only; the calling test is marked failed but runs on.
  ASSERT_TRUE(stbi_write_png(path.c_str(), frame.width, frame.height, 4, frame.rgba.data(), frame.width * 4));
}

// A recorded half's stand-in: a decaying noise burst.
std::vector<float> recordedTake(int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames));
  // A fixed seed gives the same take, and so the same picture, on each run.
  std::uint32_t seed = 1234567u;
  for (int i = 0; i < frames; ++i) {
    // Unsigned arithmetic wraps at 32 bits, which this generator relies on.
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly. Scaled by 2^-23 they run from 0 to
    // just under 2, so the noise lies in -1 up to but not including 1.
    const float noise = static_cast<float>(seed >> 8) * 0x1p-23f - 1.0f;
    // The time constant is 0.06 s, or 1323 frames: the burst is down to about 0.37 there and near
    // 0.001 by the end of an 8820 frame take.
    out[static_cast<std::size_t>(i)] = noise * std::exp(-static_cast<float>(i) / (0.06f * kPreviewRate));
  }
  return out;
}

// The sound with one half at a type and the other half quiet, rendered alone.
std::vector<float> renderHalf(tm::Sound sound, bool body) {
  // The sound came in by value, so muting a half here leaves the caller's sound as it was.
  if (body)
    drumValue(sound, "bleed") = 0.0f;
  else
    drumValue(sound, "res_type") = 0.0f;
  std::vector<float> out;
  tm::renderSoundOffline(sound, nullptr, kPreviewRate, static_cast<int>(0.4 * kPreviewRate), out, 1.0f);
  return out;
}

// Eight hits as per-step randomness would play them.
std::vector<NodeGraph::Variation> ghosts(const NodeGraph::Model& m) {
  std::vector<NodeGraph::Variation> out;
  for (int i = 0; i < 8; ++i) {
    // k runs evenly from -0.5 to 0.5 and is never 0, so no ghost repeats the model exactly. The
    // first has 0.925 of the pitch and 0.75 of the decay, the last 1.075 and 1.25.
    const float k = static_cast<float>(i) / 7.0f - 0.5f;
    // Tone and the two aux values are shifted rather than scaled, so they can leave 0 to 1 and are
    // clamped: a tone of 0.95 would reach 1.05 on the last ghost. Aux1 moves against the others.
    out.push_back({m.pitch * (1.0f + 0.15f * k), std::clamp(m.tone + 0.2f * k, 0.0f, 1.0f),
                   std::clamp(m.aux1 - 0.3f * k, 0.0f, 1.0f), std::clamp(m.aux2 + 0.2f * k, 0.0f, 1.0f),
                   m.decay * (1.0f + 0.5f * k)});
  }
  return out;
}

// A graph of every type, each with its half rendered alone.
struct TypeGrid {
  TypeGrid() {
    // Hits come first and bodies after them; t is the slot in the three arrays, while type counts
    // from 0 again within the bodies.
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
        // This refers into layout.handles, so the chip has to be set before the layout is moved
        // into the graph below.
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
    // Cells step by 240 across and 200 down. The fourth column ends at x 960 and the fourth row at
    // y 798, which just fits the test's 960 by 800 window.
    for (std::size_t t = 0; t < graphs.size(); ++t) {
      const float x = gap + static_cast<float>(t % 4) * (w + gap);
      const float y = gap + static_cast<float>(t / 4) * (h + 22 + gap);
      ui::drawText(dl, ui::Rect{x, y, w, 16}, labels[t], ui::TextRole::Small, 0xFF8A8870, ui::Align::Start);
      graphs[t].draw(ui::Rect{x, y + 20, w, h});
    }
  }
  // Hit and body types together must not exceed 16, or the constructor writes past these arrays.
  std::array<NodeGraph, 16> graphs;
  // The graphs are handed pointers into these buffers, so they are kept here, beside the graphs,
  // and left alone once set.
  std::array<std::vector<float>, 16> audio;
  std::array<std::string, 16> labels;
};

TEST(AnatomyWindow, EveryHitAndBodyTypesGraph) {
  ui::testing::TestWindow window(960, 800);
  TAVI_REQUIRE_WINDOW(window);
  TypeGrid grid;
  ui::testing::FramePixels frame;
  // Each pass overwrites the frame, so the picture and the count below use the third one.
  for (int i = 0; i < 3; ++i) frame = window.render([&](ImDrawList* dl) { grid.draw(dl); });
  savePng(frame, "anatomy_graph_types");
  // The beater click's curves and handles are drawn in the accent green.
  int green = 0;
  // The scan stays inside the second cell's graph, which covers x 248 to 480 and y 28 to 198.
  // Changing the grid's sizes or the order of types means moving these bounds.
  for (int y = 30; y < 190; ++y)
    for (int x = 248; x < 470; ++x) {
      const unsigned char* p = frame.at(x, y);
      // Strong green with limited red and little blue: white, grey and cream pixels fail on their
      // blue.
      if (p[1] > 150 && p[0] < 170 && p[2] < 100) ++green;
    }
  EXPECT_GT(green, 50);
}

// The whole view as the bench shows a drum with a second hit.
struct DrumView {
  DrumView() {
    sound = drumSound();
    drumValue(sound, "exc1_type") = NodeGraph::Knock;
    drumValue(sound, "exc1_aux1") = 0.5f;
    drumValue(sound, "exc1_decay") = 0.12f;
    drumValue(sound, "exc2_type") = NodeGraph::NoiseBurst;
    drumValue(sound, "exc2_level") = 0.6f;
    drumValue(sound, "exc2_tone") = 0.1f;
    drumValue(sound, "exc2_decay") = 0.05f;
    drumValue(sound, "res_type") = NodeGraph::SineBody;
    drumValue(sound, "res_tone") = 0.3f;
    drumValue(sound, "dist_amt") = 0.45f;
    drumValue(sound, "bleed") = 0.55f;
    view.hasSecondHit = true;
    view.browsers[0].title = "HIT 1";
    view.browsers[1].title = "HIT 2";
    // These repeat the sound's bleed and dist_amt by hand; change them together, or the view shows
    // other amounts than the rendered drum has.
    view.bleed = 0.55f;
    view.bodyLevel = 0.9f;
    view.drive.drive = 0.45f;
    // An empty handler still counts: the drum's box has its direction arrow only while this
    // callback is set.
    view.onReverseChanged = [](bool) {};
    view.onBleedChanged = [](float) {};
    view.onBodyLevelChanged = [](float) {};
    // The whole drum gets 0.6 s, 13230 frames, against 0.4 s for a half.
    tm::renderSoundOffline(sound, nullptr, kPreviewRate, static_cast<int>(0.6 * kPreviewRate), drum, 1.0f);
    view.setDrumWave(drum.data(), static_cast<int>(drum.size()));

    const char* typeIds[3] = {"exc1_type", "exc2_type", "res_type"};
    // 0 is the first hit, 1 the second and 2 the body, the order shared by typeIds, the graphs,
    // the browsers and the halves.
    for (int half = 0; half < 3; ++half) {
      const bool body = half == 2;
      NodeGraph::Layout layout = drumLayout(sound, body, half == 1);
      for (NodeGraph::Handle& h : layout.handles) {
        if (h.kind == Kind::Length) {
          // The first hit and the body share LFO 0 and the second hit has LFO 1. Shape, trigger
          // and sync vary too, so the three chips differ.
          h.lfoIndex = half == 1 ? 1 : 0;
          h.hasLfo = 1;
          h.lfoSpan = 0.4f;
          h.lfoShape = static_cast<std::uint32_t>(half * 2);
          h.lfoTrigger = half;
          h.lfoSync = half == 0;
        }
        if (h.kind == Kind::Drop) {
          h.hasEnvelope = 1;
          h.envelopeExcursion = 0.3f;
          h.hasMacro = 1;
        }
      }
      // Copied out first, because the ghosts need the model after the layout has been moved away.
      const NodeGraph::Model model = layout.model;
      NodeGraph& g = view.graphs[static_cast<std::size_t>(half)];
      g.setLayout(std::move(layout));
      // The second hit gets neither ghosts nor breathing, so one picture holds graphs with and
      // without them.
      if (half != 1) g.setVariations(ghosts(model));
      g.breatheEnabled = half != 1;
      halves[static_cast<std::size_t>(half)] = renderHalf(sound, body);
      const std::vector<float>& a = halves[static_cast<std::size_t>(half)];
      g.setSample(a.data(), static_cast<int>(a.size()), static_cast<float>(a.size() / kPreviewRate));

      HalfBrowser& b = view.browsers[static_cast<std::size_t>(half)];
      ParamWidget::ParamRecord r;
      r.paramIndex = testing::drumParam(typeIds[half]);
      r.info = tm::paramInfoAt(tm::MachineKind::Drum, r.paramIndex);
      r.value = sound.params[static_cast<std::size_t>(r.paramIndex)];
      b.setParams({r});
      // The lock value is written for all three browsers, but only the first hit's is flagged as
      // locked.
      b.overlays[0].hasLock = half == 0;
      b.overlays[0].lock = 3.0f;
      b.setPreview(a.data(), static_cast<int>(a.size()));
    }
  }
  tm::Sound sound;
  AnatomyView view;
  // The view draws from this buffer and the halves, so they must outlive its last draw and not be
  // resized after the constructor.
  std::vector<float> drum;
  std::array<std::vector<float>, 3> halves;
};

TEST(AnatomyWindow, TheViewWithASecondHitChipsAndGhosts) {
  ui::testing::TestWindow window(960, 520);
  TAVI_REQUIRE_WINDOW(window);
  DrumView drum;
  ui::testing::FramePixels frame;
  for (int i = 0; i < 3; ++i) frame = window.render([&](ImDrawList*) { drum.view.draw(ui::Rect{10, 10, 940, 500}); });
  savePng(frame, "anatomy_view");
  // THE DRUM's waveform is drawn in cream inside its box.
  const ui::Rect box = drum.view.drumBox();
  int cream = 0;
  for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.h); ++y)
    for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.w); ++x)
      if (frame.luminance(x, y) > 150) ++cream;
  // A low floor: it shows that something light was painted in the box, not that the wave has the
  // right shape.
  EXPECT_GT(cream, 200);
}

}  // namespace
}  // namespace tavi
