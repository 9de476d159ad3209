/*
 * Exercises listing, saving, loading and deleting of kits against real folders on disk. A listing
 * starts with the nine built-in kits, and the kit files found in the folder follow, so the tests
 * treat index 9 as the first file entry. The ref in an entry is the handle that loading and
 * deletion take, which ties the scan to the other calls. Files are written through the library's
 * own save or by hand where broken content is wanted.
 */
#include "documents/kits/kit_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "documents/kits/builtin_kits.h"
#include "documents/kits/kit_details.h"
#include "documents/kits/kit_files.h"
#include "tests/documents/kit_test_support.h"

namespace tavi {
namespace {

using kit_test::freshFolder;
using kit_test::writeFile;

TEST(KitLibrary, KitsDirectoryIsCreatedOnceUnderTheCurrentDirectory) {
  const auto folder = freshFolder("cwd");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  ::testing::internal::CaptureStderr();
  const auto first = tm::kitsDirectory();
  // The second call meets the folder the first one made; it must return the same path and print
  // nothing to stderr.
  const auto second = tm::kitsDirectory();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // The current directory belongs to the whole process, so it is put back before the checks;
  // otherwise later tests would run inside this folder.
  std::filesystem::current_path(previous);
  EXPECT_EQ(first, folder / "kits");
  EXPECT_EQ(second, first);
  EXPECT_TRUE(std::filesystem::is_directory(first));
  EXPECT_EQ(printed, "");
}

TEST(KitLibrary, AMissingFolderListsTheBuiltinKits) {
  const auto list = tm::listKits((freshFolder("missing") / "not-here").string());
  // An assertion that stops the test, because the loop indexes the list up to 8.
  ASSERT_EQ(list.size(), 9u);
  for (int k = 0; k < 9; ++k) {
    const tm::KitEntry& entry = list[static_cast<std::size_t>(k)];
    EXPECT_EQ(entry.ref, "builtin:" + std::to_string(k));
    EXPECT_EQ(entry.name, tm::buildFactoryKit(k).kitName);
    EXPECT_EQ(entry.author, "Tavimorra");
    EXPECT_EQ(entry.version, 1);
    EXPECT_TRUE(entry.builtIn);
  }
  EXPECT_EQ(list[8].tags, (std::vector<std::string>{"acoustic", "70s", "rock"}));
}

TEST(KitLibrary, FolderScanListsLoadableKitFilesOnly) {
  const auto folder = freshFolder("scan");
  tm::Part named = tm::buildFactoryKit(3);
  tm::setKitTags(named, "mine, loud");
  tm::Part unnamed = tm::buildFactoryKit(4);
  // With no stored name, the listing has to fall back on the file name.
  tm::setKitName(unnamed, "");
  for (const char* file : {"drums.kit.tavi", "drums.tvk", "Drums.KIT.TAVI", "drums.json"}) {
    ASSERT_TRUE(tm::saveKitFile((folder / file).string(), named, nullptr));
  }
  ASSERT_TRUE(tm::saveKitFile((folder / "Deep Kick.kit.tavi").string(), unnamed, nullptr));
  writeFile(folder / "x.tvk", R"({"patterns": [{"numTracks": 1}]})");
  writeFile(folder / "text.kit.tavi", "not json");
  writeFile(folder / "empty.kit.tavi", "");
  writeFile(folder / "cut.kit.tavi", R"({"kind": "instance", "plugin": "tavi)");
  // Well-formed JSON of the right kind, but its plugin is not ours, so parsing alone does not earn
  // a place in the list.
  writeFile(folder / "other.kit.tavi", R"({"kind": "instance", "spec": "1.0", "plugin": "else", "state": {}})");
  writeFile(folder / "left.kit.tavi.saving", "{}");
  // A directory whose name ends like a kit file must not be taken for one.
  std::filesystem::create_directories(folder / "dir.kit.tavi");
  // Entries whose status cannot be read are skipped, not thrown into the editor.
  std::filesystem::create_symlink("loop.kit.tavi", folder / "loop.kit.tavi");
  std::filesystem::create_symlink("nothing-there", folder / "dangling.kit.tavi");
  std::filesystem::create_symlink("drums.kit.tavi", folder / "link.kit.tavi");

  const auto list = tm::listKits(folder.string());
  ASSERT_GE(list.size(), 9u);
  std::map<std::string, tm::KitEntry> files;
  for (std::size_t i = 9; i < list.size(); ++i) {
    EXPECT_FALSE(list[i].builtIn);
    files[std::filesystem::path(list[i].ref).filename().string()] = list[i];
  }
  // The five are drums.kit.tavi, drums.tvk, Deep Kick.kit.tavi, x.tvk and link.kit.tavi;
  // Drums.KIT.TAVI is left out, as the ending is matched by case. The count comes first because
  // operator[] below would add an empty entry for a missing name.
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files["link.kit.tavi"].name, "Hard Rave");
  EXPECT_EQ(files.count("drums.kit.tavi"), 1u);
  EXPECT_EQ(files.count("drums.tvk"), 1u);
  EXPECT_EQ(files["drums.kit.tavi"].name, "Hard Rave");
  EXPECT_EQ(files["drums.kit.tavi"].ref, (folder / "drums.kit.tavi").string());
  EXPECT_EQ(files["drums.tvk"].tags, (std::vector<std::string>{"mine", "loud"}));
  EXPECT_EQ(files["Deep Kick.kit.tavi"].name, "Deep Kick");
  EXPECT_EQ(files["x.tvk"].name, "x");

  // What the list names is what loads and deletes.
  tm::Part loaded{};
  EXPECT_TRUE(tm::loadKitRef(files["x.tvk"].ref, &loaded, nullptr));
  EXPECT_TRUE(tm::deleteKitFile(files["drums.tvk"].ref, nullptr));
  // A fresh scan sees the deletion: 9 built-ins and 5 files make 14, then 13.
  EXPECT_EQ(tm::listKits(folder.string()).size(), list.size() - 1);
}

TEST(KitLibrary, SavedBuiltinKitsAreListedAndLoadBack) {
  const auto folder = freshFolder("library");
  for (int k = 0; k < tm::factoryKitCount(); ++k) {
    ASSERT_TRUE(tm::saveKitFile((folder / ("kit" + std::to_string(k) + ".kit.tavi")).string(),
                                tm::buildFactoryKit(k), nullptr));
  }
  const auto list = tm::listKits(folder.string());
  ASSERT_EQ(list.size(), 18u);
  for (std::size_t i = 9; i < list.size(); ++i) {
    const std::string file = std::filesystem::path(list[i].ref).filename().string();
    // For "kit3.kit.tavi" the text from position 3 is "3.kit.tavi", and stoi stops at the dot and
    // gives 3. Taking the kit number from the name leaves the test independent of the order of the
    // scan.
    const int k = std::stoi(file.substr(3));
    SCOPED_TRACE(file);
    EXPECT_EQ(list[i].name, list[static_cast<std::size_t>(k)].name);
    EXPECT_EQ(list[i].tags, list[static_cast<std::size_t>(k)].tags);
    tm::Part loaded{};
    ASSERT_TRUE(tm::loadKitRef(list[i].ref, &loaded, nullptr));
    // The groove is stripped from the expected kit, since a kit file is not expected to bring it
    // back.
    kit_test::expectSameKit(loaded, kit_test::withoutGroove(tm::buildFactoryKit(k)));
  }
}

}  // namespace
}  // namespace tavi
