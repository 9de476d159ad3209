#include "editor/common/load_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "documents/kits/kit_details.h"
#include "documents/kits/kit_files.h"
#include "engine/param_catalogue.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/hand_edited.h"
#include "tests/editor/library_test_support.h"

namespace tavi {
namespace {

tm::Diagnostic finding(tm::Severity severity, std::string pointer, std::string message) {
  tm::Diagnostic d;
  d.severity = severity;
  d.code = "test";
  d.pointer = std::move(pointer);
  d.message = std::move(message);
  return d;
}

// Errors come first wherever the file put them: the status names one, and
// the list gives every error before the warnings, each in the file's order.
TEST(LoadStatus, CountsWarningsAndErrorsAfterTheNotesAndListsThemWholeErrorsFirst) {
  using tm::Severity;
  const tm::Diagnostic info = finding(Severity::Info, "/seed", "Filled in");
  const tm::Diagnostic kick = finding(Severity::Error, "/state/sounds/s-kick/machine", "No machine \"x\"");
  const tm::Diagnostic tune = finding(Severity::Warning, "/state/sounds/s-kick/params/res_tune", "Not a value");
  const tm::Diagnostic slot = finding(Severity::Warning, "/assets/s33", "The asset is damaged");
  const tm::Diagnostic whole = finding(Severity::Warning, "", "Odd file");
  const tm::Diagnostic snare = finding(Severity::Error, "/state/sounds/s-snare/machine", "No machine \"y\"");
  const std::vector<std::string> told = {"/assets/s33"};
  struct Case {
    const char* what;
    std::string notes;
    tm::Diagnostics diagnostics;
    std::string text, detail;
    bool isError;
    std::string shortText;  // the count and the first problem's sentence, then the notes
  };
  const Case cases[] = {
      {"clean", "", {}, "Opened x", "", false, ""},
      {"infos alone are no news", "", {info}, "Opened x", "", false, ""},
      {"one warning",
       "",
       {info, tune},
       "Opened x: 1 warning: Not a value (at /state/sounds/s-kick/params/res_tune)",
       "Not a value (at /state/sounds/s-kick/params/res_tune)",
       true,
       "1 warning: Not a value"},
      {"an error after the warnings is named",
       "",
       {tune, whole, kick},
       "Opened x: 1 error and 2 warnings: No machine \"x\" (at /state/sounds/s-kick/machine); ...",
       "No machine \"x\" (at /state/sounds/s-kick/machine)\nNot a value (at "
       "/state/sounds/s-kick/params/res_tune)\nOdd file",
       true,
       "1 error and 2 warnings: No machine \"x\""},
      {"errors among warnings, each kind in the file's order",
       "",
       {whole, snare, tune, kick},
       "Opened x: 2 errors and 2 warnings: No machine \"y\" (at /state/sounds/s-snare/machine); ...",
       "No machine \"y\" (at /state/sounds/s-snare/machine)\nNo machine \"x\" (at /state/sounds/s-kick/machine)\n"
       "Odd file\nNot a value (at /state/sounds/s-kick/params/res_tune)",
       true,
       "2 errors and 2 warnings: No machine \"y\""},
      {"a note alone", "1 sample could not be read: slot 33", {slot}, "Opened x: 1 sample could not be read: slot 33",
       "1 sample could not be read: slot 33", true, "1 sample could not be read: slot 33"},
      {"a note and what it does not tell",
       "1 sample could not be read: slot 33",
       {slot, whole, whole},
       "Opened x: 1 sample could not be read: slot 33; 2 warnings: Odd file; ...",
       "1 sample could not be read: slot 33\nOdd file\nOdd file",
       true,
       "2 warnings: Odd file; 1 sample could not be read: slot 33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LoadStatus status = loadStatus("Opened x", c.notes, c.diagnostics, told);
    EXPECT_EQ(status.text, c.text);
    EXPECT_EQ(status.detail, c.detail);
    EXPECT_EQ(status.isError, c.isError);
    EXPECT_EQ(status.shortText, c.shortText);
  }
  EXPECT_EQ(problemCount(0, 0), "");
  EXPECT_EQ(problemCount(2, 0), "2 errors");
  EXPECT_EQ(problemCount(1, 1), "1 error and 1 warning");
}

// A failure's short form says why without the file's name, which may be long:
// a short status line keeps the reason, the tooltip the whole.
TEST(LoadStatus, AFailuresShortFormLeavesTheNameForTheReason) {
  const LoadStatus open = failedStatus("open", "old drums.tvp", "The project has no track in use");
  EXPECT_EQ(open.text, "Could not open old drums.tvp: The project has no track in use");
  EXPECT_EQ(open.shortText, "Could not open: The project has no track in use");
  EXPECT_TRUE(open.isError);
  EXPECT_EQ(failedStatus("save", "x.project.tavi", "short write").shortText, "Could not save: short write");
}

// A kit keeps nothing of what it could not use: its load says so in the
// failures' tone, and without the word "kept".
TEST(LoadStatus, AKitLoadWithWarningsSaysSoWithoutKept) {
  testing::ScratchFolder scratch;
  const std::filesystem::path file = scratch.path() / "kits" / "odd.kit.tavi";
  tm::Part kit{};
  kit.numTracks = 1;
  tm::resetSound(kit.sounds[0], tm::MachineKind::Drum);
  kit.tracks[0].soundIndex = 0;
  tm::setKitName(kit, "Odd");
  std::filesystem::create_directories(file.parent_path());
  std::string error;
  ASSERT_TRUE(tm::saveKitFile(file.string(), kit, &error)) << error;
  testing::addUnknownSoundParam(file);

  testing::EditorFixture f;
  f.frameAt(0);
  KitBrowser& kits = f.view->kitBrowser();
  kits.stepKit(-1);  // the demo kit is not in the library: the last entry, the one file
  ASSERT_TRUE(kits.status.has_value());
  const std::string head = "Loaded Odd: 1 warning: ";
  EXPECT_EQ(kits.status->text.substr(0, head.size()), head) << kits.status->text;
  EXPECT_NE(kits.status->text.find("no_such_param"), std::string::npos) << kits.status->text;
  EXPECT_EQ(kits.status->text.find("kept"), std::string::npos) << kits.status->text;
  EXPECT_TRUE(kits.status->isError);
  EXPECT_FALSE(kits.status->detail.empty());

  // The frame hands it to the status line with its detail, the header's tooltip.
  f.frameAt(20);
  EXPECT_EQ(f.view->statusText().substr(0, head.size()), head);
  EXPECT_TRUE(f.view->statusIsError());
  EXPECT_FALSE(f.view->statusDetail().empty());
}

}  // namespace
}  // namespace tavi
