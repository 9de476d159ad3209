/*
 * Runs header glyph painters in headless frames and checks the vertices they leave in the draw
 * list rather than finished pixels. Each test goes through paint(), which calls one painter and
 * measures what was added, then compares the bounding box or the vertex colours with the rect and
 * colour it passed in.
 */
#include "ui/header/chrome_glyphs.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/headless_ui.h"
#include "ui/colour.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;

struct Painted {
  std::vector<ImDrawVert> vertices;
  // The box starts inverted so that the first vertex sets all four sides; a painter that adds
  // nothing leaves it inverted.
  ImVec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
};

// Runs a painter into a fresh frame and collects what it added.
Painted paint(HeadlessUi& h, const GlyphPainter& glyph, const Rect& r, unsigned colour) {
  Painted out;
  h.frame([&] {
    ImDrawList* dl = h.drawList();
    // The frame may already have put vertices in this list, so only those from this index on count
    // as the glyph's.
    int before = dl->VtxBuffer.Size;
    glyph(dl, r, colour);
    for (int i = before; i < dl->VtxBuffer.Size; ++i) {
      const ImDrawVert& v = dl->VtxBuffer[i];
      out.vertices.push_back(v);
      out.min = ImVec2(std::min(out.min.x, v.pos.x), std::min(out.min.y, v.pos.y));
      out.max = ImVec2(std::max(out.max.x, v.pos.x), std::max(out.max.y, v.pos.y));
    }
  });
  return out;
}

TEST(ChromeGlyphs, EveryGlyphDrawsInsideItsRect) {
  HeadlessUi h;
  struct Case {
    const char* name;
    GlyphPainter glyph;
  };
  const Case cases[] = {
      {"menu", paintMenu},
      {"play", paintPlay},
      {"pause", paintPause},
      {"rewind", paintRewind},
      {"record", paintRecord(false)},
      {"loop", paintLoop},
      {"undo", paintUndo},
      {"redo", paintRedo},
      {"chevronLeft", paintChevronLeft},
      {"chevronRight", paintChevronRight},
      {"save", paintSave},
      {"close", paintClose},
      {"maximise", paintMaximise},
      {"restore", paintRestore},
      {"minimise", paintMinimise},
  };
  const Rect r{100, 200, 40, 40};
  // Strokes on the rect's edge spill by half their width plus the
  // anti-aliasing fringe.
  constexpr float spill = 2.0f;
  for (const Case& c : cases) {
    Painted p = paint(h, c.glyph, r, 0xFF00FF00u);
    ASSERT_FALSE(p.vertices.empty()) << c.name;
    // For this rect the vertices may reach from 98 to 142 across and from 198 to 242 down.
    EXPECT_GE(p.min.x, r.x - spill) << c.name;
    EXPECT_GE(p.min.y, r.y - spill) << c.name;
    EXPECT_LE(p.max.x, r.x + r.w + spill) << c.name;
    EXPECT_LE(p.max.y, r.y + r.h + spill) << c.name;
  }
}

TEST(ChromeGlyphs, UndoAndRedoAreMirrorImages) {
  HeadlessUi h;
  const Rect r{100, 100, 40, 40};
  Painted undo = paint(h, paintUndo, r, 0xFFFFFFFFu);
  Painted redo = paint(h, paintRedo, r, 0xFFFFFFFFu);
  float centre = r.x + r.w * 0.5f;
  // The centre is at 120, so an undo arrow that begins at 108 needs a redo arrow that ends at 132,
  // give or take half a pixel.
  EXPECT_NEAR(centre - undo.min.x, redo.max.x - centre, 0.5f);
  EXPECT_NEAR(undo.min.y, redo.min.y, 0.5f);
  EXPECT_NEAR(undo.max.y, redo.max.y, 0.5f);
}

TEST(ChromeGlyphs, RecordDotIsOurRedWhileRecordingElseTheGivenColour) {
  HeadlessUi h;
  const Rect r{0, 0, 40, 40};
  const unsigned given = 0xFF112233u;  // already in draw-list order
  for (bool recording : {true, false}) {
    // The red is written in another byte order and has to be converted, while the given colour
    // must come through unchanged.
    unsigned want = recording ? toDrawColour(0xFFC84830u) : given;
    Painted p = paint(h, paintRecord(recording), r, given);
    ASSERT_FALSE(p.vertices.empty());
    // Alpha is masked out because anti-aliased fringe vertices keep the colour but fade to
    // transparent.
    for (const ImDrawVert& v : p.vertices) EXPECT_EQ(v.col & 0x00FFFFFFu, want & 0x00FFFFFFu) << recording;
    // Radius 0.17 of the width, around the centre.
    EXPECT_NEAR(p.max.x - p.min.x, 2 * 0.17f * r.w, 1.5f);
  }
}

}  // namespace
}  // namespace tavi::ui
