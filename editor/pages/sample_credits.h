#pragma once

#include <string>
#include <vector>

#include "engine/factory/factory_samples.h"
#include "engine/model/project.h"
#include "ui/rect.h"

namespace tavi {

/// The credited collections (sources 1 to 4) of the slots in use, each once,
/// in the order their first slot appears.
std::vector<int> usedCreditSources(const tm::Project& project);

/// A collection's name, or in full "name — author (licence)".
std::string creditLine(const tm::SampleCredit& row, bool shortForm);

// The strip at the foot of the window that credits the factory sample
// collections the project uses: one link per collection, opening its licence.
class SampleCredits {
 public:
  void draw(const ui::Rect& r, const tm::Project& project);
};

}  // namespace tavi
