#pragma once

#include <cstddef>
#include <cstdint>

namespace tavi::tm {

/// 64-bit FNV-1a of a byte range: the seed a project file derives when it has none of its own.
inline std::uint64_t fnv1aBytes(const void* data, std::size_t length) noexcept {
    constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint64_t hash = kOffsetBasis;
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= bytes[i];
        hash *= kPrime;
    }
    return hash;
}

}  // namespace tavi::tm
