#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

// Positions of photos by their ids, kept in one block of memory: a library of tens of thousands
// of photos is indexed without a node made and freed for each.
class PhotoIdIndex {
public:
    // Room for `count` ids before the block grows.
    void reserve(std::size_t count);
    void clear();
    // Files `id` at `position` (0 or more) unless the id is there already; true when it was not.
    bool insert(std::int64_t id, int position);
    // The position filed for `id`, or -1.
    int find(std::int64_t id) const;
    std::size_t size() const { return size_; }

private:
    struct Slot {
        std::int64_t id = 0;
        int position = -1; // -1 for an empty slot
    };
    std::size_t slotOf(std::int64_t id) const;
    void rehash(std::size_t slots);

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

} // namespace korvane
