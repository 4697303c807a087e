#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

// One page of a list the service hands out page by page.
template <class Item> struct PageResult {
    std::vector<Item> items;
    // Counted from 1.
    std::int64_t page = 1;
    // The whole list's size and page count, as the service reports them.
    std::int64_t totalCount = 0;
    std::int64_t totalPages = 0;
    bool hasNextPage = false;

    bool operator==(const PageResult&) const = default;
};

} // namespace korvane
