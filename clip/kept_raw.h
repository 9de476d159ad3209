#pragma once

#include "storage/json/json_value.h"

namespace tavi::tm {

/// Returns a record that could not be read: its defaults, with the value kept exactly as it
/// was written so that the writer can put it back. Serves every clip record that has the
/// `raw` and `keptRaw` fields.
template <typename Record>
Record keptRawRecord(const JsonValue& written) {
    Record record;
    record.raw = written;
    record.keptRaw = true;
    return record;
}

}  // namespace tavi::tm
