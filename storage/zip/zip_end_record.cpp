// The end record: where it is, and whether the directory it names can be read.
#include <optional>
#include <string>

#include "storage/zip/zip_reading.h"

namespace tavi::tm::zip_reading {
namespace {

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentLength = 0xFFFF;
constexpr std::uint16_t kZip64Count = 0xFFFF;

// The end record is looked for within the last 64 KiB and its own size, as other readers look. One
// whose comment runs exactly to the end of the buffer counts first, so the signature bytes inside a
// comment are not mistaken for it; failing that, the last one there, whose comment some tool cut
// short or appended bytes to. `trailing` is how many bytes follow its comment.
bool findEndRecord(const std::uint8_t* bytes, std::size_t n, std::size_t& at, std::size_t& trailing) {
    const std::size_t reach = kEndRecordSize + kMaxCommentLength + 1;
    const std::size_t lowest = n > reach ? n - reach : 0;
    std::optional<std::size_t> last;
    for (std::size_t p = n - kEndRecordSize;; --p) {
        if (readU32LE(bytes, p) == zip_signature::EndRecord) {
            if (p + kEndRecordSize + readU16LE(bytes, p + 20) == n) {
                at = p;
                trailing = 0;
                return true;
            }
            if (!last) last = p;
        }
        if (p == lowest) break;
    }
    if (!last) return false;
    at = *last;
    const std::size_t end = at + kEndRecordSize + readU16LE(bytes, at + 20);
    trailing = end < n ? n - end : 0;
    return true;
}

}  // namespace

std::optional<EndRecord> readEndRecord(const std::uint8_t* bytes, std::size_t n, Diagnostics* diagnostics,
                                       const ZipLimits& limits) {
    if (n < kEndRecordSize) return readFails(diagnostics, kUnreadable, "", "Too short to be a zip archive");
    std::size_t p = 0;
    EndRecord end;
    if (!findEndRecord(bytes, n, p, end.trailing))
        return readFails(diagnostics, kUnreadable, "", "No end-of-archive record");

    const std::uint16_t entriesHere = readU16LE(bytes, p + 8);
    end.entryCount = readU16LE(bytes, p + 10);
    if (readU16LE(bytes, p + 4) != 0 || readU16LE(bytes, p + 6) != 0 || entriesHere != end.entryCount)
        return readFails(diagnostics, kUnsupported, "", "Archives split over several files are not supported");
    end.directorySize = readU32LE(bytes, p + 12);
    end.directoryOffset = readU32LE(bytes, p + 16);
    if (end.entryCount == kZip64Count || end.directorySize == kZip64Marker || end.directoryOffset == kZip64Marker)
        return readFails(diagnostics, kUnsupported, "", "Zip64 archives are not supported");
    if (end.entryCount > limits.maxEntries)
        return readFails(diagnostics, kTooLarge, "",
                         "More entries than allowed (" + std::to_string(limits.maxEntries) + ")");
    if (std::uint64_t(end.directoryOffset) + end.directorySize > p)
        return readFails(diagnostics, kUnreadable, "", "Central directory out of bounds");
    return end;
}

}  // namespace tavi::tm::zip_reading
