#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/key_hash.h"

namespace tavi::tm {

/// A place in a list for each key, kept in one flat table: a look-up reads one slot of a small
/// table, then the entry and key it names, not a chain of nodes allocated one by one, so a list of
/// a hundred thousand keys costs a look-up about what a list of ten thousand does, however a file
/// spells them (keys are hashed whole with keyHash). It holds views of the keys: they must stay
/// where they are while the table is in use.
class KeyPositions {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    KeyPositions() = default;
    /// A table that hashes keys with `hash` (a test's, to make keys collide).
    explicit KeyPositions(KeyHashFunction hash) : hash_(hash) {}

    /// Room for `count` keys without the table growing.
    void reserve(std::size_t count);
    /// The key's place when it has one already (and false), else `position`, now its place (and true).
    std::pair<std::size_t, bool> tryEmplace(std::string_view key, std::size_t position);
    /// The key's place, or npos.
    std::size_t find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != npos; }
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        std::string_view key;
        std::size_t position;
        std::uint64_t hash;
    };
    // Eight bytes a slot, so that the slots of a hundred thousand keys stay within the caches
    // while the entries, read in the order they were put in, are read in turn.
    struct Slot {
        std::uint32_t entry = 0;  // one past the entry's index; 0 for a free slot
        std::uint32_t check = 0;  // the hash's high half, to pass over most other keys unread
    };

    std::size_t slotOf(std::string_view key, std::uint64_t hash) const;
    void grow(std::size_t capacity);

    KeyHashFunction hash_ = keyHash;
    std::vector<Entry> entries_;
    // A power of two, at most half of them taken: a probe always reaches a free slot, so a
    // look-up of an absent key ends however the keys collide.
    std::vector<Slot> slots_;
};

}  // namespace tavi::tm
