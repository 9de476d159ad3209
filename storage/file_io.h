#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavi::tm {

/// Largest file that is read whole. Nothing bigger is a project: a zip without Zip64 addresses at
/// most 4 GiB, and the archive limits allow 2 GiB of contents.
inline constexpr std::uint64_t kMaxWholeFileBytes = 0xFFFFFFFFull;

/// Reads a regular file whole. False, with `bytes` untouched, when it cannot be opened, is not a
/// regular file, is larger than kMaxWholeFileBytes or reads short; std::bad_alloc, with `bytes`
/// untouched, when it does not fit in memory, so the caller can say so.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

/// Replaces the file at `path` (or the file a symbolic link there points to) with the bytes,
/// writing a new file beside it first and renaming it over the old one only once it is complete,
/// so a failed save never damages what was there. The old file's permissions carry over. False
/// with "cannot open output file" or "short write" in `error` (when given) on failure.
bool replaceFileContents(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);

}  // namespace tavi::tm
