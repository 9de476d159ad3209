#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavi::tm {

// Hashing of keys that come from files. A file can spell its keys as it likes; with a hash whose
// seed is fixed (the standard library's) or that reads only part of a key, a file can make every
// key land in one place and turn each look-up into a walk over all of them. These hash every byte
// of the key under a secret drawn once per process, so no file can know where its keys will land.

/// The 128-bit secret of a keyed hash.
struct HashSecret {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

/// The bytes' SipHash-2-4 under the secret: the rounds of keyHash, as many times as the published
/// reference values are given for.
std::uint64_t sipHash24(std::string_view bytes, HashSecret secret);

/// The key's SipHash-1-3 under a secret drawn from the system's random source at the process's
/// first use.
std::uint64_t keyHash(std::string_view key);

/// A hash function for tables of keys; tests pass their own to make keys collide.
using KeyHashFunction = std::uint64_t (*)(std::string_view);

/// keyHash as the Hash of a std::unordered_map or set of strings; with std::equal_to<> as its
/// KeyEqual the table is looked up by std::string_view without a copy of the key.
struct KeyHasher {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return static_cast<std::size_t>(keyHash(key)); }
};

}  // namespace tavi::tm
