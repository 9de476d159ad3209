#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/part.h"

namespace tavi::tm {

// One row of the kit browser's list: a built-in kit or a kit file of the library folder.
struct KitEntry {
  std::string ref;  // "builtin:" and the kit's index, or the kit file's full path
  std::string name;
  std::string author;
  std::uint16_t version = 1;
  std::vector<std::string> tags;  // at most 8, in order
  bool builtIn = false;
};

/// Copies the kit's author, version and tags into the entry; ref, name and builtIn stay.
void fillKitEntryDetails(KitEntry& entry, const Part& part);

}  // namespace tavi::tm
