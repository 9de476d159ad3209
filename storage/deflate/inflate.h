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
/// `inputUsed`, when given, receives the number of input bytes the decode read: on success up to and
/// including the byte that holds the last bit of the final block (the bytes after it are not read),
/// on failure up to where it failed. `outputProduced`, when given, receives the number of bytes the
/// decode produced, also those of a failed decode that `out` no longer holds. `expectedSize`, when
/// the caller knows what the stream should unpack to (and it is less than `declaredSize`), sizes
/// the room `out` is given; a stream that gives more is still decoded up to `declaredSize`. Once
/// the decode ends, `out` holds no more room than twice its size and a few bytes.
bool inflateData(const std::uint8_t* input, std::size_t inputLength, std::uint64_t declaredSize,
                 std::vector<std::uint8_t>& out, std::string& message, std::size_t* inputUsed = nullptr,
                 std::uint64_t* outputProduced = nullptr, std::uint64_t expectedSize = UINT64_MAX);

/// The input bytes every decode on this thread has read so far: a plain count, which checks of the
/// work a reader does weigh.
std::uint64_t inflateInputBytesRead();

}  // namespace tavi::tm
