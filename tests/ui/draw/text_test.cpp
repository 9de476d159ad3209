/*
 * Tests text in two ways. The headless tests measure and fit strings inside a frame and compare
 * widths, byte lengths and vertex counts. The window tests render text, read the pixels back and
 * find the bounds of the bright ones, which they compare with the measured width, the box or a
 * reference rendering. Measuring depends on the current UI context and its scale, so the calls are
 * made inside a frame or render callback.
 */
#include "ui/draw/text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/headless_ui.h"
#include "tests/ui/test_window.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"

namespace tavi::ui {
namespace {

using testing::FramePixels;
using testing::HeadlessUi;
using testing::TestWindow;

// Reads the current context, so the font belongs to whichever UI is current at the time of the
// call.
ImFont* face(FontRole role) { return fontFor(context()->fonts, role); }

// ---------------------------------------------------------------------------
// Measuring and fitting, without a window

TEST(Text, EmptyTextMeasuresZeroAndDrawsNothing) {
  HeadlessUi h;
  h.frame([&] {
    EXPECT_EQ(measureText("", TextRole::Body).x, 0.0f);
    EXPECT_EQ(measureText("", TextRole::Title).x, 0.0f);
    // Only the width is zero: an empty string still has the height of its role, so a layout keeps
    // its line.
    EXPECT_EQ(measureText("", TextRole::Body).y, 12.0f);
    ImDrawList* dl = h.drawList();
    int before = dl->VtxBuffer.Size;
    drawText(dl, Rect{0, 0, 100, 20}, "", TextRole::Title, 0xFFFFFFFF, Align::Centre);
    drawTextAt(dl, ImVec2(0, 0), "", TextRole::Body, 0xFFFFFFFF);
    EXPECT_EQ(dl->VtxBuffer.Size, before);
  });
}

// The three bytes E2 80 A6 are the UTF-8 ellipsis. A cut label has to leave room for it, so the
// width of the ellipsis plus "K" keeps exactly one character. Empty text is never reported as cut,
// even at width 0.
TEST(Text, FitKeepsTextWithinHalfAPixelAndCutsWholeCharactersOtherwise) {
  HeadlessUi h;
  h.frame([&] {
    const std::string label = "Kick drum";
    float full = measureText(label, TextRole::Body).x;
    float ellipsis = measureText("\xE2\x80\xA6", TextRole::Body).x;
    struct Case {
      std::string text;
      float width;
      std::size_t length;
      bool cut;
    };
    const Case cases[] = {
        {label, full + 10, label.size(), false},
        {label, full - 0.4f, label.size(), false},  // within half a pixel counts as fitting
        {label, ellipsis + measureText("K", TextRole::Body).x, 1, true},
        {label, ellipsis * 0.5f, 0, true},  // not even one character beside the ellipsis
        {label, 0, 0, true},
        {"", 0, 0, false},
    };
    for (const Case& c : cases) {
      TextFit fit = fitText(c.text, TextRole::Body, c.width);
      EXPECT_EQ(fit.length, c.length) << c.text << " in " << c.width;
      EXPECT_EQ(fit.cut, c.cut) << c.text << " in " << c.width;
    }
    // Whatever the width, the kept prefix and the ellipsis fit it.
    for (float width = 10; width < full; width += 3) {
      TextFit fit = fitText(label, TextRole::Body, width);
      ASSERT_TRUE(fit.cut);
      // The small slack absorbs float rounding, since the prefix and the ellipsis are measured
      // separately and then added.
      EXPECT_LE(measureText(label.substr(0, fit.length), TextRole::Body).x + ellipsis, width + 1e-3f) << width;
    }
  });
}

// The text literal is split into pieces because a hex escape swallows every hex digit after it,
// and b, c and d are hex digits.
TEST(Text, MultiByteCharactersAreNeverSplit) {
  HeadlessUi h;
  h.frame([&] {
    // Two-, three- and four-byte characters between ASCII letters.
    const std::string text =
        "a\xC3\xA9"
        "b\xE2\x82\xAC"
        "c\xF0\x9F\x8E\xB5"
        "d\xC3\xA9\xC3\xA9";
    // Byte offsets where a character starts, plus the end of the text. For example, the three-byte
    // character after "b" fills bytes 4 to 6, so 5 and 6 are missing here and 7 is the next valid
    // cut.
    const std::size_t boundaries[] = {0, 1, 3, 4, 7, 8, 12, 13, 15, 17};
    float full = measureText(text, TextRole::Title).x;
    for (float width = 0; width < full + 2; width += 0.5f) {
      for (TextRole role : {TextRole::Body, TextRole::Title}) {
        TextFit fit = fitText(text, role, width);
        EXPECT_NE(std::find(std::begin(boundaries), std::end(boundaries), fit.length), std::end(boundaries))
            << "cut inside a character at " << fit.length << " for width " << width;
      }
    }
    // A character that runs past the end of the text is cut at the end, not read beyond it.
    EXPECT_EQ(fitText("ab\xE2\x82", TextRole::Title, 1000).length, 4u);
  });
}

TEST(Text, UpperCaseRolesCapitaliseAsciiOnly) {
  HeadlessUi h;
  h.frame([&] {
    EXPECT_EQ(measureText("panel title", TextRole::Title).x, measureText("PANEL TITLE", TextRole::Title).x);
    // The body role leaves the case alone, so the two spellings differ in width. This also shows
    // that the equality above is not a property of the font.
    EXPECT_NE(measureText("panel title", TextRole::Body).x, measureText("PANEL TITLE", TextRole::Body).x);
    // Accented lower-case letters are left alone: "é" does not become "É".
    float spacing = 1.1f;
    // The expected width comes from the unchanged letter. With a single character there is no gap,
    // so the spacing adds nothing.
    EXPECT_FLOAT_EQ(measureText("\xC3\xA9", TextRole::Title).x,
                    spacedTextWidth(face(FontRole::Bold), 14, "\xC3\xA9", spacing));
    EXPECT_NE(measureText("\xC3\xA9", TextRole::Title).x, measureText("\xC3\x89", TextRole::Title).x);
  });
}

// "MIXÉ" has four characters in five bytes, so it gets three gaps, or 3.3 pixels. Counting bytes
// instead would give 4.4.
TEST(Text, LetterSpacingAddsOneGapBetweenEachPairOfCharacters) {
  HeadlessUi h;
  h.frame([&] {
    ImFont* bold = face(FontRole::Bold);
    float glyphs = 0;
    for (const char* c : {"M", "I", "X", "\xC3\x89"}) glyphs += spacedTextWidth(bold, 14, c, 0);
    EXPECT_NEAR(spacedTextWidth(bold, 14, "MIX\xC3\x89", 1.1f), glyphs + 3 * 1.1f, 1e-3f);
    // The title role capitalises "mix" first, which is why the sum of the capital glyphs applies
    // here too.
    EXPECT_NEAR(measureText("mix\xC3\x89", TextRole::Title).x, glyphs + 3 * 1.1f, 1e-3f);
    EXPECT_EQ(spacedTextWidth(bold, 14, "", 1.1f), 0.0f);
  });
}

TEST(Text, SizesFollowTheScale) {
  HeadlessUi one(1.0f), two(2.0f);
  ImVec2 at1, at2, pushed;
  {
    // Two UIs exist at once, so each must be made current before its own frame measures anything.
    ContextScope s(one.ui);
    one.frame([&] { at1 = measureText("Tempo 120", TextRole::Display); });
  }
  {
    ContextScope s(two.ui);
    two.frame([&] {
      at2 = measureText("Tempo 120", TextRole::Display);
      // The pushed factor multiplies the scale already in force: 2 * 0.5 = 1, so the width should
      // match the first UI's. The matching pop keeps the stack balanced within the frame.
      pushScale(0.5f);
      pushed = measureText("Tempo 120", TextRole::Display);
      popScale();
    });
  }
  EXPECT_EQ(at1.y, 22.0f);
  EXPECT_EQ(at2.y, 44.0f);
  EXPECT_NEAR(at2.x, 2 * at1.x, 0.02f * at1.x);
  EXPECT_NEAR(pushed.x, at1.x, 0.02f * at1.x);
}

TEST(Text, RoleFontPushesTheFaceAtTheScaledSize) {
  HeadlessUi h(1.5f);
  h.frame([&] {
    RoleFont font(TextRole::Readout);
    EXPECT_EQ(ImGui::GetFont(), face(FontRole::MonoBold));
    // The readout size is 20 units, and 20 * 1.5 = 30.
    EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 30.0f);
  });
}

// ---------------------------------------------------------------------------
// Rendered text, read back from a window

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

struct Ink {
  // The bounds start inside out, so the first bright pixel sets all four. Until then the width and
  // height are meaningless, so check any() first.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool any() const { return right >= 0; }
  // Both edges are inclusive: left 10 and right 14 give a width of 5.
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// Scans from x0, y0 up to but not including x1, y1; a negative end means the frame's own edge. The
// luminance threshold leaves out the dark background and the faintest anti-aliased pixels.
Ink inkOf(const FramePixels& frame, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = frame.width;
  if (y1 < 0) y1 = frame.height;
  Ink ink;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (frame.luminance(x, y) > 80) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

TEST(TextWindow, EachRoleDrawsInItsFaceAndSize) {
  TestWindow window(400, 120);
  TAVI_REQUIRE_WINDOW(window);
  const char* sample = "Hamburgefonts 42";
  for (std::uint32_t role = 0; role <= 8; ++role) {
    TextStyle style = textStyle(static_cast<TextRole>(role));
    // The reference is drawn with the low-level call, so the capitals and spacing that the role
    // would apply are passed in by hand.
    std::string shown = style.upperCase ? "HAMBURGEFONTS 42" : sample;
    float measured = 0;
    FramePixels drawn = window.render([&](ImDrawList* dl) {
      drawTextAt(dl, ImVec2(10, 10), sample, static_cast<TextRole>(role), kWhite);
      // Measured inside the callback, where the window's context and scale apply.
      measured = measureText(sample, static_cast<TextRole>(role)).x;
    });
    FramePixels expected = window.render([&](ImDrawList* dl) {
      drawSpacedText(dl, face(style.font), style.size, ImVec2(10, 10), shown, style.letterSpacing, IM_COL32_WHITE);
    });
    // A neighbouring face or size must not pass for the right one.
    FontRole otherFace = style.font == FontRole::Regular ? FontRole::Bold : FontRole::Regular;
    FramePixels wrongFace = window.render([&](ImDrawList* dl) {
      drawSpacedText(dl, face(otherFace), style.size, ImVec2(10, 10), shown, style.letterSpacing, IM_COL32_WHITE);
    });
    FramePixels wrongSize = window.render([&](ImDrawList* dl) {
      drawSpacedText(dl, face(style.font), style.size + 1, ImVec2(10, 10), shown, style.letterSpacing, IM_COL32_WHITE);
    });
    EXPECT_EQ(drawn.rgba, expected.rgba) << "role " << role;
    EXPECT_NE(drawn.rgba, wrongFace.rgba) << "role " << role;
    EXPECT_NE(drawn.rgba, wrongSize.rgba) << "role " << role;
    // Ascender to descender, or cap height in capitals, is most of the size.
    Ink ink = inkOf(drawn);
    ASSERT_TRUE(ink.any()) << "role " << role;
    // For a 14-pixel role this means between 9 and 14 rows of ink.
    EXPECT_GE(ink.height(), style.size * 0.6f) << "role " << role;
    EXPECT_LE(ink.height(), style.size * 1.0f) << "role " << role;
    EXPECT_NEAR(ink.width(), measured, 3.0f) << "role " << role;
    testing::savePngOnFailure(drawn, "text_role_" + std::to_string(role));
  }
}

TEST(TextWindow, AnEllipsisedLabelStaysInsideItsBox) {
  TestWindow window(300, 80);
  TAVI_REQUIRE_WINDOW(window);
  const Rect box{20, 20, 120, 30};
  const char* label = "Very long sample name that cannot fit.wav";
  FramePixels frame = window.render([&](ImDrawList* dl) {
    // All three alignments are drawn over one another, so the ink bounds are their union and a
    // single one leaving the box fails the test.
    for (Align align : {Align::Start, Align::Centre, Align::End})
      drawText(dl, box, label, TextRole::Body, kWhite, align);
  });
  Ink ink = inkOf(frame);
  ASSERT_TRUE(ink.any());
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.right, 140);
  EXPECT_GT(ink.right, 125);  // the cut label uses the room it has
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 50);
  testing::savePngOnFailure(frame, "text_ellipsis");
}

TEST(TextWindow, DrawnSizesDoubleAtTwiceTheScale) {
  Ink at[2];
  float strokes[2];
  for (int i = 0; i < 2; ++i) {
    TestWindow window(500, 160, i == 0 ? 1.0f : 2.0f);
    TAVI_REQUIRE_WINDOW(window);
    FramePixels frame = window.render([&](ImDrawList* dl) {
      drawTextAt(dl, ImVec2(10, 10), "Tavimorra", TextRole::Body, kWhite);
      // The rectangle is given in pixels and stays put at both scales, while its stroke width of 1
      // is expected to follow the scale.
      strokeRect(dl, Rect{10, 100, 200, 40}, kWhite, 0, 1);
    });
    // Stops at y = 90, so the outline that starts at 100 does not count as text.
    at[i] = inkOf(frame, 0, 0, 500, 90);
    // Light summed down a column through the outline's top edge: its thickness
    // in pixels, however anti-aliasing spreads it.
    strokes[i] = 0;
    // Subtracts 20 for the background and divides by the remaining 235, so a white pixel counts as
    // 1 and one at 137.5 as 0.5. The rows from 95 to 124 cross the top edge at 100 but not the
    // bottom edge at 140.
    for (int y = 95; y < 125; ++y) strokes[i] += std::max(frame.luminance(100, y) - 20.0f, 0.0f) / 235.0f;
    testing::savePngOnFailure(frame, "text_scale_" + std::to_string(i + 1));
  }
  // Both must contain ink before their widths and heights mean anything.
  ASSERT_TRUE(at[0].any() && at[1].any());
  EXPECT_NEAR(at[1].width(), 2.0 * at[0].width(), 3.0);
  EXPECT_NEAR(at[1].height(), 2.0 * at[0].height(), 2.0);
  EXPECT_NEAR(strokes[0], 1.0f, 0.2f);
  EXPECT_NEAR(strokes[1], 2.0f, 0.3f);
}

}  // namespace
}  // namespace tavi::ui
