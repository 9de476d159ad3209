#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/zip/zip_reader.h"

namespace tavi::tm {

/// Where one sample slot's audio comes from once a format's reader has read the file, and what
/// the slot is told when it ends up without audio.
struct SlotAudioSource {
    const std::vector<std::uint8_t>* file = nullptr;  ///< the audio file; held by what was read
    const char* code = nullptr;   ///< the warning's code when the slot has no audio; none: nothing is told
    std::string pointer;          ///< the member the warning names
    std::string message;
    const char* reason = nullptr;  ///< listed among the unreadable samples, in the user's words; none: not listed
    std::string reference;         ///< what the file named for the slot, for that list
    const ZipRecord* keep = nullptr;  ///< the archive's record of the slot's entry, kept as it is stored
};

/// What every format's reader hands to the end of an open besides the project it read: where
/// each slot's audio comes from. A file that holds no audio at all leaves the pool as it is.
struct OpenedSlots {
    bool audio = false;
    std::vector<SlotAudioSource> slots;  ///< by slot, up to the slots in use
};

}  // namespace tavi::tm
