// Every widget kind in each of its states, rendered in a real window and kept
// as widget_gallery.png in the test output folder for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/ui/test_param.h"
#include "tests/ui/test_window.h"
#include "ui/colour.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/popups/menus.h"
#include "ui/popups/number_entry_popup.h"
#include "ui/popups/popups.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/curve_preview.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/lists.h"
#include "ui/widgets/panels.h"
#include "ui/widgets/param_drag.h"
#include "ui/widgets/text_field.h"
#include "ui/widgets/waveform_view.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tavi::ui {
namespace {

using testing::FramePixels;
using testing::RecordingParam;
using testing::TestWindow;

// The size of the window and of each captured sheet. The row length used when the sheets are
// stacked depends on it.
constexpr int kWidth = 1280;
constexpr int kHeight = 760;

void caption(ImDrawList* dl, float x, float y, const char* text) {
  drawTextAt(dl, ImVec2(x, y), text, TextRole::Caption, 0xFF8A8870);
}

// Builds a spec in a single expression, so the parameters below can be set up in their member
// initialisers.
ParamSpec spec(float lo, float hi, UnitKind unit, bool integer = false, const char* unitText = "") {
  ParamSpec s;
  s.min = lo;
  s.max = hi;
  s.unit = unit;
  s.integer = integer;
  s.unitText = unitText;
  return s;
}

// Has the shape of a GlyphPainter, so it can be handed to iconButton. The colour goes to the draw
// list as it comes and must already be in ImGui's packed order.
void crossGlyph(ImDrawList* dl, const Rect& r, unsigned colour) {
  dl->AddLine(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), colour, 1.5f);
  dl->AddLine(ImVec2(r.x + r.w, r.y), ImVec2(r.x, r.y + r.h), colour, 1.5f);
}

// The parts of the gallery that keep state across its frames.
struct Gallery {
  std::vector<float> samples;
  WaveformPeaks peaks;
  CurvePreview curve;
  // Set up through a lambda because the curve is not among the arguments of spec.
  RecordingParam cutoff{[] {
                          ParamSpec s = spec(20, 20000, UnitKind::Frequency);
                          s.curve = Curve::Exponential;
                          return s;
                        }(),
                        1500.0f};
  RecordingParam mix{spec(0, 100, UnitKind::Custom, true, "%"), 62.0f};
  RecordingParam tempo{spec(40, 240, UnitKind::Number, true), 120.0f};
  // Used twice: by the read-only drag field and by the number entry opened beside it.
  RecordingParam decay{spec(0, 10, UnitKind::Time), 0.25f};
  std::string name = "Kick 01";
  // Left empty so that the search field shows its placeholder.
  std::string empty;
  // Shared by the mono and the focused field, so typing into one would change the other.
  std::string text = "Dusty kit";
  bool toggleOn = true, toggleOff = false;
  int selectedRow = 2;
  // Set by the test's loop. Popups and the keyboard focus are requested only in the first frames,
  // so a Gallery drawn without advancing it would request them again each time.
  int frame = 0;
  std::vector<MenuItem> menu;

  Gallery() {
    // One second at 48 kHz, which matches the axes of 0 to 1 s in views.
    samples.resize(48000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      float t = static_cast<float>(i) / 48000.0f;
      // A decaying 110 Hz tone whose pitch starts about three times higher and falls quickly.
      samples[i] = std::exp(-6.0f * t) * std::sin(2.0f * 3.14159265f * 110.0f * t * (1.0f + 2.0f * std::exp(-30 * t)));
    }
    peaks = WaveformPeaks(samples, 48000.0);
    for (int i = 0; i < CurvePreview::kPoints; ++i) {
      float x = static_cast<float>(i) / 96.0f;
      // Falls from 1 at the first point to -1 at i = 96, so the tile shows both signs.
      curve.values[static_cast<std::size_t>(i)] = 1.0f - 2.0f * x * x;
    }
    curve.valid = true;
    MenuItem heading;
    heading.kind = MenuItemKind::Heading;
    heading.label = "Kit";
    MenuItem separator;
    separator.kind = MenuItemKind::Separator;
    MenuItem columnBreak;
    columnBreak.kind = MenuItemKind::ColumnBreak;
    MenuItem help;
    help.kind = MenuItemKind::Heading;
    help.label = "Help";
    // The two flags of an entry are checked, then enabled: "Save" is the disabled one and "Show
    // tooltips" the checked one. "Recent" takes a list of entries instead and becomes a submenu.
    // Entries after the column break go into the second column.
    menu = {
        heading,
        MenuItem("New kit", 1, false, true, "Ctrl+N"),
        MenuItem("Open kit...", 2, false, true, "Ctrl+O"),
        MenuItem("Save", 3, false, false, "Ctrl+S"),
        separator,
        MenuItem("Recent", {MenuItem("dusty.tavi", 10, false, true, ""), MenuItem("bright.tavi", 11, false, true, "")}),
        columnBreak,
        help,
        MenuItem("Show tooltips", 4, true, true, ""),
        MenuItem("Shortcuts", 5, false, true, "F1")};
  }

  // Panels, buttons in every kind and state, drag fields, text fields.
  void controls(ImDrawList* dl) {
    {
      Panel panel(Rect{10, 10, 300, 150}, "Skinned panel", false);
      caption(dl, panel.content.x, panel.content.y, "content area");
    }
    {
      Panel panel(Rect{10, 170, 300, 100}, "", true);
      caption(dl, panel.content.x, panel.content.y, "flat panel, no title");
      // Set between the caption and the button, so only the button fades when the panel closes.
      panel.dimFrom = dl->VtxBuffer.Size;
      ButtonStyle accent;
      accent.kind = ButtonKind::Accent;
      button("dimmed", Rect{panel.content.x, panel.content.y + 20, 120, 24}, "Faded", accent);
    }

    // The order must match the values of ButtonKind, since the loop index is cast to it.
    const char* kinds[] = {"Plain", "Accent", "Danger"};
    // These names are tied to the numbers compared in the inner loop: 1 hovered, 2 held, 3
    // selected, 4 disabled.
    const char* states[] = {"normal", "hovered", "held", "selected", "disabled"};
    for (int k = 0; k < 3; ++k) {
      caption(dl, 330, 30.0f + k * 34 + 6, kinds[k]);
      for (int st = 0; st < 5; ++st) {
        if (k == 0) caption(dl, 390.0f + st * 84, 10, states[st]);
        ButtonStyle style;
        style.kind = static_cast<ButtonKind>(k);
        style.disabled = st == 4;
        ButtonState state{false, st == 1, st == 2};
        // Painted from a state made up here, so hovered and held buttons show without a pointer.
        // The pixel checks at the end of the test rely on these positions: 84 px from one state to
        // the next and 34 px from one kind to the next.
        paintButton(Rect{390.0f + st * 84, 30.0f + k * 34, 76, 24}, "Button", st == 3, state, style);
      }
    }
    ButtonStyle compact;
    compact.compact = true;
    caption(dl, 330, 140, "compact");
    button("compact", Rect{390, 134, 44, 18}, "C", compact);
    toggleButton("toggleOn", Rect{450, 130, 90, 24}, "On", &toggleOn, ButtonStyle{});
    toggleButton("toggleOff", Rect{546, 130, 90, 24}, "Off", &toggleOff, ButtonStyle{});
    GlyphPainter cross = crossGlyph;
    iconButton("icon", Rect{646, 130, 24, 24}, cross, "Close", false, ButtonStyle{});
    iconButton("iconSel", Rect{676, 130, 24, 24}, cross, "Close", true, ButtonStyle{});

    caption(dl, 330, 172, "parameter drag fields: plain, labelled, large, large flat, read-only");
    paramDrag("cutoff", Rect{330, 190, 64, 24}, cutoff, ParamDragStyle{});
    ParamDragStyle labelled;
    labelled.label = "MIX";
    paramDrag("mix", Rect{404, 184, 64, 40}, mix, labelled);
    ParamDragStyle large;
    large.large = true;
    large.label = "BPM";
    paramDrag("tempo", Rect{478, 184, 92, 36}, tempo, large);
    // Changed only after the first large field is drawn. The two fields share the tempo parameter
    // but have ids of their own.
    large.flat = true;
    paramDrag("tempoFlat", Rect{580, 189, 92, 26}, tempo, large);
    ParamDragStyle readOnly;
    readOnly.readOnly = true;
    paramDrag("decay", Rect{682, 190, 64, 24}, decay, readOnly);
    caption(dl, 760, 196, "number entry:");
    // Opened once, then drawn by the call below in each frame.
    if (frame == 0) openNumberEntry("entry", ImVec2(880, 180), decay);
    numberEntry("entry", decay);

    caption(dl, 330, 236, "text fields: text, placeholder, mono, compact numeric, focused");
    textField("name", Rect{330, 252, 140, 24}, &name, TextFieldStyle{});
    TextFieldStyle hinted;
    hinted.placeholder = "Search samples";
    textField("search", Rect{480, 252, 140, 24}, &empty, hinted);
    TextFieldStyle mono;
    mono.mono = true;
    textField("mono", Rect{630, 252, 140, 24}, &text, mono);
    TextFieldStyle small;
    small.compact = true;
    small.numeric = true;
    // Made anew in each frame, so unlike the members it would not keep an edit.
    std::string number = "120.5";
    textField("numeric", Rect{780, 255, 100, 18}, &number, small);
    // Applies to the next widget, so it has to stand directly before the focused field.
    if (frame < 2) ImGui::SetKeyboardFocusHere();
    textField("focused", Rect{890, 252, 140, 24}, &text, TextFieldStyle{});
  }

  // Waveforms, curve tiles, a row list and a scroll area.
  void views(ImDrawList* dl) {
    caption(dl, 10, 290, "waveform: columns, band with envelope, zoomed in to the samples");
    Rect columns{10, 306, 400, 100}, band{420, 306, 400, 100}, zoomed{830, 306, 400, 100};
    for (const Rect& r : {columns, band, zoomed}) fillRect(dl, r, 0xFF141B0E, 4);
    WaveformStyle style;
    // The axis takes its pixels from the rectangle, which keeps both aligned. Here 48000 samples
    // over 400 px make 120 a pixel, enough for columns.
    drawWaveform(dl, columns, TimeAxis{0, 0.0f, 1.0f, columns.x, columns.x + columns.w}, peaks, style);
    WaveformStyle bandStyle;
    bandStyle.mode = WaveformMode::Band;
    bandStyle.colour = 0xFFE0B050;
    // Held at zero, so times past one second do not turn the envelope negative.
    bandStyle.envelope = [](double t) { return static_cast<float>(std::max(0.0, 1.0 - t)); };
    drawWaveform(dl, band, TimeAxis{0, 0.0f, 1.0f, band.x, band.x + band.w}, peaks, bandStyle);
    // Four milliseconds are 192 samples, a little over 2 px each, so the line through the samples
    // shows.
    drawWaveform(dl, zoomed, TimeAxis{0, 0.0f, 0.004f, zoomed.x, zoomed.x + zoomed.w}, peaks, style);

    caption(dl, 10, 416, "curve tiles: normal, dimmed");
    curveTile("tile", Rect{10, 432, 40, 40}, curve, TileStyle{});
    TileStyle dimmed;
    dimmed.dimmed = true;
    curveTile("tileDim", Rect{56, 432, 40, 40}, curve, dimmed);

    caption(dl, 120, 416, "row list: selected row 2");
    // Rows of 20 px in a height of 120 leave six of the 1000 in view. The callback draws the row's
    // text and picks the colour of the selected one.
    rowList("rows", Rect{120, 432, 200, 120}, 1000, &selectedRow, 20.0f, [](ImDrawList* d, const ListRow& row) {
      std::string label = "Sample " + std::to_string(row.index);
      drawText(d, Rect{row.rect.x + 8, row.rect.y, row.rect.w - 8, row.rect.h}, label, TextRole::Body,
               row.selected ? 0xFF8DC63F : 0xFFF0EED8, Align::Start);
    });
    caption(dl, 340, 416, "scroll area");
    // The content is declared 400 px high in an area of 120, so there is something to scroll.
    ScrollArea area = beginScrollArea("area", Rect{340, 432, 200, 120}, 400.0f);
    if (area.open) {
      // Twenty lines of 20 px fill the declared height exactly. They go to the draw list of the
      // current window instead of dl, so they belong to the scroll area.
      for (int i = 0; i < 20; ++i)
        drawTextAt(ImGui::GetWindowDrawList(), ImVec2(area.x + 6, area.y + 20.0f * i), "Line of free content",
                   TextRole::Body, 0xFFF0EED8);
    }
    // Called whether or not the area is open, unlike endPopup further down, which follows only a
    // successful begin.
    endScrollArea(area);
  }

  // The menu with columns and an open submenu, and an anchored popup.
  void menus(ImDrawList* dl) {
    caption(dl, 600, 416, "menu with two columns, a heading, a separator, a checked and a disabled entry");
    // Opened in the first frame only; menuPopup must still run in each frame to draw it.
    if (frame == 0) openMenuPopup("menu", ImVec2(600, 432));
    menuPopup("menu", menu);
  }
};

// Creates the output folder if needed and writes four bytes a pixel. A failed assertion returns
// only from this function, so the test still goes on to its pixel checks.
void savePng(const std::vector<unsigned char>& rgba, int w, int h, const std::string& name) {
  std::filesystem::path path = std::filesystem::path(TAVI_TEST_OUTPUT_DIR) / (name + ".png");
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) << path;
}

TEST(WidgetGallery, RendersEveryWidgetKindIntoOnePicture) {
  TestWindow window(kWidth, kHeight);
  TAVI_REQUIRE_WINDOW(window);
  Gallery g;
  std::vector<FramePixels> sheets;

  // Sheet 1: the controls, views and an open menu.
  FramePixels frame;
  // Only the last of the four frames is kept. The earlier ones give the popups and the focus
  // requested at the start time to settle.
  for (g.frame = 0; g.frame < 4; ++g.frame)
    frame = window.render([&](ImDrawList* dl) {
      g.controls(dl);
      g.views(dl);
      g.menus(dl);
    });
  sheets.push_back(frame);

  // One sheet per popup over the views (one popup of a level is open at a
  // time); only the band they cover is kept.
  std::string renamed = "Dusty kit";
  // The loop draws views but neither controls nor menus, so the menu and number entry of the first
  // sheet are not drawn here.
  for (int sheet = 0; sheet < 3; ++sheet) {
    for (int f = 0; f < 4; ++f)
      frame = window.render([&](ImDrawList* dl) {
        g.views(dl);
        Rect anchor{1000, 600, 100, 24};
        fillRect(dl, anchor, 0xFF3E5827, 4);
        const char* id = sheet == 0 ? "confirm" : sheet == 1 ? "rename" : "anchored";
        // Comes before the dialog calls, which use the same id to find the popup that is open.
        if (f == 0) openPopup(id);
        if (sheet == 0)
          confirmDialog(id, "Discard changes?", "The kit has edits that are not saved. They are lost if you go on.",
                        "Discard", "Keep");
        else if (sheet == 1)
          textEntryDialog(id, "Rename kit", "A name for the kit.", &renamed, "Rename");
        else if (beginAnchoredPopup(id, anchor, ImVec2(0, 0))) {
          ImGui::TextUnformatted("Anchored popup, above its anchor");
          endPopup();
        }
      });
    sheets.push_back(frame);
  }

  // Stack the sheets into one tall picture.
  constexpr int kBandTop = 280, kBandBottom = 640;
  // Begins with the whole first sheet of 760 rows. Each of the three popup sheets adds the 360
  // rows from 280 to 639, which makes a picture 1840 rows high.
  std::vector<unsigned char> all(sheets[0].rgba);
  const std::size_t row = static_cast<std::size_t>(kWidth) * 4;
  for (std::size_t i = 1; i < sheets.size(); ++i)
    all.insert(all.end(), sheets[i].rgba.begin() + kBandTop * row, sheets[i].rgba.begin() + kBandBottom * row);
  // The height is worked out from the bytes collected, so it follows the number of sheets.
  savePng(all, kWidth, static_cast<int>(all.size() / row), "widget_gallery");

  // A few pixels that must carry a widget's colour.
  const FramePixels& controls = sheets[0];
  // The point is (646, 42): 4 px in from the left edge and halfway down, clear of the centred
  // text.
  const unsigned char* selected = controls.at(390 + 3 * 84 + 4, 30 + 12);  // selected plain button's face
  EXPECT_NEAR(selected[0], 0x8D, 8);
  EXPECT_NEAR(selected[1], 0xC6, 8);
  EXPECT_NEAR(selected[2], 0x3F, 8);
  // The same spot on the normal button of the first row, to show that the two faces differ.
  const unsigned char* plain = controls.at(390 + 4, 30 + 12);
  EXPECT_NEAR(plain[0], 0x25, 8);
  EXPECT_NEAR(plain[1], 0x33, 8);
  EXPECT_NEAR(plain[2], 0x1A, 8);
  float waveform = 0.0f;
  // Takes the brightest pixel of one column, 10 px into the first waveform. That is 0.025 s, where
  // the tone is still loud, and the dark background alone would stay below the limit.
  for (int y = 306; y < 406; ++y) waveform = std::max(waveform, controls.luminance(20, y));
  EXPECT_GT(waveform, 100.0f);
}

}  // namespace
}  // namespace tavi::ui
