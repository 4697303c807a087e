#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace korvane {

// A media grid's snapshot (its sections and the items of each) with its items numbered in order,
// as the recycling grid counts them, each found again by its section and its place in it.
template <class Snapshot> class MediaGridItems {
public:
    using Item = typename decltype(Snapshot::items)::value_type::value_type;
    struct Place {
        int section = 0;
        int index = 0;
    };

    // Takes the next snapshot; `each(item, number)` is told of every item in order.
    template <class Each> void assign(Snapshot snapshot, Each each) {
        snapshot_ = std::move(snapshot);
        places_.clear();
        std::size_t count = 0;
        for (const auto& section : snapshot_.items) {
            count += section.size();
        }
        places_.reserve(count);
        for (int s = 0; s < int(snapshot_.items.size()); ++s) {
            for (int i = 0; i < int(snapshot_.items[std::size_t(s)].size()); ++i) {
                each(snapshot_.items[std::size_t(s)][std::size_t(i)], int(places_.size()));
                places_.push_back({s, i});
            }
        }
    }

    const Snapshot& snapshot() const { return snapshot_; }
    int count() const { return int(places_.size()); }
    bool contains(int item) const { return item >= 0 && item < count(); }
    const Place& place(int item) const { return places_[std::size_t(item)]; }
    const Item& at(int item) const {
        const Place& place = places_[std::size_t(item)];
        return snapshot_.items[std::size_t(place.section)][std::size_t(place.index)];
    }

private:
    Snapshot snapshot_;
    std::vector<Place> places_;
};

} // namespace korvane
