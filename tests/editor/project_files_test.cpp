// Project open and save, and the step clipboard, in the program's window and
// in frames without one.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "documents/project/project_writer.h"
#include "engine/edits/edit_command_apply.h"
#include "engine/factory/factory_slots.h"
#include "engine/param_catalogue.h"
#include "engine/samples/slot_import.h"
#include "storage/sha256.h"
#include "tests/documents/project_compare.h"
#include "tests/documents/project_file_support.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/hand_edited.h"
#include "tests/editor/library_test_support.h"
#include "tests/engine/project_bytes.h"
#include "ui/draw/text.h"

namespace tavi {
namespace {

namespace fs = std::filesystem;
using testing::EditorFixture;
using testing::sameProject;
using testing::EditorHarness;
using testing::haveDisplay;

// The modal popups that ask before unsaved changes go: the header's, in
// front of "Open project...", and the editor's, in front of a close.
constexpr const char* kOpenPrompt = "discard";
constexpr const char* kClosePrompt = "tavi.close.discard";

TEST(ProjectFiles, TheProjectEndingIsAddedUnlessTheNameHasIt) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/songs/kit", "/songs/kit.project.tavi"},
      {"/songs/drums.json", "/songs/drums.json.project.tavi"},
      {"/songs/kit.project.tavi", "/songs/kit.project.tavi"},
      {"/songs/kit.PROJECT.TAVI", "/songs/kit.PROJECT.TAVI.project.tavi"},
      {"/songs.project.tavi/kit", "/songs.project.tavi/kit.project.tavi"},
  };
  for (const Case& c : cases) EXPECT_EQ(withProjectExtension(c.path).string(), c.expected);
}

// The centre of the open prompt's accepting button, at its bottom right
// inside its padding of 12 (84 by 24 at 100 %).
ImVec2 promptAcceptButton(EditorHarness&) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr) return ImVec2(-100, -100);
  const ImRect w = g.OpenPopupStack.back().Window->Rect();
  return ImVec2(std::floor(w.Max.x - 12 - 42), std::floor(w.Max.y - 12 - 12));
}

TEST(ProjectFilesWindow, SaveThroughTheMenuThenOpenAfterEditsRestoresIt) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const tm::testing::TempFolder folder;
  const fs::path& dir = folder.path();
  EditorHarness h({});
  h.dialogAnswers = {{(dir / "kit").string()}, {(dir / "kit.project.tavi").string()}};
  tm::Project saved{};
  std::string savedStatus;
  bool histories = false;
  bool unsavedAfterOpen = true;
  h.wait(3);
  h.click(49, 43).chooseMenuEntry("Save project...").until([](EditorHarness& e) {
    return !e.view().statusText().empty();
  });
  h.then([&](EditorHarness& e) {
    savedStatus = e.view().statusText();
    saved = e.host().project;
    // Edits after the save, and a selection, which the open must undo.
    tm::EditCommand tempo;
    tempo.kind = tm::EditKind::Tempo;
    tempo.value = 77.0f;
    e.view().applyEdit(tempo);
    e.view().setCurrentTrack(3);
    e.view().setCurrentStep(5);
    e.view().undo();
    e.view().applyEdit(tempo);
  });
  // The edits are unsaved: the open asks first. Enter keeps them; "Discard" goes on.
  h.click(49, 43).chooseMenuEntry("Open project...");
  h.until([](EditorHarness&) { return EditorHarness::openModal() == kOpenPrompt; });
  bool askedAfterEnter = false;
  float bpmAfterEnter = 0.0f;
  h.chord(SDL_SCANCODE_RETURN, 0).wait(3).then([&](EditorHarness& e) {
    askedAfterEnter = EditorHarness::openModal() == kOpenPrompt;
    bpmAfterEnter = e.host().project.part.bpm;
  });
  h.click(promptAcceptButton).until([](EditorHarness& e) { return e.view().statusText().rfind("Opened", 0) == 0; });
  h.then([&](EditorHarness& e) {
    histories = e.view().undoHistory().empty() && e.view().redoHistory().empty();
    unsavedAfterOpen = e.view().unsaved();
  });
  h.shoot("project_opened");
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_TRUE(askedAfterEnter) << "Enter discarded the edits";
  EXPECT_EQ(bpmAfterEnter, 77.0f);
  EXPECT_EQ(savedStatus, "Saved kit.project.tavi");
  EXPECT_TRUE(fs::exists(dir / "kit.project.tavi"));
  ASSERT_EQ(h.dialogRequests.size(), 2u);
  EXPECT_EQ(h.view().statusText(), "Opened kit.project.tavi");
  EXPECT_FALSE(h.view().statusIsError());
  EXPECT_EQ(h.host().project.part.bpm, saved.part.bpm);
  // Field by field: the bytes between fields are whatever each copy left there.
  for (std::size_t t = 0; t < tm::kTracksPerPart; ++t)
    tm::testing::expectSameTrack(h.host().project.part.tracks[t], saved.part.tracks[t],
                                 "track " + std::to_string(t));
  EXPECT_TRUE(histories);
  EXPECT_FALSE(unsavedAfterOpen);
  EXPECT_EQ(h.view().currentTrack(), 0);
  EXPECT_EQ(h.view().currentStep(), -1);
  const tm::Project* posted = h.host().engine.snapshot.load();
  ASSERT_NE(posted, nullptr) << "nothing takes the post without sound";
  EXPECT_TRUE(sameProject(*posted, h.host().project));
  EXPECT_EQ(h.host().engine.keepPart.load(), 0) << "an open restarts the sequencer";
}

TEST(ProjectFilesWindow, AFileThatIsNotAProjectChangesNothing) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const tm::testing::TempFolder folder;
  const fs::path& dir = folder.path();
  // A Latin-1 name, not valid UTF-8, must neither throw nor end the program.
  const fs::path notes = dir / "notes\xe9.txt";
  std::ofstream(notes) << "just some words";
  EditorHarness h({});
  tm::Project before{};
  h.wait(3).then([&](EditorHarness& e) {
    before = e.host().project;
    e.view().openProject(notes);
    e.view().openProject(dir / "missing\xe9.project.tavi");
  });
  h.shoot("project_open_failed");
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(sameProject(h.host().project, before));
  EXPECT_TRUE(h.view().statusIsError());
  EXPECT_EQ(h.view().statusText().rfind("Could not open missing\xe9.project.tavi: ", 0), 0u)
      << h.view().statusText();
  EXPECT_TRUE(h.host().retiredPools.empty());
}

// An older project with no track in use would open to nothing and save a file no open takes:
// the open is refused with its reason, and the editor keeps the project, samples and document
// extras it had.
TEST(ProjectFiles, AnOlderProjectWithNoTrackInUseIsRefusedAndTheEditorKeepsItsDocument) {
  const tm::testing::TempFolder folder;
  const fs::path file = folder.path() / "old.tvp";
  std::ofstream(file) << R"({"patterns": [{"bpm": 90, "tracks": [{"id": "kick", "steps": [{"i": 0}, {"i": 4}]}]}]})";
  EditorFixture f;
  f.frameAt(0);
  f.host->pool.openedDocument = tm::makeJsonObject();
  f.host->pool.preservedFields.push_back({{"extra"}, tm::JsonValue{}, ""});
  const tm::Project before = f.host->project;
  const std::size_t samples = f.host->pool.samples.size();
  f.view->openProject(file);
  EXPECT_TRUE(sameProject(f.host->project, before));
  EXPECT_EQ(f.host->pool.samples.size(), samples);
  EXPECT_EQ(f.host->pool.openedDocument.kind, tm::JsonKind::Object);
  EXPECT_EQ(f.host->pool.preservedFields.size(), 1u);
  EXPECT_TRUE(f.host->retiredPools.empty());
  EXPECT_TRUE(f.view->statusIsError());
  EXPECT_EQ(f.view->statusText(),
            "Could not open old.tvp: The project has no track in use (no \"numTracks\"); there is nothing this "
            "build can load");
}

TEST(ProjectFilesWindow, AProjectWithoutSamplesGetsTheFactorySlotsAndOldPoolsGoLater) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const tm::testing::TempFolder folder;
  const fs::path& dir = folder.path();
  tm::Project bare = tm::buildDemoProject();
  bare.part.bpm = 99.0f;
  std::string error;
  ASSERT_TRUE(tm::writeProjectFile((dir / "bare.project.tavi").string(), bare, tm::SamplePool{}, &error)) << error;

  EditorHarness h({});
  double firstOpenAt = -1, firstFreedAt = -1;
  std::size_t retiredAfterTwo = 0;
  h.wait(3).then([&](EditorHarness& e) {
    e.view().openProject(dir / "bare.project.tavi");
    firstOpenAt = e.lastFrame.time;
    e.view().openProject(dir / "bare.project.tavi");
    retiredAfterTwo = e.host().retiredPools.size();
  });
  h.until([&](EditorHarness& e) {
    if (e.host().retiredPools.size() < 2 && firstFreedAt < 0) firstFreedAt = e.lastFrame.time;
    return e.host().retiredPools.empty() || e.lastFrame.time - firstOpenAt > 10.0;
  });
  EXPECT_EQ(h.run(), 0);
  EXPECT_EQ(h.host().project.part.bpm, 99.0f);
  EXPECT_EQ(h.host().project.slotCount, 33);
  EXPECT_EQ(h.host().pool.samples.size(), 33u);
  EXPECT_EQ(retiredAfterTwo, 2u);
  EXPECT_TRUE(h.host().retiredPools.empty());
  // Sixty housekeeping ticks at 30 a second.
  EXPECT_GE(firstFreedAt - firstOpenAt, 1.9);
}

TEST(ProjectFilesWindow, OpeningWhileTheEngineRunsKeepsItsSamplesAlive) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const tm::testing::TempFolder folder;
  const fs::path& dir = folder.path();
  EditorHarness h({.audio = testing::nullBackendAudio, .args = {}, .scale = 1.0f, .width = 960, .height = 940});
  std::string error;
  h.wait(10).then([&](EditorHarness& e) {
    ASSERT_TRUE(tm::writeProjectFile((dir / "a.project.tavi").string(), e.host().project, e.host().pool, &error));
    for (int i = 0; i < 3; ++i) e.view().openProject(dir / "a.project.tavi");
  });
  h.until([](EditorHarness& e) { return e.host().retiredPools.empty(); });
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  EXPECT_EQ(h.view().statusText(), "Opened a.project.tavi");
}

// --- Samples the file holds but that cannot be read ---

// A package whose sample in slot 33, after the 33 factory slots, fails its checksum: saved by the
// program, then damaged. Gives the asset's entry name and the entry as the damaged file stores it.
fs::path writeDamagedPackage(const fs::path& dir, std::string& entry, tm::ZipStoredEntry& asStored) {
  auto project = std::make_unique<tm::Project>(tm::buildDemoProject());
  tm::SamplePool pool;
  tm::loadFactorySamples(*project, pool);
  std::string error;
  EXPECT_EQ(tm::importWavToSlot(pool, *project, testing::writeToneWav(dir / "mywav.wav"), &error), 33) << error;
  const fs::path path = dir / "bad_flip.project.tavi";
  EXPECT_TRUE(tm::writeProjectFile(path.string(), *project, pool, &error)) << error;
  const std::vector<std::uint8_t>& audio = pool.samples[33]->fileBytes;
  entry = "assets/" + tm::sha256Hex(audio.data(), audio.size());
  tm::testing::Bytes file = tm::testing::readFileBytes(path.string());
  tm::testing::flipChecksum(file, entry);
  tm::testing::writeFileBytes(path.string(), file);
  asStored = tm::testing::storedEntryNamed(file, entry);
  return path;
}

// The cell of a slot on the samples page, as the page lays out its grid.
ui::Rect samplesCell(EditorHarness& e, int slot) {
  const ui::Rect g = e.view().samplesView().gridRect();
  const float cw = g.w / 8, ch = std::min(g.h / 8, 34.0f * e.lastFrame.scale);
  return ui::Rect{g.x + static_cast<float>(slot % 8) * cw, g.y + static_cast<float>(slot / 8) * ch, cw, ch};
}

// The open says which sample could not be read, in the error tone; the samples page marks its
// slot and says why when it is selected, whatever the window's size; a save keeps the entry
// exactly as the file stored it.
TEST(ProjectFilesWindow, ADamagedSampleIsToldMarkedAndKeptBySaves) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const tm::testing::TempFolder folder;
  const fs::path& dir = folder.path();
  std::string entry;
  tm::ZipStoredEntry asStored;
  const fs::path damaged = writeDamagedPackage(dir, entry, asStored);
  struct Shown {
    ui::Rect box;
    std::string text;
  };
  std::vector<Shown> texts;
  ui::setTextProbe([&texts](const ui::Rect& box, std::string_view shown) { texts.push_back({box, std::string(shown)}); });
  struct Size {
    const char* name;
    int w, h;
  };
  for (const float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    // At the least size the grid has no room for a cell's text at all; its picture is for the eye.
    const std::vector<Size> sizes = scale == 1.0f ? std::vector<Size>{{"default", 960, 940}, {"1366x768", 1366, 768},
                                                                      {"minimum", 480, 360}}
                                                  : std::vector<Size>{{"640x760", 640, 760}, {"minimum", 480, 360}};
    EditorHarness h({.audio = testing::failingAudio, .args = {}, .scale = scale, .width = sizes[0].w,
                     .height = sizes[0].h});
    std::string status, savedStatus;
    bool isError = false;
    h.wait(3).then([&](EditorHarness& e) {
      e.view().openProject(damaged);
      status = e.view().statusText();
      isError = e.view().statusIsError();
    });
    h.click(131 * scale, 87 * scale).until([](EditorHarness& e) { return e.view().page() == 1; });
    h.click([](EditorHarness& e) {
      const ui::Rect cell = samplesCell(e, 33);
      return ImVec2(cell.x + cell.w / 2, cell.y + cell.h / 2);
    });
    for (const Size& size : sizes) {
      h.then([size, scale](EditorHarness& e) {
        SDL_SetWindowPosition(e.window(), 0, 0);
        SDL_SetWindowSize(e.window(), static_cast<int>(std::lround(size.w * scale)),
                          static_cast<int>(std::lround(size.h * scale)));
      });
      // The texts of exactly one frame: the caption once, inside slot 33's cell.
      h.wait(3).then([&texts](EditorHarness&) { texts.clear(); }).then([&, size](EditorHarness& e) {
        const ui::Rect cell = samplesCell(e, 33);
        int captions = 0, whys = 0;
        for (const Shown& t : texts) {
          whys += t.text == "its audio could not be read: damaged";
          if (t.text.rfind("unrea", 0) != 0) continue;
          ++captions;
          EXPECT_GE(t.box.x, cell.x) << size.name;
          EXPECT_LE(t.box.x + t.box.w, cell.x + cell.w + 0.5f) << size.name;
          EXPECT_GE(t.box.y, cell.y) << size.name;
          EXPECT_LE(t.box.y + t.box.h, cell.y + cell.h + 0.5f) << size.name;
        }
        EXPECT_EQ(whys, 1) << size.name;
        if (std::string(size.name) == "minimum")
          EXPECT_LE(captions, 1);
        else
          EXPECT_EQ(captions, 1) << size.name;
      });
      h.shoot(std::string("samples_unreadable_") + size.name + (scale == 1.0f ? "" : "_scale150"));
    }
    h.then([&](EditorHarness& e) {
      e.view().saveProject(dir / "kept");
      savedStatus = e.view().statusText();
    });
    EXPECT_EQ(h.run(), 0);
    ASSERT_TRUE(h.finished());

    EXPECT_EQ(status, "Opened bad_flip.project.tavi: 1 sample could not be read: slot 33 'mywav.wav', damaged");
    EXPECT_EQ(h.view().samplesView().selectedSlot(), 33);
    EXPECT_TRUE(isError) << "said in the error tone";
    EXPECT_EQ(savedStatus, "Saved kept.project.tavi");
    const tm::ZipStoredEntry kept =
        tm::testing::storedEntryNamed(tm::testing::readFileBytes((dir / "kept.project.tavi").string()), entry);
    EXPECT_EQ(kept.method, asStored.method);
    EXPECT_EQ(kept.crc, asStored.crc);
    EXPECT_EQ(kept.size, asStored.size);
    EXPECT_TRUE(kept.stored == asStored.stored);
  }
  ui::setTextProbe({});
}

// --- What an open could not use, and keys that name what is out of sight ---

// An open that could not use all of a file says so in the failures' tone, so
// that it shows beside "No sound" at the default window and at 800 x 600.
// On the samples page the copy, paste and delete keys leave the groove alone:
// the track they name is the bench's, which is not on screen.
TEST(ProjectFilesWindow, WhatAnOpenCouldNotUseIsToldAndKeysLeaveTheGrooveOffThePage) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const tm::testing::TempFolder folder;
  const fs::path warned = folder.path() / "warned.project.tavi";
  {
    auto project = std::make_unique<tm::Project>(tm::buildDemoProject());
    tm::SamplePool pool;
    tm::loadFactorySamples(*project, pool);
    std::string error;
    ASSERT_TRUE(tm::writeProjectFile(warned.string(), *project, pool, &error)) << error;
  }
  testing::addUnknownSoundParam(warned);

  struct Shown {
    ui::Rect box;
    std::string text;
  };
  std::vector<Shown> texts;
  ui::setTextProbe([&texts](const ui::Rect& box, std::string_view shown) { texts.push_back({box, std::string(shown)}); });
  // The header's first row as the last frames drew it.
  struct Row {
    std::optional<Shown> opened, audio;
  };
  std::vector<Row> rows;
  const auto look = [&](EditorHarness&) {
    Row row;
    for (const Shown& t : texts) {
      if (t.box.y > 70) continue;
      // Whole, or where the row is short its count and first warning.
      if (t.text.rfind("Opened", 0) == 0 || t.text.rfind("1 warning", 0) == 0) row.opened = t;
      if (t.text.rfind("No sound", 0) == 0) row.audio = t;
    }
    rows.push_back(row);
  };
  const auto groove = [](EditorHarness& e) {
    std::vector<tm::Step> steps;
    for (const tm::Track& t : e.host().project.part.tracks) steps.insert(steps.end(), t.steps.begin(), t.steps.end());
    return steps;
  };
  const auto sameSteps = [](const std::vector<tm::Step>& a, const std::vector<tm::Step>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(tm::Step)) == 0;
  };

  EditorHarness h({.audio = testing::failingAudio, .args = {}});
  std::string status, detail;
  bool isError = false;
  std::vector<tm::Step> before, offPage;
  std::size_t undoBefore = 0, undoOffPage = 0;
  int trackOnesStepsOn = -1;
  h.wait(3).then([&](EditorHarness& e) {
    e.view().openProject(warned);
    status = e.view().statusText();
    detail = e.view().statusDetail();
    isError = e.view().statusIsError();
  });
  h.wait(2).then([&](EditorHarness&) { texts.clear(); }).wait(1).then(look);
  h.shoot("open_warned_default");
  h.then([](EditorHarness& e) { SDL_SetWindowSize(e.window(), 800, 600); });
  h.wait(3).then([&](EditorHarness&) { texts.clear(); }).wait(1).then(look);
  h.shoot("open_warned_800x600");

  // The kick's steps copied on the bench; the snare current, no step selected.
  h.chord(SDL_SCANCODE_C, KMOD_CTRL).wait(2).then([&](EditorHarness& e) {
    e.view().setCurrentTrack(1);
    e.view().setCurrentStep(-1);
  });
  h.click(131, 87).until([](EditorHarness& e) { return e.view().page() == 1; });
  h.then([&](EditorHarness& e) {
    before = groove(e);
    undoBefore = e.view().undoHistory().size();
  });
  h.chord(SDL_SCANCODE_DELETE, 0).wait(2).chord(SDL_SCANCODE_V, KMOD_CTRL).wait(2).chord(SDL_SCANCODE_C, KMOD_CTRL);
  h.wait(2).then([&](EditorHarness& e) {
    offPage = groove(e);
    undoOffPage = e.view().undoHistory().size();
  });
  // Back on the bench, where the snare is on screen, Delete clears it.
  h.click(63, 87).until([](EditorHarness& e) { return e.view().page() == 0; });
  h.chord(SDL_SCANCODE_DELETE, 0).wait(2).then([&](EditorHarness& e) {
    trackOnesStepsOn = 0;
    for (const tm::Step& step : e.host().project.part.tracks[1].steps) trackOnesStepsOn += step.on;
  });
  EXPECT_EQ(h.run(), 0);
  ui::setTextProbe({});
  ASSERT_TRUE(h.finished());

  const std::string head = "Opened warned.project.tavi: 1 warning: ";
  EXPECT_EQ(status.substr(0, head.size()), head) << status;
  EXPECT_NE(status.find("no_such_param"), std::string::npos) << "it names where" << status;
  EXPECT_TRUE(isError) << "in the failures' tone";
  EXPECT_NE(detail.find("no_such_param"), std::string::npos) << detail;
  ASSERT_EQ(rows.size(), 2u);
  for (const Row& row : rows) {
    SCOPED_TRACE(&row == &rows[0] ? "default window" : "800 x 600");
    ASSERT_TRUE(row.opened.has_value()) << "the warning shows";
    ASSERT_TRUE(row.audio.has_value()) << "beside the audio status";
    EXPECT_GT(row.opened->box.w, 0.0f);
    EXPECT_LT(row.opened->box.x + row.opened->box.w, row.audio->box.x + 1);
  }
  int snareSteps = 0;
  for (std::size_t i = 16; i < 32 && i < before.size(); ++i) snareSteps += before[i].on;
  EXPECT_GT(snareSteps, 0) << "a track that Delete would have cleared";
  EXPECT_TRUE(sameSteps(offPage, before)) << "the groove is as it was";
  EXPECT_EQ(undoOffPage, undoBefore) << "and no undo step was taken";
  EXPECT_EQ(trackOnesStepsOn, 0);
}

// --- Unsaved changes ---

// The caption's close button at 100 %: inside the frame margin, 32 wide.
constexpr float kCloseX = 960 - 25 - 4 - 16, kCloseY = 43;

void editTempo(EditorHarness& e, float bpm) {
  tm::EditCommand tempo;
  tempo.kind = tm::EditKind::Tempo;
  tempo.value = bpm;
  e.view().applyEdit(tempo);
}

TEST(ProjectFilesWindow, AClosePromptGuardsUnsavedEditsOnly) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  struct Case {
    const char* what;
    bool windowManager;  // the window manager's close, else the caption's button
    bool edited;
  };
  const Case cases[] = {
      {"close button, nothing edited", false, false},
      {"window manager, nothing edited", true, false},
      {"close button after an edit", false, true},
      {"window manager after an edit", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorHarness h({});
    const auto close = [&] {
      if (c.windowManager)
        h.windowManagerClose();
      else
        h.click(kCloseX, kCloseY);
    };
    std::string modalAfterKeep = "not reached", modalAfterEnter = "not reached";
    bool unsavedAfterKeep = false;
    float bpmAfterKeep = 0.0f, bpmAfterEnter = 0.0f;
    int closedAt = 0;
    h.wait(3);
    if (c.edited) {
      h.then([](EditorHarness& e) { editTempo(e, 77.0f); });
      close();
      h.until([](EditorHarness&) { return EditorHarness::openModal() == kClosePrompt; });
      if (c.windowManager) h.shoot("project_close_prompt");
      h.chord(SDL_SCANCODE_ESCAPE, 0).wait(3).then([&](EditorHarness& e) {
        modalAfterKeep = EditorHarness::openModal();
        unsavedAfterKeep = e.view().unsaved();
        bpmAfterKeep = e.host().project.part.bpm;
      });
      close();
      h.until([](EditorHarness&) { return EditorHarness::openModal() == kClosePrompt; });
      // Enter does not discard: the program runs on with its edit.
      h.chord(SDL_SCANCODE_RETURN, 0).chord(SDL_SCANCODE_KP_ENTER, 0).wait(3).then([&](EditorHarness& e) {
        modalAfterEnter = EditorHarness::openModal();
        bpmAfterEnter = e.host().project.part.bpm;
      });
      h.then([&](EditorHarness& e) { closedAt = e.frameNumber; }).click(promptAcceptButton);
    } else {
      h.then([&](EditorHarness& e) { closedAt = e.frameNumber; });
      close();
    }
    h.wait(600);
    EXPECT_EQ(h.run(), 0);
    EXPECT_FALSE(h.finished()) << "the window stayed open";
    EXPECT_LT(h.frameNumber - closedAt, 60);
    if (c.edited) {
      EXPECT_EQ(modalAfterKeep, "") << "Keep closes the prompt";
      EXPECT_TRUE(unsavedAfterKeep);
      EXPECT_EQ(bpmAfterKeep, 77.0f);
      EXPECT_EQ(modalAfterEnter, kClosePrompt) << "Enter leaves the prompt asking";
      EXPECT_EQ(bpmAfterEnter, 77.0f);
    }
  }
}

// Unsaved is a project that differs from the one at start-up or the last
// save or open: an edit undone back to it is none, while audio put into a
// slot stays unsaved until a save.
TEST(ProjectFilesWindow, ASaveClearsTheUnsavedFlagAndAnEditSetsItUntilUndoneBackToTheSave) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const tm::testing::TempFolder folder;
  const fs::path& dir = folder.path();
  EditorHarness h({});
  std::vector<bool> unsaved;
  const auto note = [&](EditorHarness& e) { unsaved.push_back(e.view().unsaved()); };
  int closedAt = 0;
  h.wait(3).then(note);
  h.then([&](EditorHarness& e) {
    editTempo(e, 90.0f);
    note(e);
    e.view().undo();  // back to the project as it started
    note(e);
    e.view().redo();
    note(e);
    e.view().saveProject(dir / "song");
    note(e);
    editTempo(e, 91.0f);
    note(e);
    e.view().saveProject(dir / "song");
    e.view().undo();  // going back past the save is a change as well
    note(e);
    e.view().saveProject(dir / "no such folder" / "song");  // fails: still unsaved
    note(e);
    e.view().saveProject(dir / "song");
    note(e);
    e.view().publishSampleTable();  // as an imported sample does, without an edit
    note(e);
    e.view().saveProject(dir / "song");
    note(e);
    editTempo(e, 150.0f);
    note(e);
    e.view().undo();  // back to the save: the close needs no prompt
    note(e);
    closedAt = e.frameNumber;
  });
  h.click(kCloseX, kCloseY).wait(600);
  EXPECT_EQ(h.run(), 0);
  EXPECT_EQ(unsaved, (std::vector<bool>{false, true, false, true, false, true, true, true, false, true, false, true,
                                        false}));
  EXPECT_FALSE(h.finished()) << "after the save the close button ends at once";
  EXPECT_LT(h.frameNumber - closedAt, 60);
}

// The header's tempo at 100 % in the 960 x 940 window.
constexpr float kTempoAtX = 762, kTempoAtY = 87;

TEST(ProjectFilesWindow, OpenAsksFirstOnlyAfterEditsThatStayAndKeepLeavesTheProject) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  h.dialogAnswers = {{"/nowhere/never.project.tavi"}};
  std::size_t requestsWhileAsking = 99, undoSteps = 0;
  std::string modalAfterKeep = "not reached", modalAfterUndo = "not reached", openStatus;
  float bpmBefore = 0.0f, bpmDragged = 0.0f, bpmUndone = 0.0f;
  bool unsavedDragged = false, kitMarkUndone = true;
  // A drag of the tempo and its undo: nothing to lose, the open asks nothing.
  h.wait(3).then([&](EditorHarness& e) { bpmBefore = e.host().project.part.bpm; });
  h.drag(kTempoAtX, kTempoAtY, 0, -60, 20).then([&](EditorHarness& e) {
    bpmDragged = e.host().project.part.bpm;
    unsavedDragged = e.view().unsaved();
  });
  h.chord(SDL_SCANCODE_Z, KMOD_CTRL).wait(2).then([&](EditorHarness& e) {
    bpmUndone = e.host().project.part.bpm;
    kitMarkUndone = e.view().kitBrowser().isModified(e.view().editCounter);
  });
  h.click(49, 43).chooseMenuEntry("Open project...");
  h.until([](EditorHarness& e) { return !e.dialogs->requests.empty() || EditorHarness::openModal() == kOpenPrompt; });
  h.then([&](EditorHarness&) { modalAfterUndo = EditorHarness::openModal(); });
  h.until([](EditorHarness& e) { return e.view().statusText().rfind("Could not open", 0) == 0; });
  h.then([&](EditorHarness& e) { openStatus = e.view().statusText(); });
  // Edits that stay: the open asks first.
  h.then([](EditorHarness& e) {
    editTempo(e, 70.0f);
    editTempo(e, 71.0f);
  });
  h.click(49, 43).chooseMenuEntry("Open project...");
  h.until([](EditorHarness&) { return EditorHarness::openModal() == kOpenPrompt; }).wait(5);
  h.then([&](EditorHarness& e) { requestsWhileAsking = e.dialogs->requests.size(); });
  h.shoot("project_open_prompt");
  h.chord(SDL_SCANCODE_ESCAPE, 0).wait(10).then([&](EditorHarness& e) {
    modalAfterKeep = EditorHarness::openModal();
    undoSteps = e.view().undoHistory().size();
  });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_GT(bpmDragged, bpmBefore);
  EXPECT_TRUE(unsavedDragged);
  EXPECT_EQ(bpmUndone, bpmBefore);
  EXPECT_FALSE(kitMarkUndone) << "the kit's mark goes with the undo as well";
  EXPECT_EQ(modalAfterUndo, "") << "no prompt after an edit undone";
  EXPECT_EQ(openStatus.rfind("Could not open never.project.tavi", 0), 0u) << openStatus;
  EXPECT_EQ(requestsWhileAsking, 1u) << "the prompt comes before the file dialog";
  EXPECT_EQ(modalAfterKeep, "");
  EXPECT_EQ(h.dialogRequests.size(), 1u) << "Keep drops the open";
  EXPECT_EQ(h.host().project.part.bpm, 71.0f);
  EXPECT_GE(undoSteps, 1u);
  EXPECT_EQ(h.view().undoHistory().size(), undoSteps);
  EXPECT_TRUE(h.view().unsaved());
}

TEST(ProjectFilesWindow, SigtermEndsAtOnceEvenWithUnsavedEdits) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  int terminatedAt = 0;
  h.wait(3).then([&](EditorHarness& e) {
    editTempo(e, 88.0f);
    terminatedAt = e.frameNumber;
  });
  h.terminate().wait(600);
  EXPECT_EQ(h.run(), 0);
  EXPECT_FALSE(h.finished());
  EXPECT_LT(h.frameNumber - terminatedAt, 30);
  EXPECT_TRUE(h.view().unsaved());
}

// --- Clipboard ---

void setStep(tm::Project& p, int track, int step, std::uint8_t velocity) {
  tm::Step& s = p.part.tracks[static_cast<std::size_t>(track)].steps[static_cast<std::size_t>(step)];
  s.on = 1;
  s.velocity = velocity;
}

TEST(StepClipboard, CopyPasteAndClearByWhatIsSelected) {
  struct Case {
    const char* what;
    int copyStep;   // -1: the whole track
    int pasteStep;  // selection on track 2 when pasting
    bool changes;
  };
  const Case cases[] = {
      {"a track onto another track", -1, -1, true},
      {"a track onto a selected step of another", -1, 7, true},
      {"a step with no step selected", 3, -1, false},
      {"a step onto a step", 3, 9, true},
  };
  for (const Case& c : cases) {
    EditorFixture f;
    f.frameAt(0);
    setStep(f.host->project, 0, 3, 33);
    f.view->setCurrentTrack(0);
    f.view->setCurrentStep(c.copyStep);
    f.view->copy();
    f.view->setCurrentTrack(2);
    f.view->setCurrentStep(c.pasteStep);
    const tm::Project before = f.host->project;
    f.view->paste();
    const auto& target = f.host->project.part.tracks[2].steps;
    const auto& source = f.host->project.part.tracks[0].steps;
    if (!c.changes) {
      EXPECT_TRUE(sameProject(f.host->project, before)) << c.what;
      EXPECT_TRUE(f.view->undoHistory().empty()) << c.what;
      continue;
    }
    EXPECT_EQ(f.view->undoHistory().size(), 1u) << c.what;
    if (c.copyStep < 0) {
      EXPECT_EQ(std::memcmp(&target, &source, sizeof target), 0) << c.what;
    } else {
      EXPECT_EQ(target[static_cast<std::size_t>(c.pasteStep)].velocity, 33) << c.what;
    }
  }
}

// The parameter ids a step's locks and randomisations name on machine `kind`, in list order.
template <typename Entry, std::size_t N>
std::vector<std::string> idsOn(tm::MachineKind kind, const std::array<Entry, N>& list, std::uint8_t count) {
  std::vector<std::string> out;
  for (std::uint8_t i = 0; i < count; ++i) out.push_back(tm::paramInfoAt(kind, list[i].param).id);
  return out;
}

TEST(StepClipboard, PastedLocksAndRandomisationsKeepTheirMeaningOnAnotherMachine) {
  using K = tm::MachineKind;
  constexpr const char* kChain = "space_mix";
  struct Case {
    K from, to;
    const char* shared;     // a machine row both have with the same id, unit and range
    const char* fromOnly;   // a row the target's machine lacks
  };
  const Case cases[] = {
      {K::Drum, K::Sample, "level", "bleed"},      {K::Drum, K::Va, "level", "dist_amt"},
      {K::Drum, K::Granular, "level", "res_decay"}, {K::Sample, K::Drum, "level", "fadeOut"},
      {K::Sample, K::Va, "level", "tune"},         {K::Sample, K::Granular, "decay", "start"},
      {K::Va, K::Drum, "level", "wave1"},          {K::Va, K::Sample, "level", "decay"},
      {K::Va, K::Granular, "level", "attack"},     {K::Granular, K::Drum, "level", "density"},
      {K::Granular, K::Sample, "tune", "spray"},   {K::Granular, K::Va, "level", "tune"},
      {K::Drum, K::Drum, "level", "bleed"},        // the same machine: everything stays
  };
  for (const Case& c : cases) {
    for (const bool wholeTrack : {false, true}) {
      SCOPED_TRACE(std::to_string(int(c.from)) + " to " + std::to_string(int(c.to)) +
                   (wholeTrack ? ", whole track" : ", one step"));
      EditorFixture f;
      f.frameAt(0);
      tm::Part& part = f.host->project.part;
      part.tracks[0].soundIndex = 0;
      part.tracks[2].soundIndex = 2;
      tm::resetSound(part.sounds[0], c.from);
      tm::resetSound(part.sounds[2], c.to);
      const int refs[] = {tm::paramIndexById(c.from, kChain), tm::paramIndexById(c.from, c.shared),
                          tm::paramIndexById(c.from, c.fromOnly)};
      for (const int p : refs) ASSERT_GE(p, 0);
      tm::Step& source = part.tracks[0].steps[3];
      source.on = 1;
      for (const int p : refs) {
        const auto param = static_cast<std::uint32_t>(p);
        // The shared row's lock lies past its row, to be clamped.
        tm::setStepLock(source, param, p == refs[1] ? tm::paramInfoAt(c.from, p).maxValue + 1 : 0.5f);
        tm::setRandDepth(source.rands.data(), source.randCount, param, 0.3f);
      }
      f.view->setCurrentTrack(0);
      f.view->setCurrentStep(wholeTrack ? -1 : 3);
      f.view->copy();
      // The copied sound changing machine after the copy changes nothing of what was copied.
      tm::resetSound(part.sounds[0], K::Va);
      f.view->setCurrentTrack(2);
      f.view->setCurrentStep(wholeTrack ? -1 : 7);
      const tm::Project before = f.host->project;
      f.view->paste();

      const tm::Step& pasted = part.tracks[2].steps[wholeTrack ? 3 : 7];
      const std::vector<std::string> kept =
          c.from == c.to ? std::vector<std::string>{kChain, c.shared, c.fromOnly} : std::vector<std::string>{kChain, c.shared};
      EXPECT_EQ(idsOn(c.to, pasted.locks, pasted.lockCount), kept);
      EXPECT_EQ(idsOn(c.to, pasted.rands, pasted.randCount), kept);
      ASSERT_GE(pasted.lockCount, 2);
      EXPECT_EQ(pasted.locks[0].value, 0.5f);
      if (c.from != c.to) {
        EXPECT_EQ(pasted.locks[1].value, tm::paramInfoAt(c.to, pasted.locks[1].param).maxValue) << "clamped";
      } else {
        EXPECT_EQ(std::memcmp(&pasted, &source, sizeof pasted), 0) << "the same machine pastes as copied";
      }
      const tm::Project* posted = f.host->engine.snapshot.load();
      ASSERT_NE(posted, nullptr);
      EXPECT_TRUE(sameProject(*posted, f.host->project)) << "the engine gets the pasted project";
      EXPECT_EQ(f.view->undoHistory().size(), 1u);
      f.view->undo();
      EXPECT_EQ(testing::projectDifference(before, f.host->project), "");
    }
  }
}

TEST(StepClipboard, DeleteClearsTheSelectedStepOrTheWholeTrack) {
  EditorFixture f;
  f.frameAt(0);
  setStep(f.host->project, 1, 2, 90);
  setStep(f.host->project, 1, 6, 91);
  f.view->setCurrentTrack(1);
  f.view->setCurrentStep(2);
  f.view->clearStep();
  EXPECT_EQ(f.view->undoHistory().size(), 1u);
  EXPECT_EQ(f.host->project.part.tracks[1].steps[2].on, 0);
  EXPECT_EQ(f.host->project.part.tracks[1].steps[6].velocity, 91) << "only the selected step";
  f.view->setCurrentStep(-1);
  f.view->clearStep();
  EXPECT_EQ(f.view->undoHistory().size(), 1u) << "no step selected: nothing";
  f.view->clearTrack();
  for (const tm::Step& s : f.host->project.part.tracks[1].steps) EXPECT_EQ(s.on, 0);
  EXPECT_EQ(f.view->undoHistory().size(), 2u);
  f.view->undo();
  EXPECT_EQ(f.host->project.part.tracks[1].steps[6].velocity, 91);
}

}  // namespace
}  // namespace tavi
