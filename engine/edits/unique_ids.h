#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "engine/model/model_limits.h"
#include "engine/model/part.h"
#include "engine/model/project.h"

namespace tavi::tm {

// Deterministic, unique ids for tracks ("v-"), sounds ("s-") and sample
// slots ("smp-"), derived from names. Ids that are already unique are never
// changed, so they survive a load and a save.

using IdText = char[kShortTextBytes];

// The entries of one list while ids are handed out.
struct IdList {
  std::span<const IdText> ids;    // current id of every entry
  std::span<const bool> taken;    // entries whose id others must avoid
  std::size_t self = 0;           // the entry being named
};

/// Builds prefix-slug, adding -2..-99 while another taken entry holds it.
void makeUniqueId(const char* prefix, std::string_view name, std::string_view fallback,
                  const IdList& list, IdText& out);

/// Gives every track in use and every sound they play a unique id; how many it assigned.
int assignUniqueIds(Part& part);

/// Gives every named sample slot in use a unique id; how many it assigned.
int assignUniqueSampleIds(Project& project);

}  // namespace tavi::tm
