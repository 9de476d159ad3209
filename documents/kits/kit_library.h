#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "documents/kits/kit_entry.h"

namespace tavi::tm {

// The kit library: the built-in kits and one folder of kit files (".kit.tavi",
// also ".tvk"). Nothing is cached: every listing reads the folder and builds the
// built-in kits again.

/// The folder "kits" under the current directory, created when missing.
std::filesystem::path kitsDirectory();

/// The built-in kits, then the kits of the folder in the order the listing yields them.
std::vector<KitEntry> listKits(const std::string& folder);

/// One entry per built-in kit, "builtin:0" onwards.
std::vector<KitEntry> listBuiltinKits();

/// One entry per readable kit file directly in the folder; anything else is left out.
std::vector<KitEntry> scanKitFolder(const std::string& folder);

}  // namespace tavi::tm
