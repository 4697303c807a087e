#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/TaskGroup.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// Runs `transform` for every item side by side, at most `limit` at a time (the next item starts
// as soon as one ends), as children of the calling task on its executor, and returns the results
// in the order of the items. The transforms must not fail: each is a tolerant read that gives its
// key with a value or none. Cancelling the caller cancels the children.
template <class R, class Item>
Async<std::vector<R>> gatherLimited(std::vector<Item> items, std::size_t limit,
                                    std::function<Async<R>(Item)> transform) {
    const std::size_t count = items.size();
    std::vector<std::optional<R>> slots(count);
    TaskGroup<std::pair<std::size_t, R>> group;
    auto start = [&](std::size_t index) {
        group.spawn([index, item = items[index], transform]() -> Async<std::pair<std::size_t, R>> {
            co_return std::pair<std::size_t, R>(index, co_await transform(item));
        });
    };
    std::size_t next = std::min(count, limit);
    for (std::size_t index = 0; index < next; ++index) {
        start(index);
    }
    while (auto finished = co_await group.next()) {
        slots[finished->first].emplace(std::move(finished->second));
        if (next < count) {
            start(next++);
        }
    }
    std::vector<R> results;
    results.reserve(count);
    for (auto& slot : slots) {
        if (slot) {
            results.push_back(std::move(*slot));
        }
    }
    co_return results;
}

} // namespace korvane
