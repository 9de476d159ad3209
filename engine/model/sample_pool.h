#pragma once

#include <memory>
#include <vector>

#include "engine/model/sample.h"
#include "storage/json_value.h"
#include "storage/preserved_field.h"
#include "storage/zip_entry.h"

namespace tavi::tm {

// The engine host's samples, indexed like the project's slots. Changed on
// the user-interface thread only; the audio thread sees it through a
// published SampleTable. Entries may be null.
//
// The first three members are what the last opened project file held beyond
// what this build writes; an open fills them and every save reads them, so
// a load and save keeps another program's additions. Nothing else touches
// them.
struct SamplePool {
  JsonValue openedDocument;                    // the instance document as read; null when none
  std::vector<PreservedField> preservedFields; // its members the next save would not write
  std::vector<ZipEntry> keptEntries;           // archive entries that were neither document nor asset
  std::vector<std::unique_ptr<Sample>> samples;
};

}  // namespace tavi::tm
