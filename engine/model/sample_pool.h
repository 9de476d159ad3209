#pragma once

#include <memory>
#include <vector>

#include "engine/model/sample.h"

namespace tavi::tm {

// The engine host's samples, indexed like the project's slots. Changed on
// the user-interface thread only; the audio thread sees it through a
// published SampleTable. Entries may be null.
struct SamplePool {
  std::vector<std::unique_ptr<Sample>> samples;
};

}  // namespace tavi::tm
