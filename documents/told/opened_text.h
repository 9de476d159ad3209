#pragma once

#include <string>

#include "documents/told/file_keys.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// Makes the text of an opened instance document (a project's or a kit's) fit what this build
/// holds and writes, before the document is read, so the records, the next save and the document
/// kept for it all agree:
/// - every string and key that is not UTF-8 reads with U+FFFD in place of what is not, and a key
///   that would then read the same as another of its object takes a fresh one (as ids do, below);
/// - every sample, sound and voice id that its record's field would cut (too long, or holding a
///   NUL), and an empty one, takes a fresh id that fits (the smallest "-n" after it that no key of
///   its section has and no reference names, so that no reference comes to name it), and its
///   "assets" member and every reference follow it (also of an id separated from another once
///   repaired): exactly the places that name such an id, an empty text there included; a text
///   anywhere else keeps its value, empty or not.
/// One warning for each text it changes, at the member as the file keys it. A steps grid that
/// matched its notes still does. Returns the ids that took fresh ones, for the words the open
/// says later of the members renamed (`pointAtFileKeys`).
FileKeys fitOpenedText(JsonValue& document, Diagnostics* sink);

/// Only the first of these, for the older format, whose records take their ids as they come.
void fitOpenedStrings(JsonValue& document, Diagnostics* sink);

/// The sections of a state document whose keys are ids other members name.
enum class IdSection { Samples, Sounds, Voices };

/// Gives the keys of one section of the state their new ids, and every reference to them, as
/// an open does: exactly the places that name an id of that section. `gridStandsForNotes`: the
/// steps grid still matches the audition's notes, so a grid of the empty id takes its notes
/// along. A document without a "state" object is left as it is.
void followIdRenames(JsonValue& document, IdSection section, const IdRenames& renames, bool gridStandsForNotes);

/// Replaces every byte sequence of `text` that is not UTF-8 by U+FFFD: one for each lone lead or
/// stray byte or cut character, and one for an encoded surrogate (what a lone "\ud83d" escape
/// reads as). True when anything was replaced.
bool makeValidUtf8(std::string& text);

}  // namespace tavi::tm
