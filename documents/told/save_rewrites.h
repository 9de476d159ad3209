#pragma once

#include <span>

#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

// What a save writes differently from the opened file, where no reader had a word for it, is
// told at the member once the open knows what its first save holds.

/// Tells, against `written` (the document a save right after the open writes), the two rewrites
/// no reader sees whole: a number that is not finite (JSON has no spelling for it: a member kept
/// as read is saved as null, one written afresh as the value that plays) and the `order` of a
/// voice or a sample, which is saved as the place the entry plays in. An order that a finding
/// already tells about keeps that word.
void tellRewrites(const JsonValue& document, const JsonValue& written, Diagnostics* sink, std::size_t firstFinding);

}  // namespace tavi::tm
