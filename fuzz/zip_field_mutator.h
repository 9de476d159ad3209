#pragma once

// A mutation for the targets that read archives: one field of one record changed by a small or a
// large amount (any field of a local header, a directory record or the end record, or one a
// directory record shares with its local header in both at once), so that fuzzing reaches
// archives whose every byte is right but one field. Byte-level mutations alone rarely keep the rest of an archive whole. Half the time, and
// for inputs that are no archive, libFuzzer's own mutations run instead.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace tavi::tm::fuzz {

inline constexpr std::size_t kNoTwin = std::numeric_limits<std::size_t>::max();

struct ZipField {
    std::size_t at = 0;
    int width = 4;  // 2 or 4 bytes, little-endian
    // Where the local header holds the same field, for a field a directory record shares with it:
    // both may be changed at once. None: `at` alone.
    std::size_t twin = kNoTwin;
};

inline std::uint32_t readField(const std::uint8_t* p, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

inline void writeField(std::uint8_t* p, int width, std::uint32_t v) {
    for (int i = 0; i < width; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Every field of the end record, of each directory record it reaches, and of each local header
// those records point at: versions, flags, method, times, checksums, sizes, lengths, disks,
// attributes and offsets.
inline std::vector<ZipField> zipFields(const std::uint8_t* data, std::size_t size) {
    std::vector<ZipField> fields;
    if (size < 22) return fields;
    std::size_t end = size - 22;
    while (readField(data + end, 4) != 0x06054B50) {
        if (end == 0 || size - end > 22 + 0x10000) return fields;
        --end;
    }
    for (const std::size_t field : {4, 6, 8, 10, 20}) fields.push_back({end + field, 2});
    for (const std::size_t field : {12, 16}) fields.push_back({end + field, 4});
    // The fields a directory record shares with its local header, and where the header has each.
    struct Shared {
        std::size_t central, local;
        int width;
    };
    static constexpr Shared kShared[] = {{6, 4, 2},   {8, 6, 2},   {10, 8, 2},  {12, 10, 2}, {14, 12, 2},
                                         {16, 14, 4}, {20, 18, 4}, {24, 22, 4}, {28, 26, 2}, {30, 28, 2}};
    std::size_t q = readField(data + end + 16, 4);
    for (std::uint32_t i = 0, count = readField(data + end + 10, 2); i < count; ++i) {
        if (q + 46 > end || readField(data + q, 4) != 0x02014B50) break;
        for (const std::size_t field : {4, 32, 34, 36}) fields.push_back({q + field, 2});
        for (const std::size_t field : {38, 42}) fields.push_back({q + field, 4});
        const std::size_t local = readField(data + q + 42, 4);
        const bool hasLocal = local + 30 <= size && readField(data + local, 4) == 0x04034B50;
        for (const Shared& shared : kShared) {
            fields.push_back({q + shared.central, shared.width, hasLocal ? local + shared.local : kNoTwin});
            if (hasLocal) fields.push_back({local + shared.local, shared.width});
        }
        q += 46 + readField(data + q + 28, 2) + readField(data + q + 30, 2) + readField(data + q + 32, 2);
    }
    return fields;
}

// Changes one field, or one a directory record shares with its local header in both at once, by
// one of: 1, 64 or 2,000 either way, a single bit, a value that reaches past the archive's end,
// 0 or all ones.
inline std::size_t mutateZipField(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed) {
    std::minstd_rand random(seed);
    const std::vector<ZipField> fields = random() % 2 == 0 ? zipFields(data, size) : std::vector<ZipField>{};
    if (fields.empty()) return LLVMFuzzerMutate(data, size, maxSize);
    const ZipField field = fields[random() % fields.size()];
    std::uint32_t value = readField(data + field.at, field.width);
    static constexpr std::int32_t kSteps[] = {1, -1, 64, -64, 2000, -2000};
    switch (random() % 10) {
        case 6: value ^= std::uint32_t(1) << (random() % (8 * unsigned(field.width))); break;
        case 7: value = std::uint32_t(size + random() % 128); break;
        case 8: value = 0; break;
        case 9: value = 0xFFFFFFFF; break;
        default: value += std::uint32_t(kSteps[random() % 6]); break;
    }
    writeField(data + field.at, field.width, value);
    if (field.twin != kNoTwin && random() % 2 == 0) writeField(data + field.twin, field.width, value);
    return size;
}

}  // namespace tavi::tm::fuzz

// The mutation hook of libFuzzer, for a build that fuzzes; replays need none.
#define TAVI_ZIP_FIELD_MUTATOR                                                                                   \
    extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize, \
                                                   unsigned seed) {                                             \
        return tavi::tm::fuzz::mutateZipField(data, size, maxSize, seed);                                      \
    }
