#include "KorvaneApp/Library/PhotoIdIndex.h"

#include <algorithm>
#include <bit>

namespace korvane {

std::size_t PhotoIdIndex::slotOf(std::int64_t id) const {
    // Fibonacci hashing spreads ids that count up one by one over the whole table.
    const auto mixed = static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(mixed >> 32) & (slots_.size() - 1);
}

void PhotoIdIndex::rehash(std::size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});
    size_ = 0;
    for (const Slot& slot : old) {
        if (slot.position >= 0) {
            insert(slot.id, slot.position);
        }
    }
}

void PhotoIdIndex::reserve(std::size_t count) {
    // At most half full, so that a lookup finds its id or an empty slot within a few steps.
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(count * 2, 16));
    if (wanted > slots_.size()) {
        rehash(wanted);
    }
}

void PhotoIdIndex::clear() {
    for (Slot& slot : slots_) {
        slot = Slot{};
    }
    size_ = 0;
}

bool PhotoIdIndex::insert(std::int64_t id, int position) {
    if (position < 0) {
        return false;
    }
    if ((size_ + 1) * 2 > slots_.size()) {
        reserve(size_ + 1);
    }
    for (std::size_t at = slotOf(id);; at = (at + 1) & (slots_.size() - 1)) {
        Slot& slot = slots_[at];
        if (slot.position < 0) {
            slot = {id, position};
            ++size_;
            return true;
        }
        if (slot.id == id) {
            return false;
        }
    }
}

int PhotoIdIndex::find(std::int64_t id) const {
    if (slots_.empty()) {
        return -1;
    }
    for (std::size_t at = slotOf(id);; at = (at + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[at];
        if (slot.position < 0) {
            return -1;
        }
        if (slot.id == id) {
            return slot.position;
        }
    }
}

} // namespace korvane
