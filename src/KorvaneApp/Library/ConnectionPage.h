#pragma once

#include "KorvaneApp/Runtime/PageResult.h"

namespace korvane {

// One page of a list the service answered as a connection: each edge made into an item by
// `item`, and the page's place and counts from its page info.
template <class Item, class Connection, class Make>
PageResult<Item> pageOfConnection(const Connection& connection, Make item) {
    PageResult<Item> result;
    for (const auto& edge : connection.edges()) {
        result.items.push_back(item(edge));
    }
    const auto info = connection.pageInfo();
    result.page = info.page();
    result.totalCount = info.totalCount();
    result.totalPages = info.totalPages();
    result.hasNextPage = info.hasNextPage();
    return result;
}

} // namespace korvane
