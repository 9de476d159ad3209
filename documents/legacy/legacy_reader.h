#pragma once

// documents/legacy: the older project and kit format: its reader, its writer, and its project
// files (plain JSON, or a zip with the audio beside it) read for the one open. It uses told/ and
// state/; the project open and the kit files use it.

#include <string>

#include "engine/model/machine_kind.h"
#include "engine/model/part.h"
#include "engine/model/project.h"
#include "engine/model/sound.h"
#include "engine/model/step.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

// Reader of the older JSON project and kit format: one object with the
// project's name, its "patterns" (only the first is the part) and its
// "samples". It fails when the text is not JSON, the root is not an object,
// a sound names a machine that does not exist or the part has no track in
// use (nothing would play, and no save of it would open again). Anything
// else that is missing, of another kind or out of range takes its default or
// is skipped; every value read otherwise than written (a name cut to its
// field among them) is told to the sink, and so is what the file holds that
// no save of the current format keeps: patterns past the first, tracks past
// the count, sounds no track in use plays, macro destinations on such tracks or
// on tracks without a sound, a step listed again at an index it already gave
// (read over the one before it, the two saved as one), samples past the slots,
// and a lock, randomisation, velocity route or macro destination that a later
// one of its parameter (and track) replaces, since a save keys those by it.
// Members the format does not read (keys it does not know, entries past a
// list's room) are passed over without a word. Failure texts are written only
// when the caller passes one.

/// Reads a legacy document into a fresh project record.
bool readLegacyProject(const std::string& text, Project& project, std::string* error = nullptr,
                       Diagnostics* sink = nullptr);

/// Reads a parsed legacy document (its texts are first made UTF-8, told) into a fresh project record.
bool readLegacyDocument(JsonValue& root, Project& project, std::string* error = nullptr, Diagnostics* sink = nullptr);

/// Brings the opened part into the ranges the editor's controls give (bringOpenedPartIntoRange),
/// each value moved told as `root`, the document it was read from, spells it.
void bringLegacyPartIntoRange(Part& part, const JsonValue& root, Diagnostics* sink);

/// Reads a legacy document and keeps only its part; the part is untouched on failure.
bool readLegacyJson(const std::string& text, Part& part, std::string* error = nullptr,
                    Diagnostics* sink = nullptr);

/// Reads a pattern object (name, kit, groove, macros) into the part.
bool readLegacyPattern(const JsonValue& pattern, Part& part, std::string* error, Diagnostics* sink,
                       const std::string& pointer);

/// Reads a kit object (details and sounds) into the part's kit fields; findings go to `sink`
/// (may be null) at pointers below the kit's `pointer`.
bool readLegacyKit(const JsonValue& kit, Part& part, std::string* error, Diagnostics* sink = nullptr,
                   const std::string& pointer = {});

/// Reads the pattern's timing, tracks and steps into the part; findings go to `sink` (may be null)
/// at pointers below the pattern's `pointer`.
void readLegacyPatternBody(const JsonValue& pattern, Part& part, Diagnostics* sink = nullptr,
                           const std::string& pointer = {});

/// Reads the kit's "macros" list (at `pointer`); needs the tracks, whose sounds name the parameters.
void readLegacyMacros(const JsonValue& macros, Part& part, Diagnostics* sink = nullptr,
                      const std::string& pointer = {});

/// Reads one sound; fails, leaving it as it was, when it names an unknown machine. A parameter
/// value that is no number plays the parameter's default and is told to `sink` (may be null).
bool readLegacySound(const JsonValue& value, Sound& sound, std::string* error, Diagnostics* sink = nullptr,
                     const std::string& pointer = {});

/// Reads one step element into the step, switching it on; locks and randomisations append.
void readLegacyStep(const JsonValue& value, Step& step, MachineKind kind, Diagnostics* sink = nullptr,
                    const std::string& pointer = {});

}  // namespace tavi::tm
