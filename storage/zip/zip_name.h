#pragma once

#include <cstdint>
#include <string_view>

namespace tavi::tm {

/// True when an entry name stays inside the archive: 1..65535 bytes, not absolute, no drive
/// prefix, no backslash, no ".." segment and no control bytes.
bool isSafeZipName(std::string_view name);

/// The general-purpose flag that marks an entry's name as UTF-8.
inline constexpr std::uint16_t kZipFlagUtf8 = 0x0800;

/// True when the name is well-formed UTF-8 (no overlong forms, surrogates or code points past
/// U+10FFFF), so an archive may mark it as UTF-8. Other names are in whatever code page the tool
/// that wrote them used, and are written back unmarked, as they came.
bool isUtf8ZipName(std::string_view name);

}  // namespace tavi::tm
