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

/// keyHash of a key's starts, each longer than the one before, in one pass over the key: hashing
/// each start on its own would read the key's bytes once for every start.
class PrefixHashes {
public:
    explicit PrefixHashes(std::string_view key);
    /// keyHash(key.substr(0, length)), for a length no shorter than the one asked before.
    std::uint64_t upTo(std::size_t length);

private:
    std::string_view key_;
    std::uint64_t state_[4];
    std::size_t absorbed_ = 0;  // whole words of the key in the state so far, in bytes
};

/// A hash function for tables of keys; tests pass their own to make keys collide.
using KeyHashFunction = std::uint64_t (*)(std::string_view);

/// A key with its keyHash worked out already, to look it up in a table hashed by KeyHasher
/// without reading its bytes again.
struct HashedKey {
    std::string_view text;
    std::uint64_t hash;

    friend bool operator==(const HashedKey& a, std::string_view b) { return a.text == b; }
};

/// keyHash as the Hash of a std::unordered_map or set of strings; with std::equal_to<> as its
/// KeyEqual the table is looked up by std::string_view without a copy of the key. Not noexcept,
/// so that the standard library's tables keep each key's hash beside it: a look-up then compares
/// only keys of the same hash, and never hashes a stored key again to find where its bucket ends
/// (a long key beside many short ones would be read whole for each look-up that passes it).
struct KeyHasher {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return static_cast<std::size_t>(keyHash(key)); }
    std::size_t operator()(const HashedKey& key) const { return static_cast<std::size_t>(key.hash); }
};

namespace detail {
extern constinit thread_local std::uint64_t keyBytesWorked;
}

/// The bytes this thread has hashed as keys (keyHash, PrefixHashes) or compared as keys
/// (KeyPositions, findMemberIn), since it began: what tests weigh an open's work on keys by, which
/// a look-up by a view of a key does without allocating. A plain count per thread, so it costs an
/// addition.
inline std::uint64_t keyBytesWorked() { return detail::keyBytesWorked; }
inline void countKeyBytes(std::size_t bytes) { detail::keyBytesWorked += bytes; }

}  // namespace tavi::tm
