#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/diagnostics.h"

namespace tavi::tm {

/// True when an entry name stays inside the archive: 1..65535 bytes, not absolute, no drive
/// prefix, no backslash, no ".." segment and no control bytes.
bool isSafeZipName(std::string_view name);

/// How a name is spelled otherwise than this archive's own names are, where it is read all the same.
struct ZipNameAsRead {
    std::string name;           ///< the name it is read by; empty when it is read as stored
    bool backslashes = false;   ///< its folders were separated by backslashes, as some Windows tools write
    bool fromTop = false;       ///< it began with "./", as some tools write the archive's top
};

/// The name an entry stored as `stored` is read by: backslashes between folders made slashes, and a
/// leading "./" (or several) dropped, where the name that gives is safe. A name that is unsafe
/// either way is read as stored (and refused).
ZipNameAsRead zipNameAsRead(std::string_view stored);

/// Tells, with a Warning for the name as stored, how a name read otherwise than stored was read.
void warnOfNameAsRead(Diagnostics* diagnostics, std::string_view stored, const ZipNameAsRead& asRead);

/// Gives an entry kept from its local header on (`kept`) the name it is read by, where its header
/// spells that name otherwise.
void nameTheKeptHeader(std::vector<std::uint8_t>& kept, const std::string& name);

/// The general-purpose flag that marks an entry's name as UTF-8.
inline constexpr std::uint16_t kZipFlagUtf8 = 0x0800;

/// True when the name is well-formed UTF-8 (no overlong forms, surrogates or code points past
/// U+10FFFF), so an archive may mark it as UTF-8. Other names are in whatever code page the tool
/// that wrote them used, and are written back unmarked, as they came.
bool isUtf8ZipName(std::string_view name);

}  // namespace tavi::tm
