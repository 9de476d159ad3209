#pragma once

#include <string_view>

#include "clip/clip_note.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// Reads one element of a clip's "notes"; always gives a note, kept raw when it cannot be
/// read at all. `pointer` is the element's own.
ClipNote readClipNote(const JsonValue& element, std::string_view pointer, Diagnostics* sink);
/// Returns the note object, members in the format's order, kept members after them.
JsonValue writeClipNote(const ClipNote& note);

/// Reads one expression: a number, or a curve of [beatsFromNoteStart, value] pairs.
NoteExpression readNoteExpression(const JsonValue& value, std::string_view pointer,
                                  Diagnostics* sink);
/// Returns the expression's value.
JsonValue writeNoteExpression(const NoteExpression& expression);

/// Reads a note's "rand" object.
NoteRandom readNoteRandom(const JsonValue& object, std::string_view pointer, Diagnostics* sink);
/// Returns the "rand" object.
JsonValue writeNoteRandom(const NoteRandom& random);

}  // namespace tavi::tm
