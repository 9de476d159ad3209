// The header as the user meets it in the program's window: tempo and swing
// dragged and typed, undo and redo by key, the play button, the keys that
// belong to kits rather than projects, the status line without sound and
// the manual.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "documents/project/project_writer.h"
#include "editor/pages/kit_browser.h"
#include "storage/json/json_value.h"
#include "storage/json/json_writer.h"
#include "tests/documents/project_file_support.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/full_page.h"
#include "tests/editor/library_test_support.h"
#include "tests/editor/window_screens.h"
#include "ui/draw/text.h"
#include "ui/widgets/link_button.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::haveDisplay;

// Where the header puts its controls at 100 % in the 960 x 940 window.
constexpr float kPlayX = 694, kTempoX = 762, kSwingX = 865, kTransportY = 87;

TEST(HeaderWindow, TempoAndSwingAreEditsWithUndo) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  // Edits join one undo step when they come close together, so the drag runs
  // on a steady clock: on a loaded machine two frames of the drag can be
  // further apart than a hand's moves ever are.
  EditorHarness::Options options;
  options.frameSeconds = 0.05;
  EditorHarness h(options);
  float afterDrag = 0, afterTyping300 = 0, afterTyping1206 = 0, swingLow = 0, afterUndo = 0, afterRedo = 0;
  std::size_t undoSteps = 0;
  std::vector<tm::EditCommand> dragCommands;
  h.wait(3);
  h.drag(kTempoX, kTransportY, 0, -60, 20).then([&](EditorHarness& e) {
    afterDrag = e.host().project.part.bpm;
    undoSteps = e.view().undoHistory().size();
    dragCommands = e.queuedCommands();
  });
  // A pause, so that the typed values are undo steps of their own.
  h.pause(0.5);
  h.doubleClick(kTempoX, kTransportY).wait(3);
  h.chord(SDL_SCANCODE_A, KMOD_CTRL).type("300").chord(SDL_SCANCODE_RETURN, 0);
  h.then([&](EditorHarness& e) { afterTyping300 = e.host().project.part.bpm; });
  h.pause(0.5);
  h.doubleClick(kTempoX, kTransportY).wait(3);
  h.chord(SDL_SCANCODE_A, KMOD_CTRL).type("120.6").chord(SDL_SCANCODE_RETURN, 0);
  h.then([&](EditorHarness& e) { afterTyping1206 = e.host().project.part.bpm; });
  h.pause(0.5);
  h.drag(kSwingX, kTransportY, 0, 200, 20).then([&](EditorHarness& e) { swingLow = e.host().project.part.swing; });
  h.pause(0.5);
  h.chord(SDL_SCANCODE_Z, KMOD_CTRL).then([&](EditorHarness& e) { afterUndo = e.host().project.part.swing; });
  h.chord(SDL_SCANCODE_Z, KMOD_CTRL | KMOD_SHIFT).then([&](EditorHarness& e) {
    afterRedo = e.host().project.part.swing;
  });
  h.shoot("header_tempo_swing");
  const float swingBefore = h.host().project.part.swing;
  const float tempoBefore = h.host().project.part.bpm;
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_GT(afterDrag, tempoBefore);
  EXPECT_EQ(undoSteps, 1u) << "a drag is one undo step";
  ASSERT_FALSE(dragCommands.empty());
  for (const tm::EditCommand& c : dragCommands) EXPECT_EQ(c.kind, tm::EditKind::Tempo);
  EXPECT_EQ(dragCommands.back().value, afterDrag);
  EXPECT_EQ(afterTyping300, 240.0f);
  EXPECT_EQ(afterTyping1206, 121.0f);
  EXPECT_EQ(swingLow, 50.0f);
  EXPECT_EQ(afterUndo, swingBefore);
  EXPECT_EQ(afterRedo, 50.0f);
}

TEST(HeaderWindow, ThePlayButtonStopsAndStartsTheTransport) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  // With sound: without, the button shows what is heard, nothing, and only starts.
  EditorHarness h({.audio = testing::nullBackendAudio, .args = {}, .scale = 1.0f, .width = 960, .height = 940});
  std::vector<int> running;
  const auto note = [&](EditorHarness& e) { running.push_back(e.host().running.load()); };
  h.wait(3).then(note);
  h.click(kPlayX, kTransportY).then(note);
  h.pause(0.4);  // two quick clicks would be a double-click
  h.click(kPlayX, kTransportY).then(note);
  EXPECT_EQ(h.run(), 0);
  EXPECT_EQ(running, (std::vector<int>{1, 0, 1}));
}

TEST(HeaderWindow, SaveAndOpenKeysAreForKitsNeverProjects) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  h.wait(3).chord(SDL_SCANCODE_S, KMOD_CTRL).wait(10).chord(SDL_SCANCODE_O, KMOD_CTRL).wait(10);
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.dialogRequests.empty()) << "no project dialog";
}

// Where the pixels of one tone lie in a band of the screenshot. Small text
// is mostly edge pixels blended into the dark header, so tones are told by
// hue, not matched exactly.
struct ToneSpan {
  int count = 0;
  int minX = 1 << 30;
  int maxX = -1;
};

// The header's first row at 100 %, from the undo buttons to the caption's.
constexpr int kStatusLeft = 430, kStatusRight = 840, kStatusTop = 25, kStatusBottom = 61;

enum class Tone { Warning, Error };

bool hasTone(const unsigned char* p, Tone tone) {
  const int r = p[0], g = p[1], b = p[2];
  if (r < 90) return false;
  if (tone == Tone::Error) return r > 2 * g && r > 2 * b;  // the error red
  return g * 10 > r * 6 && g * 20 < r * 19 && b * 2 < g;   // the warning amber
}

ToneSpan findTone(const ui::testing::Screenshot& shot, Tone tone, float scale) {
  ToneSpan span;
  const auto at = [scale](int v) { return static_cast<int>(v * scale); };
  for (int y = at(kStatusTop); y < std::min(at(kStatusBottom), shot.height); ++y)
    for (int x = at(kStatusLeft); x < std::min(at(kStatusRight), shot.width); ++x) {
      if (!hasTone(shot.at(x, y), tone)) continue;
      ++span.count;
      span.minX = std::min(span.minX, x);
      span.maxX = std::max(span.maxX, x);
    }
  return span;
}

TEST(HeaderWindow, WithoutSoundEachResultShowsBesideTheAudioStatus) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const tm::testing::TempFolder folder;
  const std::filesystem::path& dir = folder.path();
  std::ofstream(dir / "y") << "not a project";
  for (const float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    const std::string suffix = scale == 1.0f ? "" : "_150";
    // At 150 % the window is kept low enough for the screen, as wide in interface units.
    const int height = scale == 1.0f ? 940 : 700;
    EditorHarness h({.audio = testing::failingAudio, .args = {}, .scale = scale, .width = 960, .height = height});
    std::vector<std::string> statuses;
    ToneSpan savedWarning, failedWarning, failedError;
    const auto note = [&](EditorHarness& e) { statuses.push_back(e.view().statusText()); };
    h.wait(3).then([&](EditorHarness& e) {
      e.view().saveProject(dir / "x");
      note(e);
    });
    h.shoot("header_saved_without_sound" + suffix).then([&](EditorHarness& e) {
      savedWarning = findTone(e.lastShot, Tone::Warning, scale);
      e.view().openProject(dir / "y");
      note(e);
    });
    h.shoot("header_open_failed_without_sound" + suffix).then([&](EditorHarness& e) {
      failedWarning = findTone(e.lastShot, Tone::Warning, scale);
      failedError = findTone(e.lastShot, Tone::Error, scale);
      e.view().saveProject(dir / "no such folder" / "z");
      note(e);
    });
    EXPECT_EQ(h.run(), 0);
    ASSERT_TRUE(h.finished());
    EXPECT_FALSE(h.view().audioStatus.empty());
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0], "Saved x.project.tavi");
    EXPECT_EQ(statuses[1].rfind("Could not open y: ", 0), 0u) << statuses[1];
    EXPECT_EQ(statuses[2].rfind("Could not save z.project.tavi: ", 0), 0u) << statuses[2];
    EXPECT_TRUE(h.view().statusIsError());
    // The audio status keeps its place at the end of the row, the result before it.
    EXPECT_GT(savedWarning.count, 20);
    EXPECT_GT(failedError.count, 20) << "the failed open shows";
    EXPECT_GT(failedWarning.count, 20) << "the audio status still shows";
    EXPECT_LT(failedError.maxX, failedWarning.minX);
    EXPECT_NEAR(failedWarning.maxX, savedWarning.maxX, 2);
  }
}

// A text of the header's first row, as the probe saw it drawn.
struct RowText {
  ui::Rect box;
  std::string shown;
};

// Pixels of a tone inside a box of the screenshot.
int toneCount(const ui::testing::Screenshot& shot, const ui::Rect& box, Tone tone) {
  int count = 0;
  const int x0 = std::max(static_cast<int>(box.x), 0), x1 = std::min(static_cast<int>(box.x + box.w), shot.width);
  const int y0 = std::max(static_cast<int>(box.y), 0), y1 = std::min(static_cast<int>(box.y + box.h), shot.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) count += hasTone(shot.at(x, y), tone) ? 1 : 0;
  return count;
}

bool overlap(const ui::Rect& a, const ui::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Every failure where the user looks, beside "No sound" at every size: a
// project open and save, a WAV import and a kit save, each the latest in the
// header's first row, its words inside the window and the row, none over
// the audio status. One program start per screen.
TEST(HeaderWindow, AFailureIsSeenBesideTheAudioStatusAtEveryWidth) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const tm::testing::TempFolder folder;
  const std::filesystem::path& dir = folder.path();
  // A package whose document is damaged, under a 40-character file name.
  const std::string damaged = "Damaged drums from laptop 2.project.tavi";
  ASSERT_EQ(damaged.size(), 40u);
  tm::testing::writeFileBytes((dir / damaged).string(),
                              tm::testing::zipOf({{"instance.json", tm::testing::bytesOf("{\"kind\": \"inst"), false}}));
  std::ofstream(dir / "snare.wav") << "not a sound";
  struct Case {
    const char* name;
    float scale;
    int width, height;  // pixels
    bool roomy;         // the audio status shows whole beside a short failure
  };
  const Case cases[] = {
      {"1024x600", 1.0f, 1024, 600, true},
      {"1366x768", 1.0f, 1366, 768, true},
      {"150", 1.5f, 1440, 1050, true},
      {"minimum", 1.0f, 480, 360, false},
      {"minimum_150", 1.5f, 720, 540, false},
  };
  std::vector<RowText> texts;
  ui::setTextProbe([&texts](const ui::Rect& box, std::string_view shown) { texts.push_back({box, std::string(shown)}); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorHarness::Options options = testing::screenOptions(c.scale, c.width, c.height);
    options.audio = testing::failingAudio;
    EditorHarness h(options);
    struct Seen {
      std::string status, shortText, footer;
      std::vector<RowText> failure;  // the status's lines, top to bottom
      std::optional<RowText> audio;
      ui::Rect row;  // the header's first row
      int errorPixels = 0;
      std::string joined() const {
        std::string out;
        for (const RowText& t : failure) out += (out.empty() ? "" : " ") + t.shown;
        return out;
      }
    };
    std::vector<Seen> seen;
    // The status's texts in the first row, of exactly one frame: right of the undo and redo buttons.
    const auto look = [&](EditorHarness& e) {
      Seen s{e.view().statusText(), e.view().statusShortText(), e.view().samplesView().statusText(), {}, {}, {}, 0};
      const float top = e.lastFrame.content.y;
      s.row = ui::Rect{0, top, ImGui::GetIO().DisplaySize.x, 36 * c.scale};
      const ui::Rect kit = e.view().headerBar().kitBox();
      for (const RowText& t : texts) {
        if (t.box.y > top + 36 * c.scale || t.box.x < kit.x + kit.w + 60 * c.scale) continue;
        if (t.shown.rfind("No sound", 0) == 0)
          s.audio = t;
        else
          s.failure.push_back(t);
      }
      for (const RowText& t : s.failure) s.errorPixels += toneCount(e.lastShot, t.box, Tone::Error);
      seen.push_back(s);
    };
    const auto shootAndLook = [&](const std::string& shot) {
      h.wait(2).shoot(shot + "_" + c.name).then([&](EditorHarness&) { texts.clear(); }).then(look);
    };
    h.pointAt(1, 200);  // on the window's margin, where no tooltip shows
    h.wait(3).then([&](EditorHarness& e) { e.view().openProject(dir / damaged); });
    shootAndLook("header_failed_open");
    h.then([&](EditorHarness& e) { e.view().saveProject(dir / "no such folder" / "song"); });
    shootAndLook("header_failed_save");
    h.then([&](EditorHarness& e) { e.view().samplesView().loadWav((dir / "snare.wav").string()); });
    shootAndLook("header_failed_wav");
    // The kit's file cannot be written where a folder takes its name.
    h.then([&](EditorHarness& e) {
      const tm::Part& part = e.host().project.part;
      const std::string kit(part.kitName, strnlen(part.kitName, sizeof part.kitName));
      std::filesystem::create_directories(e.view().kitBrowser().libraryFolder() / kitFileName(kit));
    });
    h.chord(SDL_SCANCODE_S, KMOD_CTRL).wait(4).click([&](EditorHarness&) {
      const ui::Rect p = testing::topPopupContent();
      return ImVec2(p.x + p.w - 50 * c.scale, p.y + 96 * c.scale);
    });
    h.pointAt(1, 200);
    shootAndLook("header_failed_kit_save");
    EXPECT_EQ(h.run(), 0);
    ASSERT_TRUE(h.finished());
    EXPECT_FALSE(h.view().audioStatus.empty());
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].status.rfind("Could not open " + damaged + ": ", 0), 0u) << seen[0].status;
    EXPECT_EQ(seen[1].status.rfind("Could not save song.project.tavi: ", 0), 0u) << seen[1].status;
    EXPECT_EQ(seen[2].status.rfind("Could not load snare.wav: ", 0), 0u) << seen[2].status;
    EXPECT_EQ(seen[2].footer, seen[2].status) << "the samples page's footer says it too";
    EXPECT_EQ(seen[3].status.rfind("Could not save ", 0), 0u) << seen[3].status;
    EXPECT_NE(seen[3].status.find(".kit.tavi: "), std::string::npos) << seen[3].status;
    const char* heads[] = {"Could not open", "Could not save", "Could not load", "Could not save"};
    for (std::size_t i = 0; i < seen.size(); ++i) {
      const Seen& s = seen[i];
      SCOPED_TRACE(s.status);
      ASSERT_FALSE(s.failure.empty()) << "the failure shows";
      EXPECT_EQ(s.joined().rfind(heads[i], 0), 0u) << s.joined();
      EXPECT_GT(s.errorPixels, 20) << "in the error tone";
      ASSERT_TRUE(s.audio.has_value()) << "\"No sound\" stays in view";
      std::vector<RowText> words = s.failure;
      words.push_back(*s.audio);
      for (const RowText& t : words) {
        SCOPED_TRACE(t.shown);
        EXPECT_TRUE(testing::inside(t.box, s.row)) << "inside the window and the header's first row: " << t.box.x
                                                    << ", " << t.box.y << " " << t.box.w << " x " << t.box.h;
        if (&t != &words.back()) {
          EXPECT_FALSE(overlap(t.box, s.audio->box)) << "clear of the audio status";
        }
      }
      if (c.roomy) {
        for (const RowText& t : s.failure) EXPECT_LT(t.box.x + t.box.w, s.audio->box.x + 1) << "the failure stands before it";
      } else {
        EXPECT_NE(s.joined(), s.status) << "shortened at the least window";
        // Past what failed, as much of the reason as the lines hold.
        EXPECT_GE(s.joined().size(), std::string(heads[i]).size() + 2) << s.joined();
      }
    }
    if (std::string(c.name) == "1024x600") {
      // The kit save's short form takes two lines there, whole or nearly.
      EXPECT_EQ(seen[3].failure.size(), 2u) << seen[3].joined();
    }
  }
  ui::setTextProbe({});
}

// Without a result, the audio status shows at every width, down to its
// short form "No sound" at the least window, the other texts giving way.
TEST(HeaderWindow, WithoutSoundTheHeaderSaysSoAtEveryWidth) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  struct Case {
    float scale;
    int width, height;  // interface units
  };
  const Case cases[] = {{1.0f, 480, 360}, {1.5f, 480, 360}, {1.0f, 560, 420}, {1.5f, 533, 400}, {1.0f, 960, 940}};
  std::vector<RowText> texts;
  ui::setTextProbe([&texts](const ui::Rect& box, std::string_view shown) { texts.push_back({box, std::string(shown)}); });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.scale));
    EditorHarness h({.audio = testing::failingAudio, .args = {}, .scale = c.scale, .width = c.width, .height = c.height});
    std::optional<RowText> audio;
    h.wait(3).then([&](EditorHarness&) { texts.clear(); }).then([&](EditorHarness&) {
      for (const RowText& t : texts)
        if (t.box.y <= 70 * c.scale && t.shown.rfind("No sound", 0) == 0) audio = t;
    });
    EXPECT_EQ(h.run(), 0);
    ASSERT_TRUE(h.finished());
    ASSERT_TRUE(audio.has_value()) << "the audio status shows";
    EXPECT_EQ(audio->shown.find("\xE2\x80\xA6"), std::string::npos) << "whole, or its short form whole: " << audio->shown;
  }
  ui::setTextProbe({});
}

// The project's text with its first `count` track gains, pans, step velocities, levels and room mixes far
// out of range: one warning each when it is opened.
std::string outOfRange(const std::string& text, int count) {
  const std::regex member(R"re("(gain|pan|velocity|level|space_mix)": [-0-9.eE+]+)re");
  std::string out;
  std::size_t last = 0;
  int changed = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), member); it != std::sregex_iterator() && changed < count;
       ++it, ++changed) {
    out.append(text, last, static_cast<std::size_t>(it->position()) - last);
    out += "\"" + (*it)[1].str() + "\": 1000000";
    last = static_cast<std::size_t>(it->position() + it->length());
  }
  return out.append(text, last);
}

const ImGuiWindow* shownTooltip() {
  const ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
  return w != nullptr && w->Active ? w : nullptr;
}

// The project the harness holds, written to `file` with its first `warnings` members out of range and its first
// `errors` sounds on a machine this build does not have (one warning or error each), then opened.
void openOddProject(EditorHarness& e, const std::filesystem::path& file, int warnings, int errors) {
  std::string error;
  ASSERT_TRUE(tm::writeProjectFile(file.string(), e.host().project, e.host().pool, &error)) << error;
  std::string text = outOfRange(tm::testing::textOf(tm::testing::readFileBytes(file.string())), warnings);
  for (int i = 0; i < errors; ++i) {
    const std::string before = text;
    text = std::regex_replace(text, std::regex(R"("machine": "(?!zither)[a-z]+")"), R"("machine": "zither")",
                              std::regex_constants::format_first_only);
    ASSERT_NE(text, before) << "a sound for each error";
  }
  tm::testing::writeFileBytes(file.string(), tm::testing::bytesOf(text));
  e.view().openProject(file);
}

// The project at `clean` copied to `file` with `unknown` parameters no machine has in its first sound (a warning
// each) and `errors` sounds on a machine this build does not have after all of its own (an error each, after
// every warning in the file), then opened.
void openProblemProject(EditorHarness& e, const std::filesystem::path& clean, const std::filesystem::path& file,
                        int unknown, int errors) {
  tm::JsonValue document = tm::testing::parseBytes(tm::testing::readFileBytes(clean.string()));
  tm::JsonValue* state = tm::findJsonMember(document, "state");
  tm::JsonValue* sounds = state != nullptr ? tm::findJsonMember(*state, "sounds") : nullptr;
  ASSERT_TRUE(sounds != nullptr && !sounds->members.empty()) << clean;
  tm::JsonValue* params = tm::findJsonMember(sounds->members.front().value, "params");
  ASSERT_NE(params, nullptr) << clean;
  for (int i = 0; i < unknown; ++i) tm::setJsonMember(*params, "no_such_param_" + std::to_string(i), tm::makeJsonNumber(1));
  for (int i = 0; i < errors; ++i) {
    tm::JsonValue sound = tm::makeJsonObject();
    tm::setJsonMember(sound, "name", tm::makeJsonStringCopy("Odd"));
    tm::setJsonMember(sound, "machine", tm::makeJsonStringCopy("zither"));
    tm::setJsonMember(sound, "params", tm::makeJsonObject());
    tm::setJsonMember(*sounds, "s-odd-" + std::to_string(i), std::move(sound));
  }
  tm::testing::writeFileBytes(file.string(), tm::testing::bytesOf(tm::toPrettyJson(document)));
  e.view().openProject(file);
}

// What the status line showed in one frame, and its tooltip when pointed at.
struct StatusLook {
  std::string status, detail;
  std::vector<RowText> lines;   // the status's lines in the first row, top to bottom; not the audio's
  std::optional<RowText> audio;  // the audio's status beside them
  ui::Rect content, kitBox;      // the frame's content and the kit box, for the buttons around the status
  ImVec2 window;
  float scale = 1;
  std::optional<ui::Rect> tooltip;
  float tooltipContent = 0;  // the tooltip's lines with its padding
  std::string logged;        // what the tooltip says
  int waited = 0;
  std::string joined() const {
    std::string out;
    for (const RowText& t : lines) out += (out.empty() ? "" : " ") + t.shown;
    return out;
  }
};

// Notes the status's lines of the next frame drawn.
EditorHarness& noteStatus(EditorHarness& h, std::vector<RowText>& texts, StatusLook& look, float scale) {
  return h.then([&texts](EditorHarness&) { texts.clear(); }).then([&texts, &look, scale](EditorHarness& e) {
    look = StatusLook{};
    look.status = e.view().statusText();
    look.detail = e.view().statusDetail();
    look.content = e.lastFrame.content;
    look.kitBox = e.view().headerBar().kitBox();
    look.window = ImGui::GetIO().DisplaySize;
    look.scale = scale;
    for (const RowText& t : texts) {
      if (t.box.y > look.content.y + 36 * scale || t.box.x < look.kitBox.x + look.kitBox.w) continue;
      if (t.shown.rfind("No sound", 0) == 0)
        look.audio = t;
      else
        look.lines.push_back(t);
    }
  });
}

// Points at the status until its tooltip shows, and reads what it says from ImGui's log of one frame.
EditorHarness& readTooltip(EditorHarness& h, StatusLook& look) {
  h.pointAt([&look](EditorHarness&) {
    return look.lines.empty() ? ImVec2(-100, -100) : testing::centreOf(look.lines.front().box);
  });
  h.pause(0.3).until([&look](EditorHarness&) { return shownTooltip() != nullptr || ++look.waited > 120; });
  return h.then([](EditorHarness&) {
            ImGui::LogToBuffer();
            ImGui::GetCurrentContext()->LogWindow = nullptr;  // on past the end of this window, into the next frame
          })
      .then([&look](EditorHarness&) {
        look.logged = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        if (const ImGuiWindow* w = shownTooltip()) {
          look.tooltip = ui::Rect{w->Pos.x, w->Pos.y, w->Size.x, w->Size.y};
          look.tooltipContent = w->ContentSize.y + 2 * w->WindowPadding.y;
        }
      });
}

// The status's words lie in the first row at least 4 s clear of the redo button on their left and of the
// caption buttons on their right: the header's buttons sit 8 s after the kit box (24 s each, 4 s apart) and
// 96 s before the row's 4 s inset.
void expectClearOfTheButtons(const StatusLook& look) {
  const float s = look.scale;
  const float redoEnd = look.kitBox.x + look.kitBox.w + (8 + 24 + 4 + 24) * s;
  const float captionStart = look.content.x + look.content.w - (4 + 96) * s;
  std::vector<RowText> words = look.lines;
  if (look.audio) words.push_back(*look.audio);
  for (const RowText& t : words) {
    SCOPED_TRACE(t.shown);
    EXPECT_GE(t.box.x, redoEnd + 4 * s - 0.5f) << "clear of the redo button";
    EXPECT_LE(t.box.x + t.box.w, captionStart - 4 * s + 0.5f) << "clear of the caption buttons";
    EXPECT_GE(t.box.y, look.content.y);
    EXPECT_LE(t.box.y + t.box.h, look.content.y + 36 * s + 0.5f);
  }
}

// The tooltip lies inside the window with its last line, and tells all `total` findings: the detail's first
// line, as many more as fit (the lines that begin with one of `starts`), and how many more there are.
void expectTooltipTellsAll(const StatusLook& look, std::size_t total, std::span<const std::string_view> starts) {
  ASSERT_TRUE(look.tooltip.has_value()) << "the status's tooltip";
  EXPECT_TRUE(testing::inside(*look.tooltip, ui::Rect{0, 0, look.window.x, look.window.y}))
      << "the tooltip lies inside the window: " << look.tooltip->x << ", " << look.tooltip->y << " "
      << look.tooltip->w << " x " << look.tooltip->h;
  EXPECT_LE(look.tooltipContent, look.tooltip->h + 0.5f) << "lines cut off at the tooltip's foot";
  const std::string first = look.detail.substr(0, look.detail.find('\n'));
  EXPECT_NE(look.logged.find(first), std::string::npos) << look.logged;
  std::size_t shown = 0;
  std::string last;
  std::istringstream lines(look.logged);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t text = line.find_first_not_of(' ');
    if (text == std::string::npos) continue;
    last = line.substr(text);
    for (std::string_view start : starts) shown += last.rfind(start, 0) == 0 ? 1 : 0;
  }
  std::smatch more;
  ASSERT_TRUE(std::regex_match(last, more, std::regex(R"(\.\.\. and ([0-9]+) more)"))) << look.logged;
  EXPECT_GT(shown, 1u);
  EXPECT_EQ(shown + std::stoul(more[1].str()), total) << look.logged;
}

// What one frame of the header drew: its texts, the kit box and the kit.
struct HeaderFrame {
  std::vector<RowText> texts;
  ui::Rect kitBox;
  std::string kit;
};

std::string kitName(const EngineHost& host) {
  const tm::Part& part = host.project.part;
  return std::string(part.kitName, strnlen(part.kitName, sizeof part.kitName));
}

// The kit's arrows and Save stay where they are while ">" steps through every
// built-in kit and "<" steps back; in the least window the header keeps the
// kit's name (six characters at least), the tempo and the swing, which a drag
// changes. The status line, there and on a laptop screen, keeps its words
// clear of the buttons and names errors first, and its tooltip lies inside
// the window. One program start per scale, resized within it.
TEST(HeaderWindow, TheKitArrowsStayPutAndTheLeastHeaderKeepsEveryControl) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const tm::testing::TempFolder folder;
  const std::string damaged = "Damaged drums from laptop 2.project.tavi";
  tm::testing::writeFileBytes((folder.path() / damaged).string(),
                              tm::testing::zipOf({{"instance.json", tm::testing::bytesOf("{\"kind\": \"inst"), false}}));
  // An older project with no track in use, which an open refuses.
  const std::string older = "older drums.tvp";
  std::ofstream(folder.path() / older) << R"({"patterns": [{"bpm": 90, "tracks": [{"id": "kick"}]}]})";
  struct Size {
    const char* name;
    int width, height;  // pixels
    bool stepKits;      // through the kits and back: at 100 %, the box follows the same rule at 150 %
  };
  std::vector<RowText> texts;
  ui::setTextProbe([&texts](const ui::Rect& box, std::string_view shown) { texts.push_back({box, std::string(shown)}); });
  for (const float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    const std::vector<Size> sizes = scale == 1.0f
                                        ? std::vector<Size>{{"default", 960, 940, true}, {"minimum", 480, 360, true}}
                                        : std::vector<Size>{{"minimum_150", 720, 540, false}};
    EditorHarness h(testing::screenOptions(scale, sizes[0].width, sizes[0].height));
    h.host().running.store(0);
    // The project as it starts, without a finding, for the files made from it later.
    const std::filesystem::path clean = folder.path() / ("clean" + std::to_string(scale) + ".project.tavi");
    h.then([&clean](EditorHarness& e) {
      std::string error;
      ASSERT_TRUE(tm::writeProjectFile(clean.string(), e.host().project, e.host().pool, &error)) << error;
    });
    struct Seen {
      std::vector<HeaderFrame> forward, back;
      HeaderFrame start;  // before the first step
      float swingBefore = 0, swingAfter = 0;
    };
    std::vector<Seen> seen(sizes.size());
    struct {
      std::string status, shortText;
      std::vector<std::string> lines;  // the status's texts at the first row's end
    } warned;
    struct {
      std::string shortText;
      std::vector<std::string> lines;  // the status's texts at the first row's end, but the audio's
    } counted;
    StatusLook many;      // 45 warnings at 1366 x 768 at 150 %
    StatusLook problems;  // 3 errors and 140 warnings at the least size
    StatusLook wide;      // the same at 1366 x 768 at 100 %
    StatusLook refused;   // an open refused, at the least size
    // A double-click's second press is no click: with no time for one, every
    // click on an arrow counts, however quickly they come.
    h.wait(2).then([](EditorHarness&) { ImGui::GetIO().MouseDoubleClickTime = 0.0f; });
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      const Size size = sizes[k];
      Seen& at = seen[k];
      testing::resizeWindow(h, size.width, size.height).wait(4);
      const auto note = [&texts](EditorHarness& e) {
        return HeaderFrame{texts, e.view().headerBar().kitBox(), kitName(e.host())};
      };
      h.then([&texts](EditorHarness&) { texts.clear(); }).then([&at, note](EditorHarness& e) {
        at.start = note(e);
        at.forward.push_back(at.start);
      });
      // Where the arrows were before the first step, as a hand would remember.
      const auto arrow = [&at, scale](float fromRight) {
        return [&at, scale, fromRight](EditorHarness&) {
          const ui::Rect& box = at.forward.front().kitBox;
          return ImVec2(box.x + box.w - fromRight * scale, box.y + box.h * 0.5f);
        };
      };
      for (const bool next : {true, false})
        for (int step = 0; step < (size.stepKits ? 9 : 0); ++step)
          h.click(arrow(next ? 40 : 68)).wait(3).then([&texts](EditorHarness&) { texts.clear(); }).then(
              [&at, next, note](EditorHarness& e) { (next ? at.forward : at.back).push_back(note(e)); });
      // The swing readout, found by its caption in the header's second row.
      const auto swing = [&at, scale](EditorHarness&) {
        for (const RowText& t : at.start.texts)
          if (t.shown == "SWING" && t.box.y < 90 * scale) return ImVec2(t.box.x, t.box.y + t.box.h * 0.5f);
        return ImVec2(-100, -100);
      };
      h.then([&at](EditorHarness& e) { at.swingBefore = e.host().project.part.swing; });
      h.drag(swing, 0, -40 * scale, 10).wait(2).then([&at](EditorHarness& e) {
        at.swingAfter = e.host().project.part.swing;
      });
      if (k + 1 == sizes.size()) h.shoot(std::string("header_kit_arrows_") + size.name);
    }
    if (scale != 1.0f) {
      // A long failure at a common laptop screen, for the eye.
      testing::resizeWindow(h, 1366, 768).wait(4).then([&](EditorHarness& e) {
        e.view().openProject(folder.path() / damaged);
      });
      h.wait(3).shoot("header_failure_1366x768_150");
      // An open that says what it changed, beside "No sound": every voice's gain out of range. Where the line is
      // short the header shows the count and the first warning, whole; the file's name waits in the tooltip.
      h.then([&](EditorHarness& e) {
        const std::string plain = (folder.path() / "loud voices.project.tavi").string();
        std::string error;
        ASSERT_TRUE(tm::writeProjectFile(plain, e.host().project, e.host().pool, &error)) << error;
        const std::string text = tm::testing::textOf(tm::testing::readFileBytes(plain));
        const std::string louder = std::regex_replace(text, std::regex(R"("gain": [-0-9.eE+]+)"), R"("gain": 500)");
        ASSERT_NE(louder, text);
        tm::testing::writeFileBytes(plain, tm::testing::bytesOf(louder));
        e.view().openProject(plain);
      });
      h.wait(3).then([&texts](EditorHarness&) { texts.clear(); }).then([&](EditorHarness& e) {
        warned.shortText = e.view().statusShortText();
        warned.status = e.view().statusText();
        for (const RowText& t : texts)
          if (t.box.y < 60 * scale && t.box.x > ImGui::GetIO().DisplaySize.x * 0.5f) warned.lines.push_back(t.shown);
        texts.clear();
      });
      h.shoot("header_warnings_1366x768_150");
      // Forty-five warnings: the status's tooltip lists as many as the window has room for, the first
      // of them always, and counts the rest; none of it runs off the window.
      h.then([&](EditorHarness& e) { openOddProject(e, folder.path() / "many warnings.project.tavi", 45, 0); });
      readTooltip(noteStatus(h.wait(3), texts, many, scale), many).shoot("header_many_warnings_1366x768_150");
    }
    // At the least size, last, an open with an error and nine warnings: the status's short form keeps its count
    // whole.
    if (scale != 1.0f) testing::resizeWindow(h, sizes.back().width, sizes.back().height).wait(4);
    h.then([&](EditorHarness& e) { openOddProject(e, folder.path() / "odd voices.project.tavi", 9, 1); });
    h.wait(3).then([&texts](EditorHarness&) { texts.clear(); }).then([&](EditorHarness& e) {
      counted.shortText = e.view().statusShortText();
      for (const RowText& t : texts)
        if (t.box.y < 60 * scale && t.box.x > ImGui::GetIO().DisplaySize.x * 0.5f && t.shown.rfind("No sound", 0) != 0)
          counted.lines.push_back(t.shown);
    });
    h.shoot(std::string("header_counts_") + sizes.back().name);
    // Three errors and 140 warnings, the errors last in the file: the status names an error and its tooltip
    // lists the errors first, at the least size and at a common laptop screen. Then an open refused.
    const std::string least = sizes.back().name;
    const auto problemsAt = [&](StatusLook& look, const std::string& size) {
      h.then([&](EditorHarness& e) { openProblemProject(e, clean, folder.path() / "problems.project.tavi", 140, 3); });
      noteStatus(h.wait(3), texts, look, scale).shoot("header_problems_" + size);
      readTooltip(h, look).shoot("header_problems_tooltip_" + size);
    };
    problemsAt(problems, least);
    h.pointAt(1, 200).then([&](EditorHarness& e) { e.view().openProject(folder.path() / older); });
    noteStatus(h.wait(3), texts, refused, scale).shoot("header_refused_" + least);
    if (scale == 1.0f) {
      testing::resizeWindow(h, 1366, 768).wait(4);
      problemsAt(wide, "1366x768");
    }
    EXPECT_EQ(h.run(4000), 0);
    ASSERT_TRUE(h.finished());
    {
      // The count first, over the row's lines; only the words may be cut.
      const std::string count = "1 error and 9 warnings:";
      EXPECT_EQ(counted.shortText.rfind(count + " ", 0), 0u) << counted.shortText;
      // Beside "No sound" at the least size two lines are left, narrower than "9 warnings:": each count stays on
      // the line of its word, cut there rather than parted from it.
      std::string shown;
      for (const std::string& line : counted.lines) {
        shown += (shown.empty() ? "" : " ") + line;
        const std::string last = line.substr(line.rfind(' ') + 1);
        EXPECT_FALSE(!last.empty() && std::ranges::all_of(last, [](char ch) { return ch >= '0' && ch <= '9'; }))
            << "a count apart from its word: " << line;
      }
      EXPECT_EQ(shown.rfind("1 error and 9 w", 0), 0u) << shown;
      ASSERT_FALSE(counted.lines.empty());
      EXPECT_LE(counted.lines.size(), 2u) << shown;
      EXPECT_EQ(counted.lines.front().find("\xE2\x80\xA6"), std::string::npos) << counted.lines.front();
    }
    constexpr std::string_view kFindings[] = {"No machine ", "Unknown parameter", "Out of range ("};
    if (scale != 1.0f) {
      SCOPED_TRACE("45 warnings at 1366x768");
      EXPECT_EQ(many.status.rfind("Opened many warnings.project.tavi: 45 warnings: ", 0), 0u) << many.status;
      ASSERT_FALSE(many.lines.empty()) << "the status's short form at the first row's end";
      EXPECT_EQ(many.lines.front().shown.rfind("45 warnings", 0), 0u) << many.lines.front().shown;
      expectTooltipTellsAll(many, 45, kFindings);
    }
    for (const StatusLook* look : {&problems, &wide}) {
      if (look == &wide && scale != 1.0f) continue;
      SCOPED_TRACE(look == &wide ? "3 errors and 140 warnings at 1366x768" : "3 errors and 140 warnings at " + least);
      const std::string count = "3 errors and 140 warnings: ";
      EXPECT_EQ(look->status.rfind("Opened problems.project.tavi: " + count + "No machine ", 0), 0u) << look->status;
      EXPECT_EQ(look->detail.rfind("No machine ", 0), 0u) << look->detail;
      // The count whole, then as much of the first error as fits, never a warning before it. At the least size
      // "No sound" keeps a line of the three, and the two left hold the numbers, not all of the words.
      const std::string shown = look->joined();
      ASSERT_TRUE(look->audio.has_value()) << "\"No sound\" stays in view";
      if (look == &wide) {
        EXPECT_EQ(shown.substr(0, count.size() - 1), count.substr(0, count.size() - 1)) << shown;
        if (shown.size() > count.size()) {
          EXPECT_EQ(shown.substr(count.size(), 2), "No") << shown;
        }
      } else {
        EXPECT_EQ(shown.rfind("3 errors and 140", 0), 0u) << shown;
        EXPECT_LE(look->lines.size(), 2u) << shown;
      }
      expectClearOfTheButtons(*look);
      expectTooltipTellsAll(*look, 143, kFindings);
    }
    {
      // A refused open says some of why, not only whose.
      SCOPED_TRACE("refused at " + least);
      const std::string head = "Could not open " + older + ": ";
      ASSERT_EQ(refused.status.rfind(head, 0), 0u) << refused.status;
      const std::string reason = refused.status.substr(head.size());
      const std::string shown = refused.joined();
      // Beside "No sound", two lines: what failed whole, and the reason begun.
      ASSERT_TRUE(refused.audio.has_value()) << "\"No sound\" stays in view";
      EXPECT_EQ(shown.rfind("Could not open: " + reason.substr(0, 2), 0), 0u) << shown << " / " << reason;
      expectClearOfTheButtons(refused);
    }
    if (scale != 1.0f) {
      EXPECT_EQ(warned.status.rfind("Opened loud voices.project.tavi: 6 warnings: ", 0), 0u) << warned.status;
      EXPECT_EQ(warned.shortText.rfind("6 warnings: ", 0), 0u) << warned.shortText;
      // The short form, drawn over one line or two, each whole; then the audio's own status.
      std::string shown;
      for (const std::string& line : warned.lines) {
        if (line.rfind("No sound", 0) == 0) continue;
        EXPECT_EQ(line.find("\xE2\x80\xA6"), std::string::npos) << line;
        shown += (shown.empty() ? "" : " ") + line;
      }
      EXPECT_EQ(shown, warned.shortText);
    }
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      SCOPED_TRACE(sizes[k].name);
      const Seen& at = seen[k];
      ASSERT_EQ(at.forward.size(), sizes[k].stepKits ? 10u : 1u);
      ASSERT_EQ(at.back.size(), sizes[k].stepKits ? 9u : 0u);
      const ui::Rect box = at.forward.front().kitBox;
      EXPECT_GT(box.w, 0.0f);
      std::string previous = at.forward.front().kit;
      for (const std::vector<HeaderFrame>* frames : {&at.forward, &at.back})
        for (const HeaderFrame& f : *frames) {
          SCOPED_TRACE(f.kit);
          EXPECT_EQ(f.kitBox.x, box.x);
          EXPECT_EQ(f.kitBox.y, box.y);
          EXPECT_EQ(f.kitBox.w, box.w);
          EXPECT_EQ(f.kitBox.h, box.h);
          if (&f != &at.forward.front()) {
            EXPECT_NE(f.kit, previous) << "each click at the arrow's place loads a kit";
          }
          previous = f.kit;
        }
      // "<" walks back the way ">" came (to the first kit of the library:
      // a kit from elsewhere before the first step is not in its ring).
      for (std::size_t i = 0; i + 1 < at.back.size(); ++i) EXPECT_EQ(at.back[i].kit, at.forward[8 - i].kit) << i;
      // The header's texts, of one frame in the kits' steps.
      for (const HeaderFrame& f : at.forward) {
        bool bpm = false, swing = false, name = false;
        for (const RowText& t : f.texts) {
          if (t.box.y > 90 * scale) continue;  // below the header
          bpm |= t.shown == "BPM";
          swing |= t.shown == "SWING";
          if (t.box.x >= box.x && t.box.x < box.x + box.w && t.box.y < 40 * scale &&
              t.shown.rfind(f.kit.substr(0, 3), 0) == 0) {
            name = true;
            const std::size_t kept = t.shown.find("\xE2\x80\xA6");
            EXPECT_GE(kept == std::string::npos ? t.shown.size() : kept, 6u) << t.shown;
          }
        }
        EXPECT_TRUE(bpm) << "the tempo readout";
        EXPECT_TRUE(swing) << "the swing readout";
        EXPECT_TRUE(name) << "the kit's name";
      }
      EXPECT_GT(at.swingAfter, at.swingBefore) << "dragged up, the swing grows";
    }
  }
  ui::setTextProbe({});
}

std::vector<std::string> openedTargets;

bool recordTarget(const std::string& target) {
  openedTargets.push_back(target);
  return true;
}

bool noOpener(const std::string&) { return false; }

// Where the system's opener cannot be started, the header says so, the
// manual's path in its tooltip.
TEST(HeaderWindow, HelpManualOpensTheReadmeOfTheSourceTreeOrSaysItCouldNot) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  openedTargets.clear();
  const ui::OpenHandler before = ui::exchangeOpenHandler(recordTarget);
  EditorHarness h({});
  std::string statusAfterOpening;
  h.wait(3).click(49, 43).chooseMenuEntry("Manual").wait(3);
  h.then([&](EditorHarness& e) {
    statusAfterOpening = e.view().statusText();
    ui::exchangeOpenHandler(noOpener);
  });
  h.click(49, 43).chooseMenuEntry("Manual").wait(3);
  EXPECT_EQ(h.run(), 0);
  ui::exchangeOpenHandler(before);
  ASSERT_TRUE(h.finished());
  ASSERT_EQ(openedTargets.size(), 1u);
  const std::filesystem::path manual(openedTargets[0]);
  EXPECT_EQ(manual.filename(), "README.md");
  EXPECT_TRUE(manual.is_absolute()) << manual;
  EXPECT_TRUE(std::filesystem::is_regular_file(manual)) << manual;
  EXPECT_EQ(statusAfterOpening, "") << "an opened manual needs no word";
  EXPECT_EQ(h.view().statusText(), "Could not open the manual: the system's opener could not be started");
  EXPECT_TRUE(h.view().statusIsError());
  EXPECT_EQ(h.view().statusDetail(), "The manual is at " + manual.string());
}

}  // namespace
}  // namespace tavi
