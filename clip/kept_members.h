#pragma once

#include "storage/json/json_value.h"

namespace tavi::tm {

/// The last step of every writer that keeps members: puts each kept member back (over a
/// written member of the same key, where it stands, else at the end), then gives every number
/// that still equals the one at the same place in `previous` its old spelling. `kept` and
/// `previous` may be null.
void mergeKeptMembers(JsonValue& written, const JsonValue& kept, const JsonValue& previous);

}  // namespace tavi::tm
