#pragma once

// documents/told: what an open mends in what it read, and tells at the member: texts made to
// fit, numbers brought into the controls' ranges, and what the first save writes otherwise than
// the file. It uses state/ and nothing above it.

#include <span>

#include "engine/model/part.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

// Files are edited by hand, damaged on disk or written by newer versions, so an opened record can
// hold any number its reader took. Before the engine or a picture sees it, every number that
// reaches the sound is brought into the range the editor's own controls give it: a value past an
// end plays at that end, a NaN at the field's default. Each value moved is a warning at the member
// that held it, and the record keeps the value as played, so the next save writes it.

/// The layout of the document the part came from, for the pointers of the warnings.
enum class OpenedForm {
    Instance,  // a state document of the current format (project or kit)
    Legacy,    // the older format's project or kit JSON
};

/// Brings the numbers of the part's tracks in use, their sounds, its macros and its timing into
/// range, reporting each value moved; `sink` may be null. With the `document` the part was read
/// from, a warning names a value as the file spelled it.
void bringOpenedPartIntoRange(Part& part, OpenedForm form, Diagnostics* sink, const JsonValue* document = nullptr);

/// Makes the opened document what the open took: every number of it that a finding says is
/// "played and saved as" another value becomes that value, and leaves its member where the words
/// name no value ("no group"). What saves keep of the document (the members this build does not
/// write, the values kept as read, the spellings of numbers) then never brings back a value the
/// open moved, and each such warning tells the truth about every save.
void takeToldValues(JsonValue& document, std::span<const Diagnostic> findings);

}  // namespace tavi::tm
