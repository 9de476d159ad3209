/*
 * Builds lists of kits: the built-in ones are made one by one, while each file in a folder with a
 * kit ending is loaded in full to learn its name and details. Both paths finish through
 * fillKitEntryDetails, and the ref an entry carries has the form loadKitRef takes to load that
 * kit. No state outlives a call, so the cost of a listing grows with the kit files in the folder.
 */
#include "documents/kits/kit_library.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>

#include "documents/kits/builtin_kits.h"
#include "documents/kits/kit_files.h"
#include "documents/state/record_text.h"

namespace tavi::tm {
namespace {

constexpr std::string_view kKitExtension = ".kit.tavi";
constexpr std::string_view kShortKitExtension = ".tvk";

// A directory entry that is a loadable kit file, as a list entry.
bool entryFor(const std::filesystem::directory_entry& file, KitEntry& entry, Part& part) {
  std::error_code code;
  if (!std::filesystem::is_regular_file(file.status(code)) || code) return false;
  const std::string name = file.path().filename().string();
  const bool longForm = name.ends_with(kKitExtension);
  if (!longForm && !name.ends_with(kShortKitExtension)) return false;

  entry.ref = file.path().string();
  // The load is also the test: a file with the right ending that cannot be read gets no entry, and
  // the reason is dropped.
  if (!loadKitFile(entry.ref, &part, nullptr)) return false;
  entry.name = std::string(fieldText(part.kitName));
  if (entry.name.empty()) {
    // A nameless kit is listed by its file name without the ending: "deep.kit.tavi" has 13
    // characters, less 9 leaves "deep".
    entry.name = name.substr(0, name.size() - (longForm ? kKitExtension.size() : kShortKitExtension.size()));
  }
  fillKitEntryDetails(entry, part);
  return true;
}

}  // namespace

std::filesystem::path kitsDirectory() {
  const std::filesystem::path folder = std::filesystem::current_path() / "kits";
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  // A failure is only reported: the path is still returned, and scanning a folder that does not
  // exist gives an empty list.
  if (code) std::fprintf(stderr, "tavimorra: cannot create %s: %s\n", folder.string().c_str(), code.message().c_str());
  return folder;
}

std::vector<KitEntry> listKits(const std::string& folder) {
  std::vector<KitEntry> list = listBuiltinKits();
  std::vector<KitEntry> files = scanKitFolder(folder);
  list.insert(list.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  return list;
}

std::vector<KitEntry> listBuiltinKits() {
  std::vector<KitEntry> list;
  for (int i = 0; i < factoryKitCount(); ++i) {
    const Part part = buildFactoryKit(i);
    KitEntry entry;
    entry.ref = "builtin:" + std::to_string(i);
    entry.name = std::string(fieldText(part.kitName));
    fillKitEntryDetails(entry, part);
    entry.builtIn = true;
    list.push_back(std::move(entry));
  }
  return list;
}

std::vector<KitEntry> scanKitFolder(const std::string& folder) {
  std::vector<KitEntry> list;
  const std::filesystem::path path(folder);
  std::error_code code;
  if (!std::filesystem::is_directory(path, code) || code) return list;

  // Error codes throughout: the scan runs on the editor's thread, and one unreadable
  // entry must not take the whole list with it.
  std::filesystem::directory_iterator it(path, code);
  if (code) return list;
  // One record serves every file; after a failed load it may still hold an earlier kit, but
  // entryFor returns before reading it.
  auto part = std::make_unique<Part>();
  for (const std::filesystem::directory_iterator end; it != end;) {
    KitEntry entry;
    if (entryFor(*it, entry, *part)) list.push_back(std::move(entry));
    // A listing that cannot advance would yield the same entry for ever.
    it.increment(code);
    if (code) break;
  }
  return list;
}

}  // namespace tavi::tm
