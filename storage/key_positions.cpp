#include "storage/key_positions.h"

#include <limits>
#include <new>

namespace tavi::tm {
namespace {

constexpr std::size_t kFewestSlots = 16;
// A slot names its entry in 32 bits. No file this program reads has that many keys (a member
// takes several bytes of a file of at most 4 GiB); a list that did would run out of memory.
constexpr std::size_t kMostKeys = std::numeric_limits<std::uint32_t>::max() - 1;

std::size_t slotsFor(std::size_t count) {
    std::size_t slots = kFewestSlots;
    while (slots < count * 2) slots *= 2;
    return slots;
}

std::uint32_t checkOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

}  // namespace

void KeyPositions::reserve(std::size_t count) {
    entries_.reserve(count);
    if (slotsFor(count) > slots_.size()) grow(slotsFor(count));
}

// The slot that holds the key, or the free one where it would go.
std::size_t KeyPositions::slotOf(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t check = checkOf(hash);
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
        const Slot slot = slots_[at];
        if (slot.entry == 0) return at;
        if (slot.check == check) {
            const Entry& entry = entries_[slot.entry - 1];
            if (entry.hash == hash) {
                countKeyBytes(key.size());
                if (entry.key == key) return at;
            }
        }
    }
}

void KeyPositions::grow(std::size_t capacity) {
    slots_.assign(capacity, Slot{});
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::uint64_t hash = entries_[i].hash;
        std::size_t at = static_cast<std::size_t>(hash) & (capacity - 1);
        while (slots_[at].entry != 0) at = (at + 1) & (capacity - 1);  // keys are distinct
        slots_[at] = Slot{static_cast<std::uint32_t>(i + 1), checkOf(hash)};
    }
}

std::pair<std::size_t, bool> KeyPositions::tryEmplace(std::string_view key, std::size_t position) {
    if ((entries_.size() + 1) * 2 > slots_.size()) grow(slotsFor(entries_.size() + 1));
    const std::uint64_t hash = hash_(key);
    Slot& slot = slots_[slotOf(key, hash)];
    if (slot.entry != 0) return {entries_[slot.entry - 1].position, false};
    if (entries_.size() >= kMostKeys) throw std::bad_alloc();
    entries_.push_back(Entry{key, position, hash});
    slot = Slot{static_cast<std::uint32_t>(entries_.size()), checkOf(hash)};
    return {position, true};
}

std::size_t KeyPositions::find(std::string_view key) const {
    if (entries_.empty()) return npos;
    const Slot slot = slots_[slotOf(key, hash_(key))];
    return slot.entry != 0 ? entries_[slot.entry - 1].position : npos;
}

}  // namespace tavi::tm
