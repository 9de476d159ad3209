#pragma once

// storage/deflate: the DEFLATE codec: inflate with its decoding tables, and
// deflate with its bit writer; both read the one set of code tables. It uses
// nothing else of storage/.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavi::tm {

/// Decodes a raw DEFLATE stream, appending at most `declaredSize` bytes to `out`. Returns false with
/// a short reason in `message` (and `out` as it was) when the stream is damaged or too long.
/// Success means a final block was decoded; the caller checks whether the size reached `declaredSize`.
/// On success `inputUsed`, when given, receives the number of input bytes the stream took, up to and
/// including the byte that holds the last bit of its final block; the bytes after it are not read.
bool inflateData(const std::uint8_t* input, std::size_t inputLength, std::uint64_t declaredSize,
                 std::vector<std::uint8_t>& out, std::string& message, std::size_t* inputUsed = nullptr);

}  // namespace tavi::tm
