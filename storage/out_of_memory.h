#pragma once

#include <string>
#include <string_view>

namespace tavi::tm {

// What a reader or writer says when an allocation fails. Opens and saves catch std::bad_alloc
// themselves, so a file too big for this machine fails like any other bad file and leaves the
// open project as it was.

/// The text of an open that ran out of memory: "not enough memory to open " and the file's name.
inline std::string notEnoughMemoryToOpen(std::string_view name) {
    return "not enough memory to open " + std::string(name);
}

/// The text of a save that ran out of memory; the file on disk is left as it was.
inline constexpr const char* kNotEnoughMemoryToSave = "not enough memory to save";

}  // namespace tavi::tm
