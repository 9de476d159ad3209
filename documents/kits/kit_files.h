#pragma once

// documents/kits: kit files and the kit library, the built-in kits, and applying a kit or its
// details to the part. It uses legacy/, told/ and state/; nothing in documents/ uses it.

#include <string>
#include <vector>

#include "engine/model/part.h"
#include "storage/diagnostics.h"

namespace tavi::tm {

// Kit files of the kit library and the built-in kit references. A kit file is an
// instance document of this product (possibly after a UTF-8 byte order mark) or a
// legacy project or kit; a project's package is refused as such. Every operation
// that can fail returns false and, when `error` is given, the reason; the part
// `out` points to changes only on success.

/// Loads "builtin:" and a kit index, or else a kit file by its path.
bool loadKitRef(const std::string& ref, Part* out, std::string* error, Diagnostics* diagnostics = nullptr);

/// Reads a kit file into the part. What it could not use is appended to
/// `diagnostics` when given: a kit is saved from the part it was loaded into, so
/// every member the file held that the part does not hold as read (unknown
/// members, values replaced, cut or dropped) is told there as one a save of the
/// kit will not keep. The groove is loaded but never saved with a kit.
bool loadKitFile(const std::string& path, Part* out, std::string* error, Diagnostics* diagnostics = nullptr);

/// Writes the part's kit and track settings, without its groove, as a kit file.
bool saveKitFile(const std::string& path, const Part& part, std::string* error);

/// Removes a file.
bool deleteKitFile(const std::string& path, std::string* error);

// A sound of a kit and the sample slots it plays. Kit files keep a slot's
// number and never its audio, so a kit sounds as saved only where the
// project it is loaded into holds the same audio in those slots.
struct KitSoundSlots {
  std::string name;        // the sound's name; "Track n" for a nameless one
  std::vector<int> slots;  // ascending, each once
};

/// The slots each sound of the part's tracks in use plays (a sound played by
/// several tracks once, in track order): the sample and granular machines'
/// slot, or their layers' slots; the drum machine's recorded hits and body.
/// Sounds that play no slot are left out.
std::vector<KitSoundSlots> kitSoundSlots(const Part& part);

}  // namespace tavi::tm
