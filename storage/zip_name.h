#pragma once

#include <string_view>

namespace tavi::tm {

/// True when an entry name stays inside the archive: 1..65535 bytes, not absolute, no drive
/// prefix, no backslash, no ".." segment and no control bytes.
bool isSafeZipName(std::string_view name);

}  // namespace tavi::tm
