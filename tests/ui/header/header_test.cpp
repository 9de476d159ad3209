/*
 * Tests the header from its layout arithmetic up to a real SDL window. Some tests pass plain
 * numbers to the fitting functions; others run headless frames and read the HeaderResult, the
 * texts caught by a probe, or the commands HeaderScript gathers. In the window tests,
 * HeaderWindowView plays a script of pushed events one step at a time, and a rendered frame is
 * checked by pixel. A file dialog spans frames throughout: the request leaves after one
 * drawHeader() and the path arrives in a later one.
 */
#include "ui/header/header.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/chrome_script.h"
#include "tests/ui/test_param.h"
#include "tests/ui/test_window.h"
#include "ui/context/shortcuts.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/linux/file_dialog_runner.h"
#include "ui/widgets/text_field.h"
#include "ui/window/standalone_window.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tavi::ui {
namespace {

using testing::HeadlessUi;
using testing::RecordingControls;
using testing::WidgetScript;

constexpr std::string_view kTwoPages[] = {"BENCH", "SAMPLES"};
constexpr std::string_view kOnePage[] = {"BENCH"};
const std::vector<FileFilter> kHeaderKitFilters = {{"Kit", {"kit.tavi"}}};

HeaderDocument groove() {
  // No path is set, so saving this document has to ask, and the dialog starts in defaultFolder.
  // Tests that need a known file set the path themselves.
  HeaderDocument d;
  d.title = "Kit";
  d.name = "Groove";
  d.filters = kHeaderKitFilters;
  d.defaultFolder = "/kits";
  return d;
}

TEST(Header, HeightHasASecondRowOnlyWhenSomethingNeedsIt) {
  HeadlessUi h(1.5f);
  struct Case {
    const char* name;
    std::span<const std::string_view> pages;
    bool transport, contentRow;
    float height;  // at 100 %
  };
  // One row is 36 high and two are 80, which at this scale of 1.5 gives 54 and 120. A single page
  // leaves nothing to switch between, so it adds no row.
  const Case cases[] = {
      {"bare", {}, false, false, 36},
      {"one page", kOnePage, false, false, 36},
      {"two pages", kTwoPages, false, false, 80},
      {"transport", {}, true, false, 80},
      {"content row", {}, false, true, 80},
  };
  for (const Case& c : cases) {
    HeaderOptions o;
    o.pageLabels = c.pages;
    o.showTransport = c.transport;
    o.reserveContentRow = c.contentRow;
    EXPECT_FLOAT_EQ(headerHeight(o), c.height * 1.5f) << c.name;
  }
}

TEST(Header, GeneralShortcutsFollowUndoAndDocument) {
  struct Case {
    bool undo, document;
    std::vector<std::string_view> keys;
  };
  // The order counts as well: the undo rows come before the document rows.
  const Case cases[] = {{true, true, {"Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+S", "Ctrl+O"}},
                        {true, false, {"Ctrl+Z", "Ctrl+Shift+Z"}},
                        {false, true, {"Ctrl+S", "Ctrl+O"}},
                        {false, false, {}}};
  for (const Case& c : cases) {
    HeaderOptions o;
    if (c.undo) o.undo = HeaderUndo{};
    if (c.document) o.document = groove();
    std::vector<std::string_view> keys;
    for (const ShortcutRow& row : generalShortcuts(o)) keys.push_back(row.keys);
    EXPECT_EQ(keys, c.keys) << c.undo << c.document;
  }
}

TEST(Header, TheFirstRowGivesWayNameTitleBoxThenStatus) {
  RowOneWants w;
  // The menu's width includes the product name and the logo. Without the name it is 140 - 72 = 68,
  // and without the logo too it is 68 - 24 = 44, the widths expected below.
  w.menu = 140;
  w.productName = 72;
  w.logo = 24;
  w.gap = 8;
  w.title = 28;
  w.preset = 320;
  w.presetLeast = 170;
  w.undo = 60;
  // The room the status holds on to while the name, the title, the box and the logo give way; only
  // after those does it shrink below this.
  w.statusKeep = 164;
  struct Case {
    float row;
    float menu, title, preset, status;
  };
  // The four widths, the undo block of 60 and one gap of 8 always fill the row: 140 + 28 + 320 +
  // 344 + 60 + 8 = 900. At 560 the box gets what the others leave: 560 - 68 - 164 - 60 - 8 = 260.
  const Case cases[] = {
      {900, 140, 28, 320, 344},  // everything whole, the status takes the rest
      {720, 140, 28, 320, 164},  // the status has just what it keeps
      {700, 68, 28, 320, 216},   // the product name goes first, whole
      {640, 68, 0, 320, 184},    // then the title
      {560, 68, 0, 260, 164},    // then the box shrinks
      {430, 44, 0, 170, 148},    // down to its least; then the logo, and the status gives up its room
      {282, 44, 0, 170, 0},      // the status has nothing left
      {250, 44, 0, 138, 0},      // only then the box goes below its least
  };
  for (const Case& c : cases) {
    w.row = c.row;
    const RowOneFit fit = fitRowOne(w);
    EXPECT_FLOAT_EQ(fit.menu, c.menu) << c.row;
    EXPECT_FLOAT_EQ(fit.title, c.title) << c.row;
    EXPECT_FLOAT_EQ(fit.preset, c.preset) << c.row;
    EXPECT_FLOAT_EQ(fit.status, c.status) << c.row;
  }
}

// The preset box and its buttons stay where they are whatever name the kit
// has and whatever the status line says, from the least window up; at the
// least the name keeps six characters and the product name is whole or gone.
// The status's words keep 4 s clear of the redo and caption buttons, and a
// short form's head (a count, or what failed) shows whole.
TEST(Header, TheKitBoxStaysPutWhateverTheNameAndTheStatusKeepsClearOfTheButtons) {
  const std::string longName = "Late Night Warehouse Groove With Extra Long Name";
  const std::string_view names[] = {"", "Demo", "Acid Bass and Drums", longName};
  struct Status {
    const char* text;
    StatusTone tone;
    const char* message;
    const char* shortText = "";
  };
  const Status statuses[] = {
      {"", StatusTone::Normal, ""},
      {"Opened x.project.tavi: 3 errors and 140 warnings: No machine \"zither\" in this build (at /state/sounds/s-1)",
       StatusTone::Error, "", "3 errors and 140 warnings: No machine \"zither\" in this build"},
      {"Could not open old drums.tvp: The project has no track in use", StatusTone::Error,
       "No sound: no output device could be opened", "Could not open: The project has no track in use"},
      {"Loaded Acid Bass and Drums", StatusTone::Normal, ""},
      {"Could not load kit 'Acid Bass and Drums': the file is damaged", StatusTone::Error, ""},
      {"", StatusTone::Normal, "No sound: no output device could be opened"},
      {"Loaded Punch House", StatusTone::Normal, "No sound: no output device could be opened"},
      {"Could not open Damaged drums from laptop 2.project.tavi: not a project", StatusTone::Error,
       "No sound: no output device could be opened"},
  };
  std::vector<std::pair<Rect, std::string>> texts;
  // The probe reports each text as it is shown, after any cutting, together with its box. It
  // appends to a local vector, so it has to be removed before the test returns.
  setTextProbe([&texts](const Rect& box, std::string_view shown) { texts.emplace_back(box, std::string(shown)); });
  for (const float scale : {1.0f, 1.5f}) {
    HeadlessUi h(scale, ImVec2(1366 * scale, 940 * scale));
    RecordingControls window;
    for (const float width : {480.0f, 560.0f, 720.0f, 960.0f, 1366.0f}) {
      SCOPED_TRACE(std::to_string(width) + " at " + std::to_string(scale));
      // Holds the box from the first name and status at this width; all later combinations must
      // match it exactly, without a tolerance.
      std::optional<Rect> first;
      for (const std::string_view name : names)
        for (const Status& st : statuses) {
          HeaderOptions o;
          o.about.productName = "Tavimorra";
          o.document = groove();
          o.document->name = name;
          o.document->showPreviousNext = o.document->showSave = true;
          o.undo = HeaderUndo{};
          o.status.text = st.text;
          o.status.tone = st.tone;
          o.status.messageText = st.message;
          o.status.messageTone = StatusTone::Warning;
          o.status.shortText = st.shortText;
          HeaderResult result;
          // The probe only appends, so texts from the previous combination have to go before the
          // next frame.
          texts.clear();
          h.frame([&] {
            FrameInfo frame;
            frame.window = &window;
            result = drawHeader(frame, Rect{0, 0, width * scale, 36 * scale}, o);
          });
          if (!first) first = result.presetRect;
          EXPECT_EQ(result.presetRect.x, first->x) << name << " / " << st.text;
          EXPECT_EQ(result.presetRect.w, first->w) << name << " / " << st.text;
          // The undo block follows the box after the row's gap, the caption buttons end the row.
          const float redoEnd = result.presetRect.x + result.presetRect.w + (8 + 24 + 4 + 24) * scale;
          // Inset 4 and 96 for the caption buttons: at a width of 480 they start at 380, so status
          // text may reach 376.
          const float captionStart = (width - 4 - 96) * scale;
          std::string status;
          for (const auto& [box, shown] : texts) {
            // Texts that begin left of the redo button belong to the menu, the title or the box.
            // The limit is redo's left edge, not its right, so that a status text running over the
            // button is still checked.
            if (box.x < redoEnd - 24 * scale) continue;
            EXPECT_GE(box.x, redoEnd + 4 * scale - 0.5f) << shown;
            EXPECT_LE(box.x + box.w, captionStart - 4 * scale + 0.5f) << shown;
            // The message is left out, and the lines of the result text are joined with spaces so
            // that they can be compared as one string.
            if (shown.rfind("No sound", 0) != 0) status += (status.empty() ? "" : " ") + shown;
          }
          // The head runs up to and including the colon. Without a colon find() gives npos, npos +
          // 1 wraps to 0, and the empty head switches the check off.
          const std::string_view head = std::string_view(st.shortText).substr(0, std::string_view(st.shortText).find(':') + 1);
          // When the full text was shown there is no short form to check.
          if (!head.empty() && status != st.text) {
            EXPECT_EQ(status.substr(0, head.size()), head) << "the head whole";
          }
          for (const auto& [box, shown] : texts) {
            // The escaped bytes are the UTF-8 ellipsis, so this looks for a whole product name
            // that is still followed by a cut mark.
            EXPECT_EQ(shown.find("Tavimorra\xE2\x80\xA6"), std::string::npos);
            if (shown.rfind("Tavi", 0) == 0 && shown != "Tavimorra") ADD_FAILURE() << "a cut product name: " << shown;
            // The kit's name: inside the box, and never fewer than six characters.
            if (name.size() >= 6 && box.x >= result.presetRect.x && box.x < result.presetRect.x + result.presetRect.w &&
                shown.rfind(std::string(name.substr(0, 3)), 0) == 0) {
              // The ellipsis's position is the number of bytes kept before it; a name without one
              // was not cut and counts in full.
              const std::size_t kept = shown.find("\xE2\x80\xA6");
              EXPECT_GE(kept == std::string::npos ? shown.size() : kept, 6u) << shown;
            }
          }
        }
    }
  }
  // The probe still refers to the local vector, which ends with this test.
  setTextProbe({});
}

// A short form over a narrow status: no line ends with a count, which
// stays on the line of its word, cut there where the two are too wide.
TEST(Header, ACountStaysOnTheLineOfItsWord) {
  HeadlessUi h;
  std::vector<std::string> lines;
  setTextProbe([&lines](const Rect&, std::string_view shown) { lines.emplace_back(shown); });
  const char* shortTexts[] = {"2 warnings: Written by an older build", "1 error and 9 warnings: No machine \"zither\"",
                              "3 errors and 140 warnings: No machine \"zither\""};
  for (const char* shortText : shortTexts)
    for (const float width : {40.0f, 50.0f, 60.0f}) {
      SCOPED_TRACE(std::string(shortText) + " in " + std::to_string(width));
      HeaderStatus status;
      status.shortText = shortText;
      const std::string text = std::string("Loaded a kit of many words and findings: ") + shortText;
      status.text = text;
      status.tone = StatusTone::Error;
      // The width is set by hand instead of coming from fitStatus(), to force the text into a
      // space where it must wrap or be cut.
      StatusFit fit;
      fit.text = width;
      lines.clear();
      h.frame([&] { drawStatus("status", Rect{0, 0, width, 36}, status, fit); });
      ASSERT_FALSE(lines.empty());
      // The first character is the short form's count, not the L of the full text, which shows
      // that the short form was chosen.
      EXPECT_EQ(lines.front()[0], shortText[0]) << lines.front();
      for (const std::string& line : lines) {
        // In a line without a space rfind() gives npos, and adding 1 wraps to 0, so the whole line
        // counts as its last word.
        const std::string last = line.substr(line.rfind(' ') + 1);
        // all_of() is true for an empty word, so a line ending in a space fails here as well as
        // one ending in a number.
        EXPECT_FALSE(std::ranges::all_of(last, [](char c) { return c >= '0' && c <= '9'; })) << line;
      }
    }
  setTextProbe({});
}

TEST(Header, StatusTextsGiveWaySuccessFirstAndAFailureNever) {
  // A result 200 wide, a message 250 wide whose part before the colon is 60.
  struct Case {
    const char* name;
    float text;
    bool failure;
    float room;
    float textW, messageW;
    bool shortMessage;
    bool stacked = false;
  };
  // With a gap of 16, both texts whole need 200 + 16 + 250 = 466. A failure in a room of 200 keeps
  // 200 - 16 - 60 = 124 beside the short message. Its least of 96 needs 96 + 16 + 60 = 172, so at
  // 150 the two are stacked and each may use the full width.
  const Case cases[] = {
      {"everything fits", 200, false, 500, 200, 250, false},
      {"a success gives way whole", 200, false, 300, 0, 250, false},
      {"then the message shortens", 200, false, 200, 0, 60, true},
      {"a message alone is cut further", 200, false, 40, 0, 40, true},
      {"a failure stays whole beside the short message", 200, true, 300, 200, 60, true},
      {"a failure is cut", 200, true, 200, 124, 60, true},
      {"a failure at its least beside the short message", 200, true, 172, 96, 60, true},
      {"a failure stands over the short message in a row too narrow for both", 200, true, 150, 150, 60, true, true},
      {"both cut to a row narrower than the short message", 200, true, 50, 50, 50, true, true},
      {"no result: the message whole", 0, false, 300, 0, 250, false},
  };
  for (const Case& c : cases) {
    StatusWants w;
    w.text = c.text;
    w.textIsFailure = c.failure;
    w.message = 250;
    w.shortMessage = 60;
    w.gap = 16;
    w.leastFailure = 96;
    const StatusFit fit = fitStatus(w, c.room);
    EXPECT_FLOAT_EQ(fit.text, c.textW) << c.name;
    EXPECT_FLOAT_EQ(fit.message, c.messageW) << c.name;
    EXPECT_EQ(fit.shortMessage, c.shortMessage) << c.name;
    EXPECT_EQ(fit.stacked, c.stacked) << c.name;
    // This holds for stacked texts too, where the widths lie over each other: 150 and 60 still
    // have to fit a room of 150.
    EXPECT_LE(fit.total(), std::max(c.room, 0.0f) + 0.001f) << c.name;
  }
  StatusWants alone;
  // No message is set, so neither a gap nor a second text takes anything from the room.
  alone.text = 200;
  alone.textIsFailure = true;
  EXPECT_FLOAT_EQ(fitStatus(alone, 120).text, 120) << "a failure alone is cut to the room";
  // The short message is the part before the colon; a message without one is kept whole.
  EXPECT_EQ(shortStatusMessage("No sound: no output device could be opened"), "No sound");
  EXPECT_EQ(shortStatusMessage("Audio off"), "Audio off");
}

TEST(Header, LaterReactionsOverwriteEarlierCommands) {
  HeadlessUi h;
  HeaderOptions o;
  o.document = groove();
  o.undo = HeaderUndo{true, true, {}, {}};
  struct Case {
    const char* name;
    HeaderClicks clicks;
    HeaderCommand command;
  };
  auto menu = [](std::uint32_t command) {
    MainMenuResult m;
    m.command = command;
    return m;
  };
  // Each case puts two clicks into one frame. The result has room for a single command, so the
  // reaction that runs last decides what is reported.
  const Case cases[] = {
      {"undo, then the menu's Redo", {{}, true, false, menu(5)}, HeaderCommand::Redo},
      {"undo, then the menu's New", {{}, true, false, menu(0)}, HeaderCommand::New},
      {"previous, then redo", {{false, true, false, false}, false, true, {}}, HeaderCommand::Redo},
      {"undo and redo", {{}, true, true, {}}, HeaderCommand::Redo},
  };
  for (const Case& c : cases) {
    // Fresh state for each case, so that nothing one reaction leaves behind reaches the next.
    HeaderState state;
    HeaderResult result;
    h.frame([&] {
      HeaderCall call{o, state, result};
      reactToClicks(call, c.clicks);
    });
    EXPECT_EQ(result.command, c.command) << c.name;
  }
}

// A header drawn every frame by a script, with its last result kept.
struct HeaderScript {
  HeaderOptions options;
  RecordingControls window;
  // When false the header gets a null window, as from a host that offers no window controls.
  bool withWindow = true;
  HeaderResult result;
  std::vector<HeaderCommand> commands;  // every command, in frame order
  MenuChoice leftOver;                  // what the shortcut poll still sees after the header
  std::string text;
  bool withTextField = false;
  // The callback captures this, so a HeaderScript has to stay where it was built; a copy would
  // still draw into the original.
  WidgetScript script{[this] {
    FrameInfo frame;
    frame.window = withWindow ? &window : nullptr;
    result = drawHeader(frame, Rect{0, 0, 960, headerHeight(options)}, options);
    // The result is replaced on each frame, so commands are gathered here for tests that look back
    // over several frames.
    if (result.command) commands.push_back(*result.command);
    // Has to come after drawHeader(), which takes the shortcuts it acts on; polling first would
    // show keys the header is about to use.
    leftOver = pollShortcuts();
    if (withTextField) textField("field", Rect{0, 300, 200, 24}, &text, TextFieldStyle{});
  }};

  void chord(ImGuiKey key, bool shift = false) {
    script.h.key(ImGuiMod_Ctrl, true);
    if (shift) script.h.key(ImGuiMod_Shift, true);
    script.h.key(key, true);
    script.step();
    script.h.key(key, false);
    if (shift) script.h.key(ImGuiMod_Shift, false);
    script.h.key(ImGuiMod_Ctrl, false);
    script.step();
  }
};

TEST(Header, ShortcutsActOnlyWhenTheyApplyAndConsumeOnlyWhatTheyActedOn) {
  struct Case {
    const char* name;
    bool window, canUndo;
    bool acted;
  };
  const Case cases[] = {{"undo possible", true, true, true},
                        {"nothing to undo", true, false, false},
                        {"no window controls", false, true, false}};
  // A new script for each case, so that keys held down in one do not carry over to the next.
  for (const Case& c : cases) {
    HeaderScript s;
    s.options.undo = HeaderUndo{c.canUndo, false, {}, {}};
    s.withWindow = c.window;
    s.script.h.key(ImGuiMod_Ctrl, true);
    s.script.h.key(ImGuiKey_Z, true);
    s.script.step();
    EXPECT_EQ(s.result.command, c.acted ? std::optional(HeaderCommand::Undo) : std::nullopt) << c.name;
    // What the header did not act on stays for the widgets after it.
    EXPECT_EQ(s.leftOver.chosen, !c.acted) << c.name;
  }
  // Copy is never the header's.
  HeaderScript s;
  // Undo, redo and the document are all available, so the header has every reason to listen to the
  // keyboard and still must leave Copy alone.
  s.options.undo = HeaderUndo{true, true, {}, {}};
  s.options.document = groove();
  s.script.h.key(ImGuiMod_Ctrl, true);
  s.script.h.key(ImGuiKey_C, true);
  s.script.step();
  EXPECT_FALSE(s.result.command);
  EXPECT_TRUE(s.leftOver.chosen);
  EXPECT_EQ(s.leftOver.command, ShortcutCommand_Copy);
}

// The centre of the open dialog's accepting button, at the bottom right
// inside its padding of 12 (84 by 24 at 100 %).
ImVec2 dialogAcceptButton() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // With no popup open, or one whose window does not exist yet, the point lies off the screen, so
  // a click there hits nothing.
  if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr) return ImVec2(-100, -100);
  const ImRect w = g.OpenPopupStack.back().Window->Rect();
  // Half of 84 by 24 is 42 by 12, so a dialog whose corner is at (500, 300) has the button's
  // centre at (446, 276).
  return ImVec2(w.Max.x - 12 - 42, w.Max.y - 12 - 12);
}

TEST(Header, NewOnADirtyDocumentWaitsForDiscard) {
  HeaderScript s;
  s.options.about.productName = "Tavimorra";
  s.options.document = groove();
  // The prompt needs both flags: unsaved changes and a document that asks for confirmation.
  s.options.document->dirty = true;
  s.options.document->confirmDocumentActions = true;
  // Opens the main menu in the first row, picks New and waits for the prompt. A failed ASSERT in
  // here leaves only the lambda, not the test.
  const auto askNew = [&s] {
    s.script.click(60, 18);
    ASSERT_TRUE(testing::chooseMenuEntry(s.script, "New"));
    // Gives the menu time to close and the prompt time to open before the popups are counted.
    s.script.steps(3);
    ASSERT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 1) << "the prompt asks";
  };
  askNew();
  EXPECT_TRUE(s.commands.empty()) << "reported before the answer";
  // Enter never discards: the prompt stays and nothing is reported.
  s.script.tap(ImGuiKey_Enter);
  s.script.tap(ImGuiKey_KeypadEnter);
  EXPECT_TRUE(s.commands.empty()) << "Enter discarded the changes";
  EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 1) << "Enter closed the prompt";
  // Escape keeps.
  s.script.tap(ImGuiKey_Escape);
  EXPECT_TRUE(s.commands.empty());
  EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0) << "Escape keeps and closes the prompt";
  // "Discard" itself goes on with New, in the frame of the click only.
  askNew();
  // Read only now, because the position comes from the prompt that askNew() has just opened.
  const ImVec2 discard = dialogAcceptButton();
  s.script.moveTo(discard.x, discard.y);
  // Press and release are separate actions here, and the command must appear once, in the frame
  // that completes the click.
  s.script.press();
  s.script.release();
  ASSERT_EQ(s.commands.size(), 1u);
  EXPECT_EQ(s.commands.front(), HeaderCommand::New);
  EXPECT_EQ(s.result.command, HeaderCommand::New) << "in the frame of the answer";
  s.script.steps(3);
  EXPECT_EQ(s.commands.size(), 1u) << "only in the frame of the answer";
}

TEST(Header, SaveAsRequestsADialogAndThePathArrivesAFrameLater) {
  HeaderScript s;
  s.options.about.productName = "Tavimorra";
  s.options.document = groove();
  // The file and the document are named differently on purpose: the proposed name comes from the
  // document, Groove, and the folder from this path instead of /kits.
  s.options.document->path = "/home/me/kits/Old.kit.tavi";
  s.script.click(60, 18);
  ASSERT_TRUE(testing::chooseMenuEntry(s.script, "Save As..."));
  // The host takes the request after the frame, as the window does.
  auto pending = s.script.h.ui->fileDialogs.takePending();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->second.mode, FileDialogMode::Save);
  EXPECT_EQ(pending->second.title, "Save as");
  EXPECT_EQ(pending->second.defaultName, "Groove.kit.tavi");
  EXPECT_EQ(pending->second.folder, "/home/me/kits");
  // The frame that asks for the dialog reports no path yet.
  EXPECT_FALSE(s.result.savePath);
  s.script.h.ui->fileDialogs.storeResult(pending->first,
                                         FileDialogResult{FileDialogStatus::Chosen, {"/home/me/kits/New.kit.tavi"}});
  s.script.step();
  EXPECT_EQ(s.result.savePath, "/home/me/kits/New.kit.tavi");
  // One more frame shows that the answer is delivered once and not repeated.
  s.script.step();
  EXPECT_FALSE(s.result.savePath);
}

TEST(Header, SpaceTogglesPlayUnlessATextFieldHasTheKeyboard) {
  HeaderScript s;
  s.options.showTransport = true;
  s.options.transportOptions.spaceToggles = true;
  s.withTextField = true;
  s.script.h.key(ImGuiKey_Space, true);
  s.script.step();
  EXPECT_TRUE(s.result.transport.playToggled);
  // Space has to come up again, or the next press would not be a new one.
  s.script.h.key(ImGuiKey_Space, false);
  s.script.step();

  // The middle of the text field at (0, 300), 200 by 24; the click gives it the keyboard.
  s.script.click(100, 312);
  s.script.h.key(ImGuiKey_Space, true);
  s.script.step();
  EXPECT_FALSE(s.result.transport.playToggled);
  s.script.h.key(ImGuiKey_Space, false);
  // A click on empty ground takes the keyboard from the field, so that the last check depends on
  // the missing window alone.
  s.script.click(600, 600);

  s.withWindow = false;  // a host without window controls keeps Space for itself
  s.script.h.key(ImGuiKey_Space, true);
  s.script.step();
  EXPECT_FALSE(s.result.transport.playToggled);
}

TEST(Header, SecondRowReportsPagesAndTheFreeArea) {
  HeaderScript s;
  s.options.pageLabels = kTwoPages;
  s.options.reserveContentRow = true;
  s.script.step();
  Rect content = s.result.contentRect;
  // The second row fills the rest of the 80 high header: it starts at 44 and is 36 high. Its right
  // end keeps an inset of 4 from the width of 960.
  EXPECT_FLOAT_EQ(content.y, 44);
  EXPECT_FLOAT_EQ(content.h, 36);
  EXPECT_FLOAT_EQ(content.x + content.w, 956);
  EXPECT_GT(content.x, 4 + 8);             // after the rail and its gap
  // Going back over the gap of 8 reaches the rail's right end, and 20 more lands inside its last
  // pill; 62 is the middle of the row, 44 + 18.
  s.script.click(content.x - 8 - 20, 62);  // the last page pill
  // Pages count from zero, so this is SAMPLES.
  EXPECT_EQ(s.result.page, 1u);
}

// Answers each dialog after a few polls with one file, and remembers what it
// was asked.
class RecordingDialogs : public sdl::FileDialogRunner {
 public:
  void start(const FileDialogRequest& request, unsigned long) override {
    requests.push_back(request);
    // Each dialog starts its own count, so a second one would not be answered early.
    polls_ = 0;
  }
  std::optional<FileDialogResult> poll() override {
    // The count goes up after the comparison, so the first two polls find nothing and the third
    // brings the file.
    if (polls_++ < 2) return std::nullopt;
    return FileDialogResult{FileDialogStatus::Chosen, {"/kits/New.kit.tavi"}};
  }
  void cancel() override {}

  std::vector<FileDialogRequest> requests;

 private:
  int polls_ = 0;
};

// Drives the header in the real window with events pushed as the desktop
// would send them: Ctrl+Z with nothing to undo, Space, Ctrl+S on a document
// without a file, and last the close button.
class HeaderWindowView : public View {
 public:
  HeaderWindowView() {
    options.about.productName = "Tavimorra";
    options.document = groove();
    // Neither undo nor redo is possible, so the header must leave Ctrl+Z to the poll that follows
    // it.
    options.undo = HeaderUndo{false, false, {}, {}};
    options.showTransport = true;
    options.transportOptions.spaceToggles = true;
  }

  void draw(const FrameInfo& frame) override {
    ++frameNumber;
    // Ends run() when an expected event never arrives, so the test fails on the step it reached
    // instead of hanging.
    if (frameNumber > 600) {  // the script is stuck: give up
      frame.window->close();
      return;
    }
    HeaderResult result = drawHeader(frame, Rect{0, 0, frame.viewport.w, headerHeight(options)}, options);
    // Polled after the header has had its turn, so it sees just the keys that the header left.
    MenuChoice leftOver = pollShortcuts();
    SDL_Window* sdl = window->window();
    // Each step waits for the effect of the events pushed by the step before, then pushes the next
    // ones. Where an input can get lost, stale() makes the step send it again.
    switch (step) {
      case 0:
        SDL_SetWindowPosition(sdl, 0, 1000);  // below the other window tests' windows
        if (frameNumber < 10) break;          // let the window settle and take the focus
        press(kUndo);
        step = 1;
        break;
      case 1:
        // Any command in this step would mean that the header acted on a key it should have left
        // alone.
        if (result.command) undoReported = true;
        if (leftOver.chosen) {
          undoLeftOver = leftOver.command == ShortcutCommand_Undo;
          // Ctrl has to come up before Space is pushed, or Space would arrive as a chord.
          release(kUndo);
          press(kSpace);
          step = 2;
        } else if (stale()) {
          retry(kUndo);
        }
        break;
      case 2:
        if (result.transport.playToggled) {
          playToggled = true;
          release(kSpace);
          press(kSave);
          step = 3;
        } else if (stale()) {
          retry(kSpace);
        }
        break;
      case 3:
        // The runner's own record is read here, because the frame that asks has nothing to show in
        // its result.
        if (!dialogs->requests.empty()) {
          requestSeenFrame = frameNumber;
          release(kSave);
          step = 4;
        } else if (stale()) {
          retry(kSave);
        }
        break;
      case 4:
        // Nothing is sent again in this step: the runner answers by itself after a few polls.
        if (!result.savePath) break;
        savePath = *result.savePath;
        savePathFrame = frameNumber;
        pointAtClose(frame);
        step = 5;
        break;
      case 5:
        // Moving the pointer takes effect through later events, so the button is pressed only once
        // ImGui sees the pointer in place. The tolerance covers the cut to whole pixels.
        if (std::fabs(ImGui::GetIO().MousePos.x - closeX(frame)) < 1.5f) {
          button(true, closeX(frame), 18);
          step = 6;
        } else if (stale()) {
          pointAtClose(frame);
        }
        break;
      case 6:
        // The release waits for a frame of its own, so that the button is seen held down before it
        // comes up.
        button(false, closeX(frame), 18);
        pressedAt_ = frameNumber;
        step = 7;
        break;
      case 7:  // still running: the click was lost
        if (stale()) {
          pointAtClose(frame);
          step = 5;
        }
        break;
      default:
        break;
    }
  }

  HeaderOptions options;
  // Neither this nor dialogs is owned. The test sets both before run(), because draw() uses them
  // without a check.
  StandaloneWindow* window = nullptr;
  RecordingDialogs* dialogs = nullptr;
  int frameNumber = 0, step = 0;
  bool undoReported = false, undoLeftOver = false, playToggled = false;
  int requestSeenFrame = -1, savePathFrame = -1;
  std::string savePath;

 private:
  struct Keys {
    SDL_Scancode code;
    SDL_Keycode sym;
    bool ctrl;
  };
  static constexpr Keys kUndo{SDL_SCANCODE_Z, SDLK_z, true};
  static constexpr Keys kSpace{SDL_SCANCODE_SPACE, SDLK_SPACE, false};
  static constexpr Keys kSave{SDL_SCANCODE_S, SDLK_s, true};

  void press(const Keys& k) {
    SDL_Window* sdl = window->window();
    // Ctrl goes down before the key and comes up after it in release(), as on a keyboard, so the
    // key's own events both carry the modifier.
    if (k.ctrl) testing::pushKey(sdl, true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
    testing::pushKey(sdl, true, k.code, k.sym, k.ctrl ? KMOD_LCTRL : KMOD_NONE);
    pressedAt_ = frameNumber;
  }
  void release(const Keys& k) {
    SDL_Window* sdl = window->window();
    testing::pushKey(sdl, false, k.code, k.sym, k.ctrl ? KMOD_LCTRL : KMOD_NONE);
    if (k.ctrl) testing::pushKey(sdl, false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE);
  }
  // A press can be lost when another test's window takes the focus; it is
  // then sent again.
  bool stale() const { return frameNumber - pressedAt_ > 30; }
  void retry(const Keys& k) {
    // Released first, so that the key counts as newly pressed and not as still held.
    release(k);
    press(k);
  }
  void button(bool down, float x, float y) { testing::pushButton(window->window(), down, x, y); }

  // The close button's centre: inset 4, then half of its 32.
  static float closeX(const FrameInfo& frame) { return frame.viewport.w - 4 - 16; }
  void pointAtClose(const FrameInfo& frame) {
    SDL_WarpMouseInWindow(window->window(), static_cast<int>(closeX(frame)), 18);
    // Shares the counter with the keys, so stale() also measures how long the pointer has been
    // waiting.
    pressedAt_ = frameNumber;
  }

  int pressedAt_ = 0;
};

TEST(HeaderWindow, KeysDialogsAndTheCloseButtonInTheRealWindow) {
  // Without an X display there is no real window to open, so the test is skipped instead of
  // failing.
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  HeaderWindowView view;
  StandaloneOptions options;
  options.title = "header test";
  options.width = 640;
  options.height = 160;
  StandaloneWindow window(&view, options);
  auto dialogs = std::make_unique<RecordingDialogs>();
  // The plain pointer is taken before ownership moves to the host, and is still read after run(),
  // while the window is alive.
  view.dialogs = dialogs.get();
  view.window = &window;
  window.host().useFileDialogs(std::move(dialogs));
  EXPECT_EQ(window.run(), 0);

  // Step 7 follows the release over the close button, so a run that ends there got through all the
  // earlier steps.
  EXPECT_EQ(view.step, 7) << "the script stopped early";
  EXPECT_FALSE(view.undoReported);
  EXPECT_TRUE(view.undoLeftOver) << "Ctrl+Z with nothing to undo stays for other widgets";
  EXPECT_TRUE(view.playToggled);
  // Exactly one request, and the list must not be empty for the index that follows.
  ASSERT_EQ(view.dialogs->requests.size(), 1u);
  const FileDialogRequest& asked = view.dialogs->requests[0];
  EXPECT_EQ(asked.mode, FileDialogMode::Save);
  EXPECT_EQ(asked.title, "Save as");
  EXPECT_EQ(asked.defaultName, "Groove.kit.tavi");
  EXPECT_EQ(asked.folder, "/kits");
  EXPECT_EQ(view.savePath, "/kits/New.kit.tavi");
  // The path has to arrive in a later frame than the one that saw the request.
  EXPECT_GT(view.savePathFrame, view.requestSeenFrame);
}

void savePng(const testing::FramePixels& frame, const std::string& name) {
  std::filesystem::path path = std::filesystem::path(TAVI_TEST_OUTPUT_DIR) / (name + ".png");
  // The image writer does not create folders, so the parent has to exist first.
  std::filesystem::create_directories(path.parent_path());
  // Four bytes per pixel with no padding between rows, hence a stride of width * 4.
  stbi_write_png(path.c_str(), frame.width, frame.height, 4, frame.rgba.data(), frame.width * 4);
}

TEST(HeaderWindow, FullHeaderDirtyAndPlaying) {
  testing::TestWindow window(960, 120);
  TAVI_REQUIRE_WINDOW(window);
  RecordingControls controls;
  controls.maximised = true;
  testing::RecordingParam tempo(testing::wholeRange("BPM", 40, 240), 120);
  testing::RecordingParam swing(testing::wholeRange("Swing", 50, 80), 58);
  const ShortcutRow rows[] = {{"Ctrl+C", "Copy the selected hit or track"}};
  const ShortcutGroup groups[] = {{"Editing", rows}};
  HeaderOptions o;
  o.about = {"Tavimorra", "0.0.6", "https://example.org/manual", {}};
  o.document = groove();
  o.document->dirty = true;
  o.document->showPreviousNext = o.document->showSave = true;
  // Undo is possible and redo is not, so the picture shows both looks of the buttons.
  o.undo = HeaderUndo{true, false, "tempo", {}};
  o.status.text = "Saved Groove.kit.tavi";
  o.pageLabels = kTwoPages;
  o.transportState = TransportState{true, true, false, 5.25, 4, 4};
  o.tempo = &tempo;
  o.transportOptions.showRecord = true;
  o.transportOptions.showPosition = true;
  o.transportOptions.swing = &swing;
  o.showTransport = true;
  o.reserveContentRow = true;
  o.shortcutGroups = groups;
  Rect record;
  testing::FramePixels frame;
  for (int i = 0; i < 3; ++i)  // fonts and pictures settle in the first frames
    frame = window.render([&](ImDrawList*) {
      FrameInfo info;
      info.window = &controls;
      drawHeader(info, Rect{0, 0, 960, headerHeight(o)}, o);
      // A copy, so that turning the pill on for measuring leaves the options given to the header
      // as they were.
      TransportOptions t = o.transportOptions;
      t.pill = true;
      // The strip sits at the right end of row 2: inset 4, then its pill gap.
      float width = transportSize(t).width;
      float x = 960 - 4 - width + gapUnit();
      // The record button is the second cell of 36, hence x + 36. The strip is 32 high in a row of
      // 36, which leaves 2 above it at 44 + 2.
      record = Rect{x + 36, 44 + 2 + gapUnit(), 36, 32 - 2 * gapUnit()};
    });
  // Written before the checks, so the picture is there to look at even when one of them fails.
  savePng(frame, "header");
  ASSERT_FALSE(frame.rgba.empty());
  const unsigned char* p =
      frame.at(static_cast<int>(record.x + record.w / 2), static_cast<int>(record.y + record.h / 2));
  // The record dot's own red, not its byte-swapped twin.
  EXPECT_NEAR(p[0], 0xC8, 8);
  // Green sits in the middle and is the same either way; red and blue tell the orders apart.
  // Swapped, they would be 0x30 and 0xC8, each off by 152 where 8 is allowed.
  EXPECT_NEAR(p[1], 0x48, 8);
  EXPECT_NEAR(p[2], 0x30, 8);
  testing::savePngOnFailure(frame, "header_failed");
}

}  // namespace
}  // namespace tavi::ui
