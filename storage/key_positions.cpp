#include "storage/key_positions.h"

namespace tavi::tm {
namespace {

constexpr std::size_t kFewestSlots = 16;

std::size_t slotsFor(std::size_t count) {
    std::size_t slots = kFewestSlots;
    while (slots < count * 2) slots *= 2;
    return slots;
}

}  // namespace

void KeyPositions::reserve(std::size_t count) {
    if (slotsFor(count) > slots_.size()) grow(slotsFor(count));
}

// The slot that holds the key, or the free one where it would go.
std::size_t KeyPositions::slotOf(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.position == npos || (slot.hash == hash && slot.key == key)) return at;
    }
}

void KeyPositions::grow(std::size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    for (const Slot& slot : old)
        if (slot.position != npos) slots_[slotOf(slot.key, slot.hash)] = slot;
}

std::pair<std::size_t, bool> KeyPositions::tryEmplace(std::string_view key, std::size_t position) {
    if ((size_ + 1) * 2 > slots_.size()) grow(slotsFor(size_ + 1));
    const std::uint64_t hash = hash_(key);
    Slot& slot = slots_[slotOf(key, hash)];
    if (slot.position != npos) return {slot.position, false};
    slot = Slot{key, position, hash};
    ++size_;
    return {position, true};
}

std::size_t KeyPositions::find(std::string_view key) const {
    if (size_ == 0) return npos;
    return slots_[slotOf(key, hash_(key))].position;
}

}  // namespace tavi::tm
