#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/sample.h"
#include "storage/json/json_value.h"
#include "storage/json/preserved_field.h"
#include "storage/zip/zip_entry.h"

namespace tavi::tm {

// A sample slot of the last opened file whose audio could not be read. Saves
// write its reference back, and the archive's entry as it was stored when the
// file had one, for as long as the slot is the one that was opened: the same
// id and name, and no audio of its own. A slot cleared or given new audio
// (by any road, undo included) no longer matches, and the next save leaves
// the entry out; undone again, it matches again.
struct UnreadableSample {
  std::uint8_t slot = 0;
  std::string slotId;
  std::string slotName;
  std::string reference;  // the document's text for the slot's audio
  std::string reason;     // why, in the user's words: "damaged", "not a readable WAV file"
  std::shared_ptr<const ZipStoredEntry> entry;  // shared by the slots that name it; null when none
  std::string toldAt;     // where the open's word about the slot points, as the file keys it
};

// The engine host's samples, indexed like the project's slots. Changed on
// the user-interface thread only; the audio thread sees it through a
// published SampleTable. Entries may be null.
//
// The members before `samples` are what the last opened project file held
// beyond what this build writes or reads; an open fills them and every save
// reads them, so a load and save keeps another program's additions, what this
// build could not take and the audio it could not read. Nothing else touches
// them. What belongs to the opened kit (its sounds, voices, macros and their
// notes) is written back only while the part's `kitLoads` is `openedKitLoads`.
struct SamplePool {
  JsonValue openedDocument;                    // the instance document as read, moved values as played; null when none
  std::vector<PreservedField> preservedFields; // its members the next save would not write
  std::vector<KeptValue> keptValues;           // its values the open could not take
  std::vector<JsonValue> keptNotes;            // audition notes the groove does not make again
  std::uint32_t openedKitLoads = 0;
  std::vector<ZipEntry> keptEntries;           // archive entries that were neither document nor asset
  std::vector<ZipStoredEntry> keptStoredEntries;  // damaged ones of them, as the archive stored them
  std::vector<ZipEntry> keptAssets;            // its assets no slot plays, by their bare hash names
  std::vector<UnreadableSample> unreadableSamples;  // slots whose audio the open could not read
  std::vector<std::unique_ptr<Sample>> samples;
};

}  // namespace tavi::tm
