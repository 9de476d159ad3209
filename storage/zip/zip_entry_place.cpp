// Where each entry lies: the headers the directory names, and the order the entries are tried in.
#include "storage/zip/zip_reading.h"

namespace tavi::tm::zip_reading {
namespace {

// Whether the local header the record points at is there and carries the record's own name: of
// the records that name one header, the one whose header it is.
bool ownsItsHeader(const std::uint8_t* bytes, std::size_t n, const CentralRecord& r) {
    if (r.localOffset + kZipLocalHeaderSize > n || readU32LE(bytes, std::size_t(r.localOffset)) != zip_signature::LocalHeader)
        return false;
    const std::uint64_t nameAt = r.localOffset + kZipLocalHeaderSize;
    const std::uint16_t length = readU16LE(bytes, std::size_t(r.localOffset + 26));
    return length == r.name.size() && nameAt + length <= n &&
           std::equal(r.name.begin(), r.name.end(), bytes + nameAt);
}

}  // namespace

HeaderPlaces::HeaderPlaces(const std::uint8_t* bytes, std::size_t n, std::vector<std::uint64_t> named,
                           std::uint64_t directoryOffset)
    : named_(std::move(named)), directoryOffset_(directoryOffset), n_(n) {
    named_.push_back(directoryOffset);
    std::sort(named_.begin(), named_.end());
    named_.erase(std::unique(named_.begin(), named_.end()), named_.end());
    for (const std::uint64_t at : named_)
        if (at == directoryOffset || (at + kZipLocalHeaderSize <= n && readU32LE(bytes, at) == zip_signature::LocalHeader))
            present_.push_back(at);
}

std::optional<ByteRange> localData(const std::uint8_t* bytes, std::size_t n, std::uint64_t at, std::uint64_t length) {
    if (at + kZipLocalHeaderSize > n || readU32LE(bytes, std::size_t(at)) != zip_signature::LocalHeader) return {};
    const std::uint64_t start = zipLocalDataStart(bytes, std::size_t(at));
    if (start > n || length > n - start) return {};
    return ByteRange{start, start + length};
}

std::vector<std::size_t> tryingOrder(const std::uint8_t* bytes, std::size_t n, const FileRecords& files,
                                     const std::vector<ZipRecord>& records) {
    std::vector<std::size_t> order;
    order.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        if (files.skips[i].code == nullptr) order.push_back(i);
    // Of records naming one header, the one whose header it is goes first: a record whose offset
    // alone is wrong then costs no entry but its own.
    std::vector<bool> owner(records.size());
    for (const std::size_t i : order) owner[i] = ownsItsHeader(bytes, n, *files.of[i]);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::uint64_t atA = records[a].headerOffset, atB = records[b].headerOffset;
        return atA != atB ? atA < atB : owner[a] > owner[b];
    });
    return order;
}

}  // namespace tavi::tm::zip_reading
